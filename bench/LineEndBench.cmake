# The readers over runs of bare CRs, beside one pass over the same bytes.
add_executable(velmora_bench_lineends LineEndBench.cpp)
target_link_libraries(velmora_bench_lineends PRIVATE velmora_exchange)

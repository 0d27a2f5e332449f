# The people list benchmark; bench/CMakeLists.txt takes it in with
#   include(${CMAKE_CURRENT_LIST_DIR}/ListBench.cmake OPTIONAL)
find_package(benchmark REQUIRED)
add_executable(velmora_bench_list ${CMAKE_CURRENT_LIST_DIR}/ListBench.cpp)
target_link_libraries(velmora_bench_list PRIVATE velmora_shell benchmark::benchmark Qt6::Widgets Qt6::Sql)
target_compile_definitions(velmora_bench_list PRIVATE VELMORA_EMPTY_DB="${VELMORA_EMPTY_DB}")
add_dependencies(velmora_bench_list velmora_empty_db)

# The people list benchmark; bench/CMakeLists.txt takes it in with
#   include(${CMAKE_CURRENT_LIST_DIR}/ListBench.cmake OPTIONAL)
add_executable(velmora_bench_list ${CMAKE_CURRENT_LIST_DIR}/ListBench.cpp)
target_link_libraries(velmora_bench_list PRIVATE velmora_shell Qt6::Widgets Qt6::Sql)
target_compile_definitions(velmora_bench_list PRIVATE VELMORA_EMPTY_DB="${VELMORA_EMPTY_DB}")
add_dependencies(velmora_bench_list velmora_empty_db)

# The start-up to the mapped main window, a book of 100,000 beside an empty one.
add_executable(velmora_bench_startup ${CMAKE_CURRENT_LIST_DIR}/StartupBench.cpp)
target_link_libraries(velmora_bench_startup PRIVATE velmora_shell Qt6::Widgets Qt6::Sql)
add_dependencies(velmora_bench_startup velmora_empty_db velmora_dataset)

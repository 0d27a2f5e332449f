# The cost of a character typed into an editor row; bench/CMakeLists.txt takes it in with
#   include(${CMAKE_CURRENT_LIST_DIR}/TypingBench.cmake OPTIONAL)
add_executable(velmora_bench_typing ${CMAKE_CURRENT_LIST_DIR}/TypingBench.cpp)
target_link_libraries(velmora_bench_typing PRIVATE velmora_shell Qt6::Widgets Qt6::Sql Qt6::Test)
add_dependencies(velmora_bench_typing velmora_empty_db velmora_dataset)

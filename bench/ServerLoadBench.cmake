# Several users on one book: 4 saving and 4 reading clients on a Firebird
# server beside the same work on the embedded engine; bench/CMakeLists.txt
# takes it in with
#   include(${CMAKE_CURRENT_LIST_DIR}/ServerLoadBench.cmake OPTIONAL)
# It uses the server of the VELMORA_TEST_FB_* variables, or starts one of its
# own with tools/fb-private-server.sh.
add_executable(velmora_bench_serverload ${CMAKE_CURRENT_LIST_DIR}/ServerLoadBench.cpp)
target_link_libraries(velmora_bench_serverload PRIVATE velmora_core Qt6::Sql)
target_compile_definitions(velmora_bench_serverload PRIVATE VELMORA_EMPTY_DB="${VELMORA_EMPTY_DB}"
  VELMORA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(velmora_bench_serverload velmora_empty_db)

# The contacts XML writers of both editions on books of 1,000 to 100,000
# contacts beside their floor; bench/CMakeLists.txt takes it in with
#   include(${CMAKE_CURRENT_LIST_DIR}/XmlWriterBench.cmake OPTIONAL)
if(TARGET velmora_legacy)
  add_executable(velmora_bench_xmlwriter ${CMAKE_CURRENT_LIST_DIR}/XmlWriterBench.cpp)
  target_link_libraries(velmora_bench_xmlwriter PRIVATE velmora_legacy Qt6::Sql)
  target_compile_definitions(velmora_bench_xmlwriter PRIVATE VELMORA_EMPTY_DB="${VELMORA_EMPTY_DB}")
  add_dependencies(velmora_bench_xmlwriter velmora_empty_db velmora_legacy_empty_db)
endif()

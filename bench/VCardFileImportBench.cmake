# The vCard file through the import dialog's source beside the XML import of
# the same contacts and that import's floor; bench/CMakeLists.txt takes it in with
#   include(${CMAKE_CURRENT_LIST_DIR}/VCardFileImportBench.cmake OPTIONAL)
add_executable(velmora_bench_vcardfile ${CMAKE_CURRENT_LIST_DIR}/VCardFileImportBench.cpp)
target_link_libraries(velmora_bench_vcardfile PRIVATE velmora_exchange Qt6::Sql)
target_compile_definitions(velmora_bench_vcardfile PRIVATE VELMORA_EMPTY_DB="${VELMORA_EMPTY_DB}"
  VELMORA_TEMPLATES="${CMAKE_SOURCE_DIR}/resources/dataset/templates")
add_dependencies(velmora_bench_vcardfile velmora_empty_db)

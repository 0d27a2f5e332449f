# The contacts XML writers of both editions on books of 1,000 to 100,000
# contacts beside their floor, and exportall beside gbak -b;
# bench/CMakeLists.txt takes it in with
#   include(${CMAKE_CURRENT_LIST_DIR}/XmlWriterBench.cmake OPTIONAL)
if(TARGET velmora_legacy)
  add_executable(velmora_bench_xmlwriter ${CMAKE_CURRENT_LIST_DIR}/XmlWriterBench.cpp)
  target_link_libraries(velmora_bench_xmlwriter PRIVATE velmora_legacy Qt6::Sql)
  target_compile_definitions(velmora_bench_xmlwriter PRIVATE VELMORA_EMPTY_DB="${VELMORA_EMPTY_DB}")
  add_dependencies(velmora_bench_xmlwriter velmora_empty_db velmora_legacy_empty_db)
endif()

# exportall of whole books by the legacy program beside gbak -b of the same book.
if(TARGET VelmoraV5)
  add_executable(velmora_bench_exportall ${CMAKE_CURRENT_LIST_DIR}/ExportAllBench.cpp)
  target_link_libraries(velmora_bench_exportall PRIVATE Qt6::Core Qt6::Sql)
  target_compile_definitions(velmora_bench_exportall PRIVATE VELMORA_V5="$<TARGET_FILE:VelmoraV5>"
    VELMORA_EMPTY_LEGACY_DB="${CMAKE_BINARY_DIR}/resources/empty-legacy.fdb")
  add_dependencies(velmora_bench_exportall VelmoraV5 velmora_legacy_empty_db)
endif()

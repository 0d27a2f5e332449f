# The quick search benchmark; bench/CMakeLists.txt takes it in with
#   include(${CMAKE_CURRENT_LIST_DIR}/QuickSearchBench.cmake OPTIONAL)
add_executable(velmora_bench_quicksearch ${CMAKE_CURRENT_LIST_DIR}/QuickSearchBench.cpp)
target_link_libraries(velmora_bench_quicksearch PRIVATE velmora_shell Qt6::Widgets Qt6::Sql)
target_compile_definitions(velmora_bench_quicksearch PRIVATE VELMORA_EMPTY_DB="${VELMORA_EMPTY_DB}")
add_dependencies(velmora_bench_quicksearch velmora_empty_db)

# The legacy edition's quick search over a book of the legacy layout.
add_executable(velmora_bench_legacy_quicksearch ${CMAKE_CURRENT_LIST_DIR}/LegacyQuickSearchBench.cpp)
target_link_libraries(velmora_bench_legacy_quicksearch PRIVATE velmora_legacy velmora_shell Qt6::Widgets Qt6::Sql)
target_compile_definitions(velmora_bench_legacy_quicksearch PRIVATE VELMORA_LEGACY_EMPTY_DB="${VELMORA_LEGACY_EMPTY_DB}")
add_dependencies(velmora_bench_legacy_quicksearch velmora_legacy_empty_db)

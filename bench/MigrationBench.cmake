# The migration through the built programs (VelmoraProxy, VelmoraV5
# exportall, VelmoraV6 updatedbwithxml) on legacy books of 20,000 and
# 100,000 contacts, beside its floor and beside gbak -b of the same book;
# bench/CMakeLists.txt takes it in with
#   include(${CMAKE_CURRENT_LIST_DIR}/MigrationBench.cmake OPTIONAL)
# The programs' message boxes are answered by the launcher tests' hand, a
# plug-in built with the tests.
if(TARGET velmora_test_hand AND TARGET VelmoraProxy AND TARGET VelmoraV5 AND TARGET VelmoraV6)
  add_executable(velmora_bench_migration ${CMAKE_CURRENT_LIST_DIR}/MigrationBench.cpp)
  target_link_libraries(velmora_bench_migration PRIVATE velmora_core Qt6::Sql)
  # The programs are run as the launcher tests run them (tests/launcher/ProgramRun.h).
  target_include_directories(velmora_bench_migration PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # As the tests: the options' designated initialisers leave the rest to their defaults.
    target_compile_options(velmora_bench_migration PRIVATE -Wno-missing-field-initializers)
  endif()
  target_compile_definitions(velmora_bench_migration PRIVATE VELMORA_EMPTY_DB="${VELMORA_EMPTY_DB}"
    VELMORA_TEST_PLUGINS="${CMAKE_BINARY_DIR}/tests/launcher/plugins")
  add_dependencies(velmora_bench_migration velmora_empty_db velmora_legacy_empty_db velmora_test_hand
    VelmoraProxy VelmoraV5 VelmoraV6)
endif()

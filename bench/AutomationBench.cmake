# The automation benchmark (a call through the bus beside a bare echo call;
# GetChangeLogXML of 10,000 changed contacts beside the bare reads);
# bench/CMakeLists.txt takes it in with
#   include(${CMAKE_CURRENT_LIST_DIR}/AutomationBench.cmake OPTIONAL)
# It starts a dbus-daemon of its own (tests/exchange/PrivateBus.h), so it needs
# no session bus around it.
add_executable(velmora_bench_automation ${CMAKE_CURRENT_LIST_DIR}/AutomationBench.cpp)
target_link_libraries(velmora_bench_automation PRIVATE velmora_exchange Qt6::DBus Qt6::Sql)
target_include_directories(velmora_bench_automation PRIVATE ${CMAKE_SOURCE_DIR}/tests/exchange)
target_compile_definitions(velmora_bench_automation PRIVATE VELMORA_EMPTY_DB="${VELMORA_EMPTY_DB}")
add_dependencies(velmora_bench_automation velmora_empty_db)

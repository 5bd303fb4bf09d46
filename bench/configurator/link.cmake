# Upload over a pseudo-terminal: wall time against the protocol's own pauses.
add_executable(bench_linkupload ${CMAKE_CURRENT_LIST_DIR}/bench_linkupload.cpp)
target_link_libraries(bench_linkupload PRIVATE kelvor_configurator kelvor_test_pty)
# A read through the service (a Mosquitto on loopback, kelvor-sim) against one on the port.
add_executable(bench_remoteread ${CMAKE_CURRENT_LIST_DIR}/bench_remoteread.cpp)
target_link_libraries(bench_remoteread PRIVATE kelvor_configurator kelvor_service kelvor_test_pty Qt6::Test)
target_compile_definitions(bench_remoteread PRIVATE KELVOR_SIM="$<TARGET_FILE:kelvor-sim>")
add_dependencies(bench_remoteread kelvor-sim)

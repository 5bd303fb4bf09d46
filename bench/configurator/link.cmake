# Upload over a pseudo-terminal: wall time against the protocol's own pauses.
add_executable(bench_linkupload ${CMAKE_CURRENT_LIST_DIR}/bench_linkupload.cpp)
target_link_libraries(bench_linkupload PRIVATE kelvor_configurator kelvor_test_pty)

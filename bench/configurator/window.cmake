# Start-up of the Kelvor window against a bare window started the same way.
add_executable(bench_window_startup ${CMAKE_CURRENT_LIST_DIR}/bench_window_startup.cpp)
target_link_libraries(bench_window_startup PRIVATE kelvor_configurator)

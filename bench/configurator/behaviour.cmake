# Benchmarks of the editor behaviour on the real window.
add_executable(bench_behaviour_codec ${CMAKE_CURRENT_LIST_DIR}/bench_behaviour_codec.cpp)
target_link_libraries(bench_behaviour_codec PRIVATE kelvor_configurator)
add_executable(bench_behaviour_idle ${CMAKE_CURRENT_LIST_DIR}/bench_behaviour_idle.cpp)
target_link_libraries(bench_behaviour_idle PRIVATE kelvor_configurator)

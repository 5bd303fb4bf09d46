# The link driven from the window: schedules recorded through the line, the real port
# over pseudo-terminals, and the controller simulator.
foreach(name tst_linkschedules tst_linkport tst_historyrecorder tst_historywindow)
  kelvor_add_test(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_linkwindow.h
    ${CMAKE_CURRENT_LIST_DIR}/settingnames.h ${CMAKE_CURRENT_LIST_DIR}/tst_linkcontroller.h LIBS kelvor_configurator
    kelvor_test_pty kelvor_test_hostilefiles kelvor_test_writelimits)
endforeach()
kelvor_add_test(tst_linksim SIMULATOR
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linksim.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_linkwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/settingnames.h ${CMAKE_CURRENT_LIST_DIR}/tst_linkcontroller.h LIBS kelvor_configurator kelvor_test_pty kelvor_test_blockingsession)

# The session alone: no window, no widgets.
kelvor_add_test(tst_linksession SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linksession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_linkcontroller.h LIBS kelvor_link kelvor_settings kelvor_test_recordingvalues kelvor_test_pty kelvor_test_blockingsession)

# One settings file, the same bytes on the line from the window, the service and kelvor-settings.
kelvor_add_test(tst_sentbytes SIMULATOR
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_sentbytes.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_linkwindow.h
  ${PROJECT_SOURCE_DIR}/tests/monitor/commandfixture.h ${PROJECT_SOURCE_DIR}/tests/monitor/brokerfixture.h
  LIBS kelvor_configurator kelvor_service kelvor_test_pty)
target_compile_definitions(tst_sentbytes PRIVATE KELVOR_SETTINGS_TOOL="$<TARGET_FILE:kelvor-settings>")
add_dependencies(tst_sentbytes kelvor-settings)

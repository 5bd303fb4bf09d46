# The link driven from the window: schedules recorded through the line, and the real port
# over pseudo-terminals.
foreach(name tst_linkschedules tst_linkport)
  kelvor_add_test(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_linkwindow.h ${CMAKE_CURRENT_LIST_DIR}/tst_linkcontroller.h
    LIBS kelvor_configurator util)
endforeach()

# Against the controller simulator, when it is built.
if(TARGET kelvor-sim)
  kelvor_add_test(tst_linksim SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linksim.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_linkwindow.h ${CMAKE_CURRENT_LIST_DIR}/tst_linkcontroller.h
    LIBS kelvor_configurator util)
  target_compile_definitions(tst_linksim PRIVATE KELVOR_SIM="$<TARGET_FILE:kelvor-sim>")
  add_dependencies(tst_linksim kelvor-sim)
endif()

# The session alone: no window, no widgets.
kelvor_add_test(tst_linksession SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_linksession.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tst_linkcontroller.h LIBS kelvor_link kelvor_settings_mapeditor util)

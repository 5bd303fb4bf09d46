# The link driven from the window: schedules recorded through the line, and the real port
# over pseudo-terminals.
foreach(name tst_linkschedules tst_linkport)
  kelvor_add_test(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_linkwindow.h
    LIBS kelvor_configurator util)
endforeach()

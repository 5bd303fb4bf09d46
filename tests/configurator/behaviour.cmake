# Editor behaviour on the real window: decode order, defaults, files, interlocks, handlers.
foreach(name tst_decode tst_files tst_interlocks tst_behaviour_handlers)
  kelvor_add_test(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp ${CMAKE_CURRENT_LIST_DIR}/tst_behaviour_window.h
    ${CMAKE_CURRENT_LIST_DIR}/windowstates.h ${CMAKE_CURRENT_LIST_DIR}/settingnames.h
    LIBS kelvor_configurator kelvor_test_hostilefiles)
endforeach()

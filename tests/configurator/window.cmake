# The window as laid out, and its start-up and shutdown.
foreach(name tst_window tst_startup tst_labels)
  kelvor_add_test(${name} SOURCES ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp LIBS kelvor_configurator)
endforeach()

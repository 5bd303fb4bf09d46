# The exchanges with the controller driven from the window: connection switch, upload,
# download, clock, factory reset and the goodbye at exit, on a local port or through the
# service that publishes a remote controller.
target_sources(kelvor_configurator PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/linkbehaviour.h ${CMAKE_CURRENT_LIST_DIR}/linkbehaviour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/historyrecorder.h ${CMAKE_CURRENT_LIST_DIR}/historyrecorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/historywindow.h ${CMAKE_CURRENT_LIST_DIR}/historywindow.cpp
  ${CMAKE_CURRENT_LIST_DIR}/panelmenu.h ${CMAKE_CURRENT_LIST_DIR}/panelmenu.cpp
  ${CMAKE_CURRENT_LIST_DIR}/reportpdf.h ${CMAKE_CURRENT_LIST_DIR}/reportpdf.cpp
)

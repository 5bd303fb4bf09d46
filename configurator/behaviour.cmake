# Editor behaviour: the settings editor over the window's controls, the live
# interlocks, the small handlers between editors, the file and defaults buttons.
target_sources(kelvor_configurator PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/editorbehaviour.h ${CMAKE_CURRENT_LIST_DIR}/editorbehaviour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editoradapter.h ${CMAKE_CURRENT_LIST_DIR}/editoradapter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/interlocks.h ${CMAKE_CURRENT_LIST_DIR}/interlocks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/editorhandlers.h ${CMAKE_CURRENT_LIST_DIR}/editorhandlers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/filehandlers.h ${CMAKE_CURRENT_LIST_DIR}/filehandlers.cpp
)

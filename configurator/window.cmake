# The window: its layout built from tables, its pictures, start-up and shutdown;
# and the thin Kelvor executable.
target_sources(kelvor_configurator PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/mainform.h ${CMAKE_CURRENT_LIST_DIR}/mainform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layout.h ${CMAKE_CURRENT_LIST_DIR}/layout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pictures.h ${CMAKE_CURRENT_LIST_DIR}/pictures.cpp
  ${CMAKE_CURRENT_LIST_DIR}/startup.h ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
)

add_executable(Kelvor ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(Kelvor PRIVATE kelvor_configurator kelvor_translations)

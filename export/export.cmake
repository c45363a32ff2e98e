# Export and launchers: sources of the window library (and of the logic
# library for code without widgets).
target_sources(qelbase PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/entrytext.cpp
  ${CMAKE_CURRENT_LIST_DIR}/booktext.cpp
)
target_sources(qelgui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/export.h
  ${CMAKE_CURRENT_LIST_DIR}/export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/typingsession.h
  ${CMAKE_CURRENT_LIST_DIR}/typingsession.cpp
  ${CMAKE_SOURCE_DIR}/platform/programstart.cpp
  ${CMAKE_SOURCE_DIR}/platform/keystrokes.cpp
)
# libxdo has no pkg-config file.
target_link_libraries(qelgui PRIVATE xdo X11)

# Export and launchers: sources of the window library (and of the logic
# library for code without widgets).
target_sources(qelgui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/export.cpp
)

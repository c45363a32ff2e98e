# The dialer: the dial string and the modem's replies need no widgets and go
# into the logic library; the windows and the serial port into the window
# library.
find_package(Qt6 REQUIRED COMPONENTS SerialPort)
target_sources(qelbase PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dialstring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modemreply.cpp
)
target_sources(qelgui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dialer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialerwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/dialerwindow.cpp
  ${CMAKE_SOURCE_DIR}/platform/serialport.h
  ${CMAKE_SOURCE_DIR}/platform/serialport.cpp
  ${CMAKE_SOURCE_DIR}/resources/dialer.ui
)
target_link_libraries(qelgui PRIVATE Qt6::SerialPort)

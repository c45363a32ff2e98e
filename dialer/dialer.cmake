# The dialer: the dial string, the modem's replies and the modem call (over
# the serial port) need no widgets and go into the core; the windows into the
# window library.
find_package(Qt6 REQUIRED COMPONENTS SerialPort)
target_sources(qelbase PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dialstring.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modemreply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/modemcall.cpp
  ${CMAKE_SOURCE_DIR}/platform/serialport.h
  ${CMAKE_SOURCE_DIR}/platform/serialport.cpp
)
target_link_libraries(qelbase PRIVATE Qt6::SerialPort)
target_sources(qelgui PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/dialer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dialerwindow.h
  ${CMAKE_CURRENT_LIST_DIR}/dialerwindow.cpp
  ${CMAKE_SOURCE_DIR}/resources/dialer.ui
)

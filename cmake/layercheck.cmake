# The folders are the layers: a file includes only from its own folder and
# the folders below it, and only the adapter folders include the libraries
# they wrap. Included from the top-level list, this adds a step to every
# build that runs this file as a script over the source tree:
#   cmake -DQEL_SOURCE_DIR=<tree> -P cmake/layercheck.cmake
# which names every wrong include and fails.

# Each layer and the folders it may include from, from the ground up.
set(QEL_LAYERS engine core platform gui/widgets gui/commands gui/windows cli app)
set(QEL_LAYER_engine engine)
set(QEL_LAYER_core engine core)
set(QEL_LAYER_platform engine core platform)
set(QEL_LAYER_gui/widgets engine core platform gui/widgets)
set(QEL_LAYER_gui/commands engine core platform gui/widgets gui/commands)
set(QEL_LAYER_gui/windows engine core platform gui/widgets gui/commands gui/windows)
set(QEL_LAYER_cli engine core platform cli)
set(QEL_LAYER_app engine core platform gui/widgets gui/commands gui/windows cli app)

# Library headers and the one layer that may include each.
set(QEL_WRAPPED "sqlite3[.]h" "unicode/" "QSerialPort" "xdo[.]h" "X11/" "QProcess" "QMessageBox" "QFileDialog")
set(QEL_WRAPPER_sqlite3[.]h engine)
set(QEL_WRAPPER_unicode/ engine)
set(QEL_WRAPPER_QSerialPort platform)
set(QEL_WRAPPER_xdo[.]h platform)
set(QEL_WRAPPER_X11/ platform)
set(QEL_WRAPPER_QProcess platform)
set(QEL_WRAPPER_QMessageBox gui/widgets)
set(QEL_WRAPPER_QFileDialog gui/widgets)

cmake_policy(VERSION 3.20)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  file(GLOB_RECURSE qel_layer_sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/engine/*.h ${CMAKE_SOURCE_DIR}/engine/*.cpp
       ${CMAKE_SOURCE_DIR}/core/*.h ${CMAKE_SOURCE_DIR}/core/*.cpp
       ${CMAKE_SOURCE_DIR}/platform/*.h ${CMAKE_SOURCE_DIR}/platform/*.cpp
       ${CMAKE_SOURCE_DIR}/gui/*.h ${CMAKE_SOURCE_DIR}/gui/*.cpp
       ${CMAKE_SOURCE_DIR}/cli/*.h ${CMAKE_SOURCE_DIR}/cli/*.cpp
       ${CMAKE_SOURCE_DIR}/app/*.h ${CMAKE_SOURCE_DIR}/app/*.cpp)
  set(stamp ${CMAKE_BINARY_DIR}/layercheck.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DQEL_SOURCE_DIR=${CMAKE_SOURCE_DIR} -P ${CMAKE_CURRENT_LIST_FILE}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${qel_layer_sources} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Checking that every folder includes only from the folders below it"
    VERBATIM)
  add_custom_target(layercheck DEPENDS ${stamp})
  # Every library waits for it, so a wrong include fails the build.
  foreach(library qelengine qelcore qelplatform qelgui qelcli qelapp qeladdress)
    add_dependencies(${library} layercheck)
  endforeach()
  return()
endif()

# The layer of a path relative to the tree: the longest layer folder it is in.
function(qel_layer_of path out)
  set(found "")
  foreach(layer ${QEL_LAYERS})
    string(LENGTH "${layer}" length)
    string(LENGTH "${found}" found_length)
    if(path MATCHES "^${layer}/" AND length GREATER found_length)
      set(found ${layer})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

set(faults "")
foreach(top engine core platform gui cli app)
  file(GLOB_RECURSE files RELATIVE ${QEL_SOURCE_DIR} ${QEL_SOURCE_DIR}/${top}/*.h ${QEL_SOURCE_DIR}/${top}/*.cpp)
  foreach(file ${files})
    qel_layer_of(${file} layer)
    set(allowed ${QEL_LAYER_${layer}})
    file(STRINGS ${QEL_SOURCE_DIR}/${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">].*$" "\\1" target "${line}")
      if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"" AND target MATCHES "/")
        qel_layer_of(${target} target_layer)
        # ui_*.h and other headers outside the layers are not ours to check.
        if(target_layer AND NOT target_layer IN_LIST allowed)
          list(APPEND faults "${file} (${layer}) includes ${target} (${target_layer}), a folder above it")
        endif()
      endif()
      foreach(wrapped ${QEL_WRAPPED})
        if(target MATCHES "^${wrapped}" AND NOT layer STREQUAL QEL_WRAPPER_${wrapped})
          list(APPEND faults "${file} (${layer}) includes <${target}>, which only ${QEL_WRAPPER_${wrapped}}/ may use")
        endif()
      endforeach()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes against the layers:\n  ${text}")
endif()

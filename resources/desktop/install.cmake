# Installing: the program in PREFIX/bin and its data in PREFIX/share/qeladdress,
# where it looks for them (../share/qeladdress beside its own folder), with the
# desktop entry, icons, metainfo and manual page where the desktop finds them.
# Every installed file is listed once more in QEL_INSTALLED_FILES, from which
# the uninstall script is made; it needs no install manifest.
set(QEL_INSTALLED_FILES "")
set(QEL_DESKTOP_ID org.qeladdress.QelAddress)
set(QEL_DESKTOP_DIR ${CMAKE_CURRENT_LIST_DIR})

# qel_install(FILES|PROGRAMS destination source... [RENAME name])
function(qel_install kind destination)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "RENAME" "")
  if(arg_RENAME)
    install(${kind} ${arg_UNPARSED_ARGUMENTS} DESTINATION ${destination} RENAME ${arg_RENAME})
    list(APPEND QEL_INSTALLED_FILES ${destination}/${arg_RENAME})
  else()
    install(${kind} ${arg_UNPARSED_ARGUMENTS} DESTINATION ${destination})
    foreach(source ${arg_UNPARSED_ARGUMENTS})
      get_filename_component(name ${source} NAME)
      list(APPEND QEL_INSTALLED_FILES ${destination}/${name})
    endforeach()
  endif()
  set(QEL_INSTALLED_FILES ${QEL_INSTALLED_FILES} PARENT_SCOPE)
endfunction()

install(TARGETS qeladdress RUNTIME DESTINATION bin)
list(APPEND QEL_INSTALLED_FILES bin/qeladdress)

qel_install(FILES share/qeladdress ${CMAKE_SOURCE_DIR}/resources/qelhelp.html)
foreach(source ${QEL_WINDOWS_FILES})
  if(source MATCHES "[.]exe$")
    qel_install(PROGRAMS share/qeladdress/windows ${source})
  else()
    qel_install(FILES share/qeladdress/windows ${source})
  endif()
endforeach()

# The desktop entry starts the program by its full path, known only when
# installing (install-entry.cmake writes it then).
install(CODE "set(QEL_DESKTOP_ENTRY \"${QEL_DESKTOP_DIR}/${QEL_DESKTOP_ID}.desktop\")")
install(SCRIPT ${QEL_DESKTOP_DIR}/install-entry.cmake)
list(APPEND QEL_INSTALLED_FILES share/applications/${QEL_DESKTOP_ID}.desktop)
# The systemd user units of the sync with a server, with the program's full
# path (install-units.cmake writes them).
set(QEL_UNIT_SOURCES "${QEL_DESKTOP_DIR}/qeladdress-sync@.service" "${QEL_DESKTOP_DIR}/qeladdress-sync@.timer")
install(CODE "set(QEL_UNIT_SOURCES \"${QEL_UNIT_SOURCES}\")")
install(SCRIPT ${QEL_DESKTOP_DIR}/install-units.cmake)
list(APPEND QEL_INSTALLED_FILES share/systemd/user/qeladdress-sync@.service share/systemd/user/qeladdress-sync@.timer)
qel_install(FILES share/metainfo ${QEL_DESKTOP_DIR}/${QEL_DESKTOP_ID}.metainfo.xml)
# The manual page and the package's change log go compressed, as Debian
# wants them; gzip -n leaves out the name and time, so that every build of
# the same sources gives the same bytes.
set(QEL_GZIPPED "")
foreach(source qeladdress.1 changelog)
  set(gzipped ${CMAKE_BINARY_DIR}/gzipped/${source}.gz)
  add_custom_command(OUTPUT ${gzipped}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gzipped
    COMMAND ${CMAKE_COMMAND} -E copy ${QEL_DESKTOP_DIR}/${source} ${CMAKE_BINARY_DIR}/gzipped/${source}
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/gzipped/${source}
    DEPENDS ${QEL_DESKTOP_DIR}/${source}
    VERBATIM)
  list(APPEND QEL_GZIPPED ${gzipped})
endforeach()
add_custom_target(qeladdress_gzipped ALL DEPENDS ${QEL_GZIPPED})
qel_install(FILES share/man/man1 ${CMAKE_BINARY_DIR}/gzipped/qeladdress.1.gz)
qel_install(FILES share/doc/qeladdress ${QEL_DESKTOP_DIR}/copyright ${CMAKE_BINARY_DIR}/gzipped/changelog.gz)
qel_install(FILES share/icons/hicolor/scalable/apps ${CMAKE_SOURCE_DIR}/resources/icons/qeladdress.svg)
# The 32-pixel size is the program's own window icon.
qel_install(FILES share/icons/hicolor/32x32/apps ${CMAKE_SOURCE_DIR}/resources/pictures/qel.png
            RENAME qeladdress.png)
foreach(size ${QEL_ICON_SIZES})
  qel_install(FILES share/icons/hicolor/${size}x${size}/apps
              ${CMAKE_SOURCE_DIR}/resources/icons/${size}x${size}/qeladdress.png)
endforeach()

# make uninstall PREFIX=...: removes exactly these files (under $DESTDIR when
# set) and the program's own data folder once it is empty.
list(JOIN QEL_INSTALLED_FILES "\n  " QEL_INSTALLED_LINES)
configure_file(${QEL_DESKTOP_DIR}/uninstall.cmake.in ${CMAKE_BINARY_DIR}/uninstall.cmake @ONLY)
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DPREFIX=${CMAKE_INSTALL_PREFIX} -P ${CMAKE_BINARY_DIR}/uninstall.cmake
  VERBATIM)

# make package: a Debian package installing under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qeladdress)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "QelAddress developers <developers@qeladdress.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "address book with a modem dialer")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "QelAddress keeps address books of names, addresses, two telephone numbers,\n\
an e-mail address and a memo per entry. It searches and browses them, copies\n\
entries as text, types them into a text editor and dials their numbers\n\
through a Hayes-compatible modem.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries come from dpkg-shlibdeps; the window font is not a library.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
# The documents folder where the book dialogs start is found by xdg-user-dir.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-user-dirs")
# What the windows/ starters look for, and the sync with a server.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "mousepad | gedit | kate, thunar | nautilus | dolphin, vdirsyncer, libsecret-tools")
set(CPACK_STRIP_FILES ON)
include(CPack)

# Run by cmake --install: writes the systemd user units QEL_UNIT_SOURCES into
# PREFIX/share/systemd/user (where the user's systemd looks, for every
# prefix), with the program's full path in the service's ExecStart line.
set(program "${CMAKE_INSTALL_PREFIX}/bin/qeladdress")
# Quoted as systemd reads a command line: inside the quotes \ and " take a
# backslash, and a % is written %% (a $ in the program's own path stays).
set(bs "\\")
string(REPLACE "${bs}" "${bs}${bs}" program "${program}")
string(REPLACE "\"" "${bs}\"" program "${program}")
string(REPLACE "%" "%%" program "${program}")
foreach(source ${QEL_UNIT_SOURCES})
  file(READ "${source}" unit)
  string(REPLACE "@QEL_PROGRAM@" "\"${program}\"" unit "${unit}")
  get_filename_component(name "${source}" NAME)
  set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/systemd/user/${name}")
  message(STATUS "Installing: ${file}")
  file(WRITE "${file}" "${unit}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")
endforeach()

# Run by cmake --install: writes the desktop entry QEL_DESKTOP_ENTRY into
# PREFIX/share/applications with the program's full path in its Exec line,
# since a prefix in the home folder need not be on the desktop's PATH.
set(program "${CMAKE_INSTALL_PREFIX}/bin/qeladdress")
# A path with other characters than these is quoted, as the entry's format
# asks: inside the quotes, \ " ` $ take a backslash, and a backslash is
# doubled once more as in every value.
if(program MATCHES "[^-A-Za-z0-9/._+]")
  set(bs "\\")
  string(REPLACE "${bs}" "${bs}${bs}${bs}${bs}" program "${program}")
  foreach(sign "\"" "`" "$")
    string(REPLACE "${sign}" "${bs}${bs}${sign}" program "${program}")
  endforeach()
  set(program "\"${program}\"")
endif()
string(REPLACE "%" "%%" program "${program}")

file(READ "${QEL_DESKTOP_ENTRY}" entry)
string(REPLACE "Exec=qeladdress %F\n" "Exec=${program} %F\n" entry "${entry}")
get_filename_component(name "${QEL_DESKTOP_ENTRY}" NAME)
set(file "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/share/applications/${name}")
message(STATUS "Installing: ${file}")
file(WRITE "${file}" "${entry}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${file}")

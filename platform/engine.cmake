# Adapters without widgets: the book engine (SQLite, the ICU collation, the
# pattern matcher) and the code page of the preferences file (ICU). One
# concern per file: SQLite in RAII form, the engine's failures, the
# connection and its file, the mark of a bound book, the sorted view, rows
# added in one transaction. Beside them the readers and writers of vCard and
# CSV files, and the character sets a vCard may name (ICU).
add_library(qelengine STATIC
  ${CMAKE_CURRENT_LIST_DIR}/sqlite.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engineerror.cpp
  ${CMAKE_CURRENT_LIST_DIR}/database.cpp
  ${CMAKE_CURRENT_LIST_DIR}/runlimit.cpp
  ${CMAKE_CURRENT_LIST_DIR}/booklock.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bookview.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/collatedorder.cpp
  ${CMAKE_CURRENT_LIST_DIR}/patternmatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/codepage.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rowappender.cpp
  ${CMAKE_CURRENT_LIST_DIR}/vcard.cpp
  ${CMAKE_CURRENT_LIST_DIR}/csv.cpp
)
target_include_directories(qelengine PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(qelengine PUBLIC Qt6::Core PRIVATE PkgConfig::SQLITE3 PkgConfig::ICU)

#!/bin/sh
# The build's layer check on a small tree of its own: the real tree passes;
# an include from a folder above, or of a wrapped library outside its
# adapter folder, fails the check and is named.
# Arguments: the source folder.
set -eu
source=$1
check=$source/cmake/layercheck.cmake
tree=$(mktemp -d -t layers.XXXXXX)
trap 'rm -rf "$tree"' EXIT
status=0

cmake -DQEL_SOURCE_DIR="$source" -P "$check" || { echo "the real tree fails the check"; status=1; }

# $1: what a file says; $2: the line the check must print, empty when it
# must pass.
expect() {
    rm -rf "$tree/src"
    mkdir -p "$tree/src/engine" "$tree/src/core/book" "$tree/src/gui/commands" "$tree/src/gui/windows" "$tree/src/cli"
    printf '%s\n' "$1" >"$tree/src/$3"
    if cmake -DQEL_SOURCE_DIR="$tree/src" -P "$check" >"$tree/out" 2>&1; then
        if [ -n "$2" ]; then echo "passed, but must fail: $3: $1"; status=1; fi
    elif [ -z "$2" ]; then
        echo "failed, but must pass: $3: $1"; cat "$tree/out"; status=1
    elif ! grep -qF "$2" "$tree/out"; then
        echo "not named: $2"; cat "$tree/out"; status=1
    fi
}

expect '#include "engine/database.h"' '' core/book/entry.cpp
expect '#include "gui/widgets/dialogs.h"' 'core/book/entry.cpp (core) includes gui/widgets/dialogs.h (gui/widgets), a folder above it' core/book/entry.cpp
expect '#include "core/book/entry.h"' 'engine/x.h (engine) includes core/book/entry.h (core), a folder above it' engine/x.h
expect '#include "gui/windows/mainwindow.h"' 'gui/commands/x.cpp (gui/commands) includes gui/windows/mainwindow.h (gui/windows), a folder above it' gui/commands/x.cpp
expect '#include "gui/commands/mainform.h"' '' gui/windows/x.cpp
expect '#include "gui/commands/mainform.h"' 'cli/x.cpp (cli) includes gui/commands/mainform.h (gui/commands), a folder above it' cli/x.cpp
expect '#include "ui_mainwindow.h"' '' gui/windows/x.cpp
expect '#include <sqlite3.h>' '' engine/x.cpp
expect '#include <sqlite3.h>' 'core/book/entry.cpp (core) includes <sqlite3.h>, which only engine/ may use' core/book/entry.cpp
expect '#include <QMessageBox>' 'gui/windows/x.cpp (gui/windows) includes <QMessageBox>, which only gui/widgets/ may use' gui/windows/x.cpp
exit $status

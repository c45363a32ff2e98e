#!/bin/sh
# Runs a test program with a window manager (openbox) on the X display, as on
# a desktop: windows are framed, and activated through the window manager.
# The window manager keeps its files in a folder of its own. Arguments: the
# program and its arguments.
set -eu
home=$(mktemp -d -t window-manager.XXXXXX)
XDG_CONFIG_HOME=$home XDG_CACHE_HOME=$home XDG_DATA_HOME=$home openbox --sm-disable >"$home/log" 2>&1 &
manager=$!
status=0
QEL_EXPECT_WINDOW_MANAGER=1 "$@" || status=$?
kill "$manager" 2>/dev/null || true
wait "$manager" 2>/dev/null || true
rm -rf "$home"
exit "$status"

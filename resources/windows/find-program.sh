# find-program.sh: read by the starters beside it (write.exe, NOTEPAD.exe,
# progman.exe, winfile.exe). A starter tries the desktop's programs of one kind
# in order and becomes the first one installed. It must exec: QelAddress finds
# the started program's window by the process id it started.
# shellcheck shell=sh disable=SC2034  # the lists are used by the starters

# Text editors: NOTEPAD.exe, and write.exe when there is no word processor.
# Graphical ones only, never one in a terminal. The flags make the editor run
# as a process of its own, not hand over to one already running.
TEXT_EDITORS='gedit --standalone
gnome-text-editor --standalone
mousepad --disable-server
kate --new
kwrite
featherpad --standalone
leafpad
l3afpad
pluma
xed'

# File managers: winfile.exe, and progman.exe on the folder of launchers.
FILE_MANAGERS='nautilus
thunar
pcmanfm
pcmanfm-qt
dolphin
caja
nemo'

# exec_first LIST ARG...: become the first program of LIST (one command line a
# line, the program's name first) that is installed, with ARG... after its
# own words. Returns only when none is installed.
exec_first() {
    _list=$1
    shift
    _ifs=$IFS
    IFS='
'
    set -f
    for _line in $_list; do
        IFS=$_ifs
        if command -v "${_line%% *}" >/dev/null 2>&1; then
            exec $_line "$@"
        fi
    done
    IFS=$_ifs
    set +f
}

# none_found KIND: report that nothing could be started, and stop.
none_found() {
    echo "${0##*/}: no $1 is installed; install one, or edit this script to name yours." >&2
    exit 127
}

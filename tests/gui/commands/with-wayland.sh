#!/bin/sh
# Runs a test program on a Wayland desktop of its own: a headless sway with
# Xwayland, in a runtime folder of its own. The program gets WAYLAND_DISPLAY
# and, as DISPLAY, the Xwayland display that sway started on a free number;
# no other display is named to it. When the compositor cannot be started,
# QEL_NO_COMPOSITOR says why, and the tests that need it skip. Arguments: the
# program and its arguments.
set -eu
run=$(mktemp -d -t with-wayland.XXXXXX)
chmod 700 "$run"
compositor=
keyboard=
cleanup() {
    if [ -n "$keyboard" ]; then
        kill "$keyboard" 2>/dev/null || true
        wait "$keyboard" 2>/dev/null || true
    fi
    if [ -n "$compositor" ]; then
        kill "$compositor" 2>/dev/null || true
        wait "$compositor" 2>/dev/null || true
    fi
    rm -rf "$run"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# sway tells its clients' environment to what it starts: that is where the
# names of its displays are read.
cat >"$run/config" <<CONFIG
xwayland force
seat seat0 fallback true
exec sh -c 'printf "%s %s\\\\n" "\$WAYLAND_DISPLAY" "\$DISPLAY" >"$run/displays.part" && mv "$run/displays.part" "$run/displays"'
CONFIG

why=
if ! command -v sway >/dev/null 2>&1; then
    why="sway is not installed"
elif ! command -v Xwayland >/dev/null 2>&1; then
    why="Xwayland is not installed"
else
    # sway refuses to run as root: as root it runs as an ordinary user in a
    # user namespace of its own, which still owns the runtime folder.
    as=
    if [ "$(id -u)" = 0 ]; then
        as="unshare --user --map-user=1000 --map-group=1000"
    fi
    env -u DISPLAY -u WAYLAND_DISPLAY -u XAUTHORITY XDG_RUNTIME_DIR="$run" WLR_BACKENDS=headless \
        WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 $as sway -c "$run/config" >"$run/log" 2>&1 </dev/null &
    compositor=$!
    tries=0
    while [ ! -f "$run/displays" ]; do
        if ! kill -0 "$compositor" 2>/dev/null || [ "$tries" -ge 200 ]; then
            why="sway did not start: $(tail -n 3 "$run/log" | tr '\n' ' ')"
            break
        fi
        tries=$((tries + 1))
        sleep 0.1
    done
fi

unset DISPLAY WAYLAND_DISPLAY XAUTHORITY
XDG_RUNTIME_DIR=$run
export XDG_RUNTIME_DIR
if [ -z "$why" ]; then
    read -r WAYLAND_DISPLAY DISPLAY <"$run/displays"
    # As a whole path, so that a client finds it whatever its runtime folder.
    WAYLAND_DISPLAY=$run/$WAYLAND_DISPLAY
    export WAYLAND_DISPLAY DISPLAY
    # Xwayland takes a moment to answer.
    tries=0
    while ! xdotool getdisplaygeometry >/dev/null 2>&1; do
        if [ "$tries" -ge 200 ]; then
            why="Xwayland did not answer on $DISPLAY"
            break
        fi
        tries=$((tries + 1))
        sleep 0.1
    done
fi
# A desktop always has a keyboard. Without one, the seat gains a keyboard
# while wtype runs and loses it after, and Qt's Wayland client has been seen
# to abort on that loss: a virtual keyboard of its own lasts the whole run.
if [ -z "$why" ] && command -v wtype >/dev/null 2>&1; then
    wtype -s 86400000 &
    keyboard=$!
    SWAYSOCK=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -n 1)
    tries=0
    while [ -n "$SWAYSOCK" ] && [ "$tries" -lt 100 ] &&
        ! SWAYSOCK=$SWAYSOCK swaymsg -t get_seats 2>/dev/null | grep -q '"capabilities": [1-9]'; do
        tries=$((tries + 1))
        sleep 0.1
    done
fi
if [ -n "$why" ]; then
    QEL_NO_COMPOSITOR=$why
    export QEL_NO_COMPOSITOR
    # A Wayland client would not even start: it starts offscreen, to skip.
    if [ "${QT_QPA_PLATFORM-}" = wayland ]; then
        QT_QPA_PLATFORM=offscreen
        export QT_QPA_PLATFORM
    fi
fi

status=0
"$@" || status=$?
exit "$status"

#!/usr/bin/env bash
# Runs tray tests on a private X server that has a notification area
# (trayer) unless PLUMORA_TRAY_NO_HOST is set, so that the real QSystemTrayIcon, real mouse clicks on it and the
# X11 hot-key grab are exercised. Usage: run_x11_tests.sh TEST_BINARY [ARGS...]
set -u
test_binary=$1
shift
work=$(mktemp -d)
xvfb_pid=""
trayer_pid=""
openbox_pid=""
cleanup() {
    [ -n "$trayer_pid" ] && kill "$trayer_pid" 2>/dev/null && wait "$trayer_pid" 2>/dev/null
    [ -n "$openbox_pid" ] && kill "$openbox_pid" 2>/dev/null && wait "$openbox_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# -displayfd: the server picks a free display and writes its number when ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

# A window manager, so that minimising is what it is on a desktop.
if command -v openbox >/dev/null; then
    openbox >"$work/openbox.log" 2>&1 &
    openbox_pid=$!
    # It manages windows once it publishes its client lists.
    for _ in $(seq 100); do
        xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -q 'WINDOW' && break
        sleep 0.1
    done
fi
# PLUMORA_TRAY_NO_HOST=1: the tests start and end the notification area themselves.
if [ -z "${PLUMORA_TRAY_NO_HOST:-}" ]; then
    trayer --edge top --align left --widthtype pixel --width 200 --height 24 >"$work/trayer.log" 2>&1 &
    trayer_pid=$!
    for _ in $(seq 100); do
        xwininfo -root -tree 2>/dev/null | grep -q '"trayer"' && break
        sleep 0.1
    done
    sleep 0.5
fi

# The desktop tests fail instead of skipping when this server lacks something.
PLUMORA_TRAY_REQUIRE_DESKTOP=1 QT_QPA_PLATFORM=xcb "$test_binary" "$@"

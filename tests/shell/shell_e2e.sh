#!/bin/sh
# Starts the built program in a private X server and plays the user: finds the window
# "Plotrax", checks that it stands at 20, 20 with an outer size of 350 x 350, presses F6
# and then Alt+X, and checks that the program ends with exit code 0. A screenshot of the
# screen before Alt+X is left as plotrax-e2e.png in the working folder.
#
# Usage: shell_e2e.sh PLOTRAX [DATA FILE...]
set -u

if [ "${PLOTRAX_E2E_INSIDE:-}" != 1 ]; then
    for tool in xvfb-run xdotool; do
        command -v "$tool" >/dev/null 2>&1 || { echo "shell_e2e: $tool is missing"; exit 77; }
    done
    PLOTRAX_E2E_INSIDE=1 exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

plotrax=$1
shift
# The window must go to the X server, not to Qt's offscreen platform.
unset QT_QPA_PLATFORM

fail() {
    echo "shell_e2e: $*"
    [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null
    exit 1
}

"$plotrax" "$@" &
pid=$!

window=""
tries=0
while [ -z "$window" ]; do
    window=$(xdotool search --onlyvisible --name '^Plotrax$' 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    tries=$((tries + 1))
    [ "$tries" -gt 100 ] && fail "no window named Plotrax appeared"
    kill -0 "$pid" 2>/dev/null || fail "plotrax ended before showing its window"
    sleep 0.1
done

# No window manager runs here, so the X window is the whole outer window: its geometry is
# the outer rectangle the program asked for.
sleep 0.5
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "shell_e2e: window $window at $X, $Y, size $WIDTH x $HEIGHT"
[ "$X" = 20 ] && [ "$Y" = 20 ] || fail "window at $X, $Y instead of 20, 20"
[ "$WIDTH" = 350 ] && [ "$HEIGHT" = 350 ] || fail "window is $WIDTH x $HEIGHT instead of 350 x 350"

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key F6
sleep 0.3
kill -0 "$pid" 2>/dev/null || fail "plotrax ended on F6"
if command -v import >/dev/null 2>&1; then
    import -window root plotrax-e2e.png 2>/dev/null || echo "shell_e2e: no screenshot taken"
fi

xdotool key alt+x

tries=0
while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -gt 100 ] && fail "plotrax still runs 10 s after Alt+X"
    sleep 0.1
done
wait "$pid"
code=$?
[ "$code" = 0 ] || fail "plotrax ended with exit code $code"
echo "shell_e2e: Alt+X ended plotrax with exit code 0"

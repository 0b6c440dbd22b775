#!/bin/sh
# Starts the built program in a private X server and plays the user: checks that a
# mistyped option is refused and that without any display the window mode says so and
# ends; then finds the window "Plotrax", checks that it stands at 20, 20 with an outer size
# of 350 x 350, that its client area below the menu bar shows exactly what an export of
# the same files at that size draws (the white ground included), presses F6 (only the first data set is drawn: the picture changes) and F5
# (all are drawn again: the first picture returns); stopped for a moment and made larger,
# it shows its last picture on the white ground; then Alt+X, and checks that the
# program ends with exit code 0. A screenshot of the screen before Alt+X is left as
# plotrax-e2e.png in the working folder.
#
# Usage: shell_e2e.sh PLOTRAX FIRST-DATA-FILE SECOND-DATA-FILE
# The two files must draw differently.
set -u

# A missing tool skips the test (77) when it is run by hand; inside `make test`
# (PLOTRAX_NO_SKIP=1) it fails, as the Makefile installs every one of them.
if [ "${PLOTRAX_E2E_INSIDE:-}" != 1 ]; then
    skip=77
    [ "${PLOTRAX_NO_SKIP:-}" = 1 ] && skip=1
    for tool in Xvfb xdotool import compare timeout; do
        command -v "$tool" >/dev/null 2>&1 || {
            echo "shell_e2e: $tool is missing (packages xvfb, xdotool, imagemagick: make deps)"
            exit $skip
        }
    done
    PLOTRAX_E2E_INSIDE=1 exec "$(dirname "$0")/../in_xvfb.sh" 1024x768x24 "$0" "$@"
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

work=$(mktemp -d) || fail "no working folder"
trap 'rm -rf "$work"' EXIT

# A mistyped option is refused before any window shows.
timeout 10 "$plotrax" --sise 2x2 "$@" >/dev/null 2>"$work/err"
code=$?
[ "$code" = 2 ] || fail "--sise 2x2 ended with $code instead of 2"
grep -q "unknown option --sise" "$work/err" || fail "--sise 2x2 said: $(cat "$work/err")"

# Without any display the window mode says so and ends with 1 instead of running unseen.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 10 "$plotrax" "$@" >/dev/null 2>"$work/err"
code=$?
[ "$code" = 1 ] || fail "without a display plotrax ended with $code instead of 1"
grep -q "^Plotrax needs a display: " "$work/err" || fail "without a display plotrax said: $(cat "$work/err")"
echo "shell_e2e: --sise refused; no display told"

# Without XDG_RUNTIME_DIR the window gets a private runtime folder in TMPDIR, silently, and
# a signal that ends the program takes it with it, whatever was put into it meanwhile.
mkdir "$work/tmp" || fail "no temporary folder"
env -u XDG_RUNTIME_DIR TMPDIR="$work/tmp" "$plotrax" "$@" 2>"$work/err" &
pid=$!
tries=0
until xdotool search --onlyvisible --name '^Plotrax$' >/dev/null 2>&1; do
    tries=$((tries + 1))
    [ "$tries" -gt 100 ] && fail "no window named Plotrax appeared without a runtime folder"
    sleep 0.1
done
[ -n "$(ls -A "$work/tmp")" ] || fail "no runtime folder was made in TMPDIR"
for folder in "$work/tmp"/plotrax-runtime-*; do mkdir -p "$folder/left/over"; done
kill -TERM "$pid"
wait "$pid"
code=$?
pid=""
[ "$code" = 143 ] || fail "SIGTERM ended the window with $code, not 143"
[ -z "$(ls -A "$work/tmp")" ] || fail "the runtime folder stayed after SIGTERM: $(ls -A "$work/tmp")"
[ ! -s "$work/err" ] || fail "the window without a runtime folder said: $(cat "$work/err")"
echo "shell_e2e: a private runtime folder, gone after SIGTERM"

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

# The window's picture after a key and time to repaint.
shot() {
    xdotool key "$1"
    sleep 0.5
    kill -0 "$pid" 2>/dev/null || fail "plotrax ended on $1"
    import -window "$window" "$work/$2.png" 2>/dev/null || fail "no picture of the window after $1"
}
differing() {
    compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1
}

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
import -window "$window" "$work/all.png" 2>/dev/null || fail "no picture of the window"

# The client area starts at the first white row of the window's left edge, below the
# grey menu bar; it holds the export's picture at its size, pixel for pixel.
bar=$(convert "$work/all.png" -crop "1x${HEIGHT}+0+0" txt:- | awk -F'[,:]' '/#FFFFFF/ { print $2; exit }')
[ -n "$bar" ] || fail "no white ground below the menu bar"
client="${WIDTH}x$((HEIGHT - bar))"
"$plotrax" --export "$work/export.png" --size "$client" "$@" 2>"$work/err" \
    || fail "the export at $client failed: $(cat "$work/err")"
convert "$work/all.png" -crop "$client+0+$bar" +repage "$work/client.png" || fail "no picture of the client area"
ground=$(differing client export)
echo "shell_e2e: client area $client below a bar of $bar rows; $ground pixels differ from the export"
[ "$ground" = 0 ] || fail "the window's client area differs from the export in $ground pixels"
shot F6 first
shot F5 again
changed=$(differing all first)
restored=$(differing all again)
echo "shell_e2e: F6 changed $changed pixels; after F5 $restored differ from the first picture"
[ "$changed" != 0 ] || fail "F6 left the picture as it was"
[ "$restored" = 0 ] || fail "F5 did not bring back the picture of all data sets"

# While the program is busy (here: stopped), what a larger size adds shows the white
# ground at once instead of black, and the last picture stays where it was.
kill -STOP "$pid"
xdotool windowsize "$window" 500 450
sleep 0.5
import -window root "$work/busy.png" 2>/dev/null
kill -CONT "$pid"
convert "$work/busy.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$work/kept.png"
kept=$(differing kept all)
added=$(convert "$work/busy.png" -crop "150x100+$((X + WIDTH))+$((Y + HEIGHT))" +repage -format '%[fx:minima.r*255],%[fx:minima.g*255],%[fx:minima.b*255]' info:)
echo "shell_e2e: while busy, $kept pixels of the old size changed; the darkest added pixel is $added"
[ "$kept" = 0 ] || fail "the last picture did not stay while the program was busy"
[ "$added" = "255,255,255" ] || fail "what a larger size adds is not the white ground while the program is busy"
xdotool windowsize "$window" "$WIDTH" "$HEIGHT"
sleep 0.5

import -window root plotrax-e2e.png 2>/dev/null || echo "shell_e2e: no screenshot taken"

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

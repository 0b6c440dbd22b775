#!/usr/bin/env bash
# Runs Plotrax in a private X server and checks that the window keeps its aspect ratio:
# while "Resize to aspect ratio" is off, a new width leaves the height alone; switched on
# through the Options menu, the window becomes square at once (the default bounds and
# ratio 1 to 1 with the X axis as base), and a later change of width sets the height to
# match: every change, also the same one twice running and one that leaves the window
# lower than its menu bar. A missing tool skips the test (exit 77) when it is run by hand;
# inside `make test` (PLOTRAX_NO_SKIP=1) it fails, as the Makefile installs every one of them.
#
#   aspect_e2e.sh PLOTRAX
set -u

program=${1:?usage: aspect_e2e.sh PLOTRAX}
skip=77 verdict=SKIPPED
[ "${PLOTRAX_NO_SKIP:-}" = 1 ] && skip=1 verdict=FAILED
for tool in Xvfb xdotool timeout; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$verdict: $tool is not installed (xvfb, xdotool: make deps)"
    exit $skip
  fi
done

if [ -z "${PLOTRAX_ASPECT_INSIDE:-}" ]; then
  PLOTRAX_ASPECT_INSIDE=1 exec "$(dirname "$0")/in_xvfb.sh" 1024x768x24 "$0" "$program"
fi

# --- inside the X server ------------------------------------------------------------

unset QT_QPA_PLATFORM
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$program" &
pid=$!
stop() { kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; }

window=$(timeout 15 xdotool search --sync --onlyvisible --name '^Plotrax$' | head -n 1)
if [ -z "$window" ]; then
  echo "FAIL: no window titled Plotrax"
  stop
  exit 1
fi

size() { xdotool getwindowgeometry "$window" | sed -n 's/^ *Geometry: *//p'; }

# Waits up to two seconds for the window to reach the size, then tells what it has.
expect_size() {
  local want=$1 what=$2 got=""
  for _ in $(seq 20); do
    got=$(size)
    [ "$got" = "$want" ] && { echo "ok: $what: $got"; return; }
    sleep 0.1
  done
  fail "$what: expected $want, got $got"
}

sleep 0.5
expect_size 350x350 "start"

xdotool windowsize "$window" 400 350
expect_size 400x350 "resizing off, wider"

# "&Options" then "&Resize to aspect ratio", by their mnemonics.
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.2
xdotool key alt+o
sleep 0.3
xdotool key r
expect_size 400x400 "resizing switched on"

xdotool windowsize "$window" 500 400
expect_size 500x500 "resizing on, wider"

xdotool windowsize "$window" 300 500
expect_size 300x300 "resizing on, narrower"

# The same change twice running is resized both times: the second is the user's too.
# (The pause lets the change arrive before the size is read.)
for time in first second; do
  xdotool windowsize "$window" 1000 600
  sleep 0.3
  expect_size 1000x1000 "resizing on, only the bottom edge moved, $time time"
done

# Lower than the menu bar, the client area has no height; the size still changes.
xdotool windowsize "$window" 400 10
sleep 0.3
expect_size 400x400 "resizing on, lower than the menu bar"
xdotool windowsize "$window" 410 1
sleep 0.3
expect_size 410x410 "resizing on, one pixel high"

# Alt+X ends the program with exit code 0.
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key alt+x
for _ in $(seq 30); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  fail "Alt+X did not end the program"
  stop
else
  wait "$pid"
  code=$?
  [ "$code" -eq 0 ] || fail "exit code $code"
fi

[ "$failures" -eq 0 ] && echo "PASSED" || exit 1

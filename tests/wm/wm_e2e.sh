#!/usr/bin/env bash
# Resizing the window with the mouse under a real window manager (openbox or xfwm4) on
# Xvfb at 1920 x 1200: the bottom-right corner of the frame is dragged with xdotool
# (button down, several moves, button up) to a few sizes, with "Resize to aspect ratio"
# off and on. Once the size has settled it must follow the rule on the outer rectangle
# (the frame included: off, the size dragged to; on, with the X axis as base and a data
# aspect of 2, half the width as height), and the client area below the menu bar must
# equal plotrax --export at its size, pixel for pixel. Prints the sizes seen. The window
# offers no maximize box (its Motif hints name neither the function nor the button), and
# a window manager's maximize all the same leaves it at its size.
#
#   wm_e2e.sh openbox|xfwm4 PLOTRAX
set -u
PLOTRAX_WM=${1:?usage: wm_e2e.sh openbox|xfwm4 PLOTRAX}
program=${2:?usage: wm_e2e.sh openbox|xfwm4 PLOTRAX}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
wm_start_server "$@"

wm_run_manager
trap wm_stop EXIT
# Two points: with the margins, X spans 2.4 and Y 1.2, an aspect of 2.
data="$work/wide.txt"
printf '0 0\n2 1\n' >"$data"
wm_start_program "$data"
wm_wait_settled
echo "$wm_name: window at $ox, $oy, outer ${ow}x$oh, frame $fl $fr $ft $fb"
[ "${ow}x$oh" = 350x350 ] || fail "start: outer ${ow}x$oh instead of 350x350"
wm_check_picture "start" "$data"

# _MOTIF_WM_HINTS: flags, functions (maximize 0x10), decorations (maximize 0x40), ...
hints=$(xprop -id "$window" _MOTIF_WM_HINTS | sed -n 's/.*= *//p' | tr -d ' ')
IFS=, read -r _ functions decorations _ <<<"$hints"
if [ -z "$hints" ] || [ $((functions & 0x10)) -ne 0 ] || [ $((decorations & 0x40)) -ne 0 ]; then
  fail "the window's hints offer a maximize box: _MOTIF_WM_HINTS = $hints"
fi
/usr/bin/python3 "$here/maximize.py" "$window"
sleep 0.5
wm_wait_settled
echo "$wm_name: asked to maximize: outer ${ow}x$oh at $ox, $oy"
[ "${ow}x$oh" = 350x350 ] || fail "maximized: outer ${ow}x$oh instead of 350x350"

# Drags the frame's bottom-right corner until the outer size would be W x H.
drag_to() {
  local w=$1 h=$2 x y i steps=6
  wm_geometry
  x=$((ox + ow - 2)) y=$((oy + oh - 2))
  xdotool mousemove "$x" "$y"
  sleep 0.2
  xdotool mousedown 1
  sleep 0.2
  for i in $(seq $steps); do
    xdotool mousemove $((x + (w - ow) * i / steps)) $((y + (h - oh) * i / steps))
    sleep 0.05
  done
  sleep 0.1
  xdotool mouseup 1
}

toggle_resizing() {
  wm_focus
  xdotool key alt+o
  sleep 0.3
  xdotool key r
}

# The outer size the rule gives for the width the drag left: half of it, rounded half
# away from zero (an odd width lies on the half, where the program's own rounding of the
# quotient decides: either neighbour is taken).
aspect_ok() {
  local w=$1 h=$2
  [ $((h * 2)) -eq "$w" ] || [ $((h * 2)) -eq $((w + 1)) ] || [ $((h * 2)) -eq $((w - 1)) ]
}

check() {
  local what=$1 mode=$2 w=$3 h=$4
  if ! wm_wait_settled; then
    fail "$what: the size did not settle (last ${ow}x$oh)"
    return
  fi
  echo "$wm_name: $what: outer ${ow}x$oh"
  if [ "$mode" = off ]; then
    [ "${ow}x$oh" = "${w}x$h" ] || fail "$what: resizing off, expected ${w}x$h, got ${ow}x$oh"
  else
    aspect_ok "$ow" "$oh" || fail "$what: resizing on, ${ow}x$oh is not twice as wide as high"
    [ "$ow" = "$w" ] || fail "$what: resizing on, the width $w dragged to became $ow"
  fi
  wm_check_picture "$what" "$data"
}

drag_to 500 400
check "off, dragged to 500x400" off 500 400

toggle_resizing
check "switched on at 500 wide" on 500 0

for size in "700 500" "600 200" "400 380" "820 300"; do
  read -r w h <<<"$size"
  drag_to "$w" "$h"
  check "on, dragged to ${w}x$h" on "$w" "$h"
done

toggle_resizing
wm_wait_settled
drag_to 640 420
check "off again, dragged to 640x420" off 640 420

[ "$failures" -eq 0 ] && echo "PASSED" || exit 1

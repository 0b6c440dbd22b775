# What the tests under a real window manager share: a private X server of 1920 x 1200
# with the window manager running, the program's window found, its geometry with the
# frame the window manager adds, and its client area compared with plotrax --export.
# Sourced by wm_e2e.sh and drop_e2e.sh; each calls wm_start_server "$@" first.

wm_name=${PLOTRAX_WM:-openbox}
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
die() { echo "FAIL: $*"; exit 1; }

# Outside the X server: checks the tools (a missing one skips with 77 when run by hand and
# fails inside `make test`, PLOTRAX_NO_SKIP=1), then runs the script again inside an X
# server of its own (tests/in_xvfb.sh).
wm_start_server() {
  if [ -n "${PLOTRAX_WM_INSIDE:-}" ]; then
    return
  fi
  local skip=77 verdict=SKIPPED wm_tool=$wm_name tool
  [ "${PLOTRAX_NO_SKIP:-}" = 1 ] && skip=1 verdict=FAILED
  for tool in Xvfb xdotool xprop xwininfo import compare convert timeout \
              dbus-run-session /usr/bin/python3 "$wm_tool"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "$verdict: $tool is not installed (make deps)"
      exit $skip
    fi
  done
  if ! /usr/bin/python3 -c 'import Xlib' 2>/dev/null; then
    echo "$verdict: python3-xlib is not installed (make deps)"
    exit $skip
  fi
  # xfwm4 asks its settings of xfconfd over a session bus: one of its own, per run.
  PLOTRAX_WM_INSIDE=1 exec "$here/../in_xvfb.sh" 1920x1200x24 dbus-run-session -- "$0" "$@"
}

# Inside the X server: starts the window manager and waits until it has taken the screen.
wm_run_manager() {
  unset QT_QPA_PLATFORM
  work=$(mktemp -d) || die "no working folder"
  case $wm_name in
    openbox) openbox --sm-disable >"$work/wm.log" 2>&1 & ;;
    xfwm4) xfwm4 --compositor=off --sm-client-disable >"$work/wm.log" 2>&1 & ;;
    *) die "unknown window manager $wm_name" ;;
  esac
  wm_pid=$!
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && return
    kill -0 "$wm_pid" 2>/dev/null || die "$wm_name ended: $(cat "$work/wm.log")"
    sleep 0.1
  done
  die "$wm_name did not take the screen within 10 s"
}

wm_stop() {
  [ -n "${pid:-}" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null
  rm -rf "$work"
}

# Starts plotrax with its arguments and sets `window` to its X window.
wm_start_program() {
  "$program" "$@" &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Plotrax$' 2>/dev/null | head -n 1)
  [ -n "$window" ] || die "no window titled Plotrax"
  # The frame is there once the window manager has said how wide it is.
  for _ in $(seq 50); do
    xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && break
    sleep 0.1
  done
}

# Sets cx, cy, cw, ch (the client window, root coordinates), fl, fr, ft, fb (the frame
# the window manager adds, _NET_FRAME_EXTENTS) and ox, oy, ow, oh (the outer rectangle).
wm_geometry() {
  local info extents
  info=$(xwininfo -id "$window")
  cx=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  cy=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  cw=$(sed -n 's/^ *Width: *//p' <<<"$info")
  ch=$(sed -n 's/^ *Height: *//p' <<<"$info")
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
  IFS=, read -r fl fr ft fb <<<"${extents:-0,0,0,0}"
  ox=$((cx - fl)) oy=$((cy - ft)) ow=$((cw + fl + fr)) oh=$((ch + ft + fb))
}

# Waits (up to 20 s) until the outer size has stayed the same for 1.5 s: longer than the
# program's rest after a resize and the window manager's answer to its move.
wm_wait_settled() {
  local last="" same=0 size
  for _ in $(seq 100); do
    wm_geometry
    size="${ow}x$oh"
    if [ "$size" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 8 ] && return 0
    else
      same=0 last=$size
    fi
    sleep 0.2
  done
  return 1
}

# Compares the client area below the menu bar with an export of the files at its size:
# true when they are equal; `seen` says what was found.
wm_same_picture() {
  local bar client differ
  wm_geometry
  import -window root "$work/screen.png" 2>/dev/null || { seen="no screenshot"; return 1; }
  bar=$(convert "$work/screen.png" -crop "1x$ch+$cx+$cy" +repage txt:- | awk -F'[,:]' '/#FFFFFF/ { print $2; exit }')
  [ -n "$bar" ] || { seen="no white ground below the menu bar"; return 1; }
  client="${cw}x$((ch - bar))"
  convert "$work/screen.png" -crop "$client+$cx+$((cy + bar))" +repage "$work/client.png"
  # The export is drawn again only for another size or other files.
  if [ "${exported:-}" != "$client $*" ]; then
    exported=""
    "$program" --export "$work/export.png" --size "$client" "$@" 2>"$work/err" \
      || { seen="the export at $client failed: $(cat "$work/err")"; return 1; }
    exported="$client $*"
  fi
  differ=$(compare -metric AE "$work/client.png" "$work/export.png" null: 2>&1)
  if [ "$differ" = 0 ]; then
    seen="the client area $client equals the export"
    return 0
  fi
  seen="the client area $client differs from the export in $differ pixels"
  return 1
}

# The same as a check of the case `what`, after a moment for the paint that follows the
# last size change; a failure leaves the screen as plotrax-WM-failed.png.
wm_check_picture() {
  local what=$1
  shift
  sleep 0.5
  if wm_same_picture "$@"; then
    echo "ok: $what: $seen"
  else
    fail "$what: $seen"
    cp "$work/screen.png" "plotrax-$wm_name-failed.png" 2>/dev/null
  fi
}

# Gives the window the keyboard, for its menu keys.
wm_focus() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus "$window" 2>/dev/null
  sleep 0.3
}

#!/usr/bin/env bash
# Files dropped on the window from another program through XDND (xdnd_drop.py, a drag
# source of the tests' own), under openbox on Xvfb: one file adds its data set as File Open
# does; several files dropped at once load in their order; files dropped while a big file
# loads wait for it and follow it. After each, the client area must equal plotrax --export
# of the same files in that order.
#
#   drop_e2e.sh PLOTRAX
set -u
PLOTRAX_WM=openbox
program=${1:?usage: drop_e2e.sh PLOTRAX}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/common.sh"
wm_start_server "$@"

wm_run_manager
trap wm_stop EXIT

# Each file widens the bounds, which are padded anew after every file: another order
# draws other bounds and labels.
printf '0 0\n1 1\n' >"$work/one.txt"
printf '2 0\n10 3\n' >"$work/two.txt"
printf '20 5\n30 -2\n' >"$work/three.txt"
awk 'BEGIN { for (i = 0; i < 3000000; i++) printf "%d %d\n", i % 1000, (i * 7919) % 997 }' >"$work/big.txt"

drop() {
  wm_geometry
  XDND_TIMEOUT=120 /usr/bin/python3 "$here/xdnd_drop.py" "$window" $((cx + cw / 2)) $((cy + ch / 2)) "$@"
}

# Waits until the window shows the export of the files (up to 60 s: a big file loads
# first), then checks.
expect_files() {
  local what=$1
  shift
  for _ in $(seq 60); do
    wm_same_picture "$@" && break
    sleep 1
  done
  wm_check_picture "$what" "$@"
}

# The orders must draw differently, or the test could not tell them apart.
"$program" --export "$work/in-order.png" --size 400x300 "$work/one.txt" "$work/two.txt" "$work/three.txt"
"$program" --export "$work/swapped.png" --size 400x300 "$work/one.txt" "$work/three.txt" "$work/two.txt"
[ "$(compare -metric AE "$work/in-order.png" "$work/swapped.png" null: 2>&1)" != 0 ] \
  || die "the fixtures draw the same in either order"

wm_start_program
wm_wait_settled
drop "$work/one.txt" || fail "the drop of one file was not finished"
expect_files "one file dropped" "$work/one.txt"

drop "$work/two.txt" "$work/three.txt" || fail "the drop of two files was not finished"
expect_files "two files dropped at once" "$work/one.txt" "$work/two.txt" "$work/three.txt"

# A fresh window: a big file dropped, and while it loads two more, one after the other.
kill "$pid"
wait "$pid" 2>/dev/null
wm_start_program
wm_wait_settled
drop "$work/big.txt" &
big=$!
sleep 0.3
drop "$work/two.txt" || fail "the drop of a file during a load was not finished"
drop "$work/one.txt" || fail "the drop of a second file during a load was not finished"
wait "$big" || fail "the drop of the big file was not finished"
expect_files "two files dropped while a big one loads" "$work/big.txt" "$work/two.txt" "$work/one.txt"

[ "$failures" -eq 0 ] && echo "PASSED" || exit 1

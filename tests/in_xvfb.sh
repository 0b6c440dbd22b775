#!/bin/sh
# Runs a command in an X server of its own: Xvfb picks a free display number itself and
# tells it (-displayfd), so that servers started at the same moment, by other tests or
# other checkouts, never try the same one. The command's exit code is this script's.
#
# Usage: in_xvfb.sh SCREEN COMMAND [ARG...]    (SCREEN as WIDTHxHEIGHTxDEPTH)
set -u

screen=$1
shift
number=$(mktemp) || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$number" 2>/dev/null &
server=$!
for _ in $(seq 200); do
    [ -s "$number" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.05
done
if [ ! -s "$number" ]; then
    kill "$server" 2>/dev/null
    rm -f "$number"
    echo "in_xvfb: Xvfb did not start"
    exit 1
fi
DISPLAY=":$(head -n 1 "$number")" "$@"
code=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -f "$number"
exit $code

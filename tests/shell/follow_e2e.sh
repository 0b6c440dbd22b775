#!/bin/sh
# plotrax --follow in a private X server: the window follows a file as it is written to,
# cut short and rewritten, and replaced by a rename, and standard input from a pipe that
# stalls. After each change the test waits (generously) for the window's picture to
# settle and compares its client area pixel for pixel with the reference: an export of
# the same content, which is what a fresh load of it shows.
#
# Usage: follow_e2e.sh PLOTRAX
set -u

if [ "${PLOTRAX_E2E_INSIDE:-}" != 1 ]; then
    skip=77
    [ "${PLOTRAX_NO_SKIP:-}" = 1 ] && skip=1
    for tool in Xvfb xdotool import compare convert timeout mkfifo; do
        command -v "$tool" >/dev/null 2>&1 || {
            echo "follow_e2e: $tool is missing (packages xvfb, xdotool, imagemagick: make deps)"
            exit $skip
        }
    done
    PLOTRAX_E2E_INSIDE=1 exec "$(dirname "$0")/../in_xvfb.sh" 1024x768x24 "$0" "$@"
fi

plotrax=$1
unset QT_QPA_PLATFORM

work=$(mktemp -d) || { echo "follow_e2e: no working folder"; exit 1; }
pid=""
writer=""
cleanup() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    [ -n "$writer" ] && kill "$writer" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "follow_e2e: $*"
    exit 1
}

# Starts plotrax with the arguments given (standard input from $input when it is set)
# and finds its window.
start() {
    if [ -n "${input:-}" ]; then
        "$plotrax" "$@" < "$input" &
    else
        "$plotrax" "$@" &
    fi
    pid=$!
    window=""
    tries=0
    while [ -z "$window" ]; do
        window=$(xdotool search --onlyvisible --name '^Plotrax$' 2>/dev/null | head -n 1)
        [ -n "$window" ] && break
        tries=$((tries + 1))
        [ "$tries" -gt 200 ] && fail "no window named Plotrax appeared"
        kill -0 "$pid" 2>/dev/null || fail "plotrax ended before showing its window"
        sleep 0.1
    done
    sleep 0.5
    eval "$(xdotool getwindowgeometry --shell "$window")"
}

finish() {
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}

# The client area of the window now, in $work/$1.png. The client area starts at the first
# white row of the window's left edge, below the grey menu bar.
client() {
    import -window "$window" "$work/whole.png" 2>/dev/null || fail "no picture of the window"
    bar=$(convert "$work/whole.png" -crop "1x${HEIGHT}+0+0" txt:- | awk -F'[,:]' '/#FFFFFF/ { print $2; exit }')
    [ -n "$bar" ] || fail "no white ground below the menu bar"
    size="${WIDTH}x$((HEIGHT - bar))"
    convert "$work/whole.png" -crop "$size+0+$bar" +repage "$work/$1.png"
}

differing() {
    compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1
}

# Waits until the picture has stayed the same for a second (at most 30 s), then compares
# it with the export of the files given, drawn in the order given.
settled_like() {
    what=$1
    shift
    client last
    tries=0
    while :; do
        sleep 0.5
        client now
        [ "$(differing now last)" = 0 ] && { sleep 0.5; client again; [ "$(differing again now)" = 0 ] && break; }
        cp "$work/now.png" "$work/last.png"
        tries=$((tries + 1))
        [ "$tries" -gt 60 ] && fail "$what: the picture did not settle within 30 s"
    done
    "$plotrax" --export "$work/reference.png" --size "$size" "$@" 2>"$work/err" \
        || fail "$what: the reference export failed: $(cat "$work/err")"
    off=$(differing now reference)
    echo "follow_e2e: $what: $off pixels differ from a fresh load"
    [ "$off" = 0 ] || {
        cp "$work/now.png" "follow-e2e-$(echo "$what" | tr ' ' '-').png" 2>/dev/null
        fail "$what: the window differs from a fresh load of the same content in $off pixels"
    }
}

# Two files followed; only the first changes. The bounds are those of both, loaded in
# that order.
followed="$work/growing.txt"
other="$work/other.txt"
printf '0 0\n' > "$followed"
printf '5 5\n250 40\n' > "$other"
start --follow "$followed" "$other"

# 1,000 points appended in 10 writes, the last number of some written in two pieces.
write=0
while [ "$write" -lt 10 ]; do
    awk -v w="$write" 'BEGIN { for (i = 1; i <= 100; i++) { x = w * 100 + i; printf "%d %d\n", x, (x * 37) % 101 } }' \
        > "$work/block.txt"
    head -c 1000 "$work/block.txt" >> "$followed"
    sleep 0.05
    tail -c +1001 "$work/block.txt" >> "$followed"
    write=$((write + 1))
    sleep 0.1
done
settled_like "1,000 points in 10 writes" "$followed" "$other"

# Cut short and written anew (here longer than before the cut, so only the cut tells).
awk 'BEGIN { for (i = 1; i <= 1500; i++) printf "%d %d\n", i, (i * 13) % 71 - 20 }' > "$work/rewrite.txt"
: > "$followed"
cat "$work/rewrite.txt" >> "$followed"
settled_like "cut short and rewritten" "$followed" "$other"

# Replaced by a rename.
printf '1 1\n2 4\n3 9\n4 16\n' > "$work/replacement.txt"
mv "$work/replacement.txt" "$followed"
settled_like "replaced by a rename" "$followed" "$other"

# Removed: its points stay.
rm "$followed"
printf '1 1\n2 4\n3 9\n4 16\n' > "$work/kept.txt"
settled_like "removed" "$work/kept.txt" "$other"

# Back again: read afresh.
printf '10 -10\n20 10\n' > "$followed"
settled_like "back again" "$followed" "$other"
finish

# Standard input from a pipe that stalls: what has come so far is shown while it waits.
fifo="$work/pipe"
mkfifo "$fifo"
( printf '1 2\n3 4\n'; sleep 1; printf '5 1\n7'; sleep 1; printf '0 3\n'; sleep 60 ) > "$fifo" &
writer=$!
input=$fifo start --follow -
sleep 2.5
printf '1 2\n3 4\n5 1\n70 3\n' > "$work/piped.txt"
settled_like "a pipe that stalls" "$work/piped.txt"
kill "$writer" 2>/dev/null
writer=""
finish
echo "follow_e2e: all cases show what a fresh load shows"

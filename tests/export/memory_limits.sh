#!/usr/bin/env bash
# plotrax --export of a few million points under a range of address-space limits
# (ulimit -v), from where the program cannot even be loaded to where everything fits, in
# each picture format. Every run must end with exit 0 and the same picture as without a
# limit, or with exit 1, a message and no picture; never by a signal. Nothing may be left
# behind: no half-written picture beside the target, no private runtime folder.
#
#   memory_limits.sh PLOTRAX
#
# PLOTRAX_MEMORY_JOBS sets how many runs go at once (default 6).
set -u

program=${1:?usage: memory_limits.sh PLOTRAX}
jobs=${PLOTRAX_MEMORY_JOBS:-6}
work=$(mktemp -d /tmp/plotrax-memory.XXXXXX) || { echo "FAILED: no working folder"; exit 1; }
trap 'rm -rf "$work"' EXIT

# Two million points of a random walk, written as a program would: -4.3334e+00.
awk 'BEGIN { srand(11); n = 2000000; y = 0
             for (i = 0; i < n; i++) { y += rand() - 0.5; printf "%.4e %.4e\n", -5 + 10 * i / n, y * 0.01 - 4.3334 } }' \
    > "$work/walk.txt"

# The pictures to compare with; a PDF differs only in its creation date.
same_picture() {
  if [ "${1##*.}" = pdf ]; then
    cmp -s <(LC_ALL=C sed '/CreationDate/d' "$1") <(LC_ALL=C sed '/CreationDate/d' "$2")
  else
    cmp -s "$1" "$2"
  fi
}
for format in png svg pdf; do
  mkdir -p "$work/whole-$format"
  TMPDIR="$work/whole-$format" "$program" --export "$work/whole.$format" "$work/walk.txt" \
    || { echo "FAILED: the $format picture cannot be made without a limit"; exit 1; }
done

# One run: "<format> <limit KiB>"; prints one line, beginning with FAILED where it fails.
run() {
  local format=$1 limit=$2
  local dir="$work/run-$format-$limit"
  mkdir -p "$dir/tmp"
  ( ulimit -v "$limit"; ulimit -c 0; TMPDIR="$dir/tmp" exec "$program" --export "$dir/picture.$format" "$work/walk.txt" ) \
    >"$dir/out" 2>"$dir/err"
  local status=$?
  local verdict=""
  local left
  left=$(cd "$dir" && ls -A tmp; ls -A | grep -v -x -e tmp -e out -e err -e "picture.$format")
  if [ "$status" -gt 128 ]; then
    verdict="FAILED: ended by signal $((status - 128))"
  elif [ "$status" -eq 127 ] && grep -q "error while loading shared libraries" "$dir/err"; then
    verdict="not loaded"  # the program itself never ran
  elif [ "$status" -eq 0 ]; then
    same_picture "$dir/picture.$format" "$work/whole.$format" && verdict="drawn" \
      || verdict="FAILED: exit 0 with another picture than without a limit"
  elif [ "$status" -eq 1 ]; then
    if [ -e "$dir/picture.$format" ]; then
      verdict="FAILED: exit 1 left a picture"
    elif ! grep -q -i "plotrax" "$dir/err"; then
      verdict="FAILED: exit 1 without a message"
    else
      verdict="refused"
    fi
  else
    verdict="FAILED: exit $status"
  fi
  [ -n "$left" ] && [ "${verdict#FAILED}" = "$verdict" ] && verdict="FAILED: left behind: $left"
  echo "$verdict ($format at $limit KiB): $(grep -v XDG_RUNTIME "$dir/err" | head -n 2 | tr '\n' ' ')"
  rm -rf "$dir"
}
export -f run same_picture
export program work

# From where the libraries cannot be mapped, through Qt's start (finely), the reading, the
# drawing and the writing, to where all of it fits.
limits() {
  seq 60000 4000 84000
  seq 85000 1000 95000
  seq 100000 25000 300000
  case $1 in
    png | pdf) seq 350000 50000 500000 ;;
    svg) seq 350000 100000 1650000 ;;
  esac
}
results=$(for format in png svg pdf; do limits "$format" | sed "s/^/$format /"; done \
          | xargs -P "$jobs" -L 1 bash -c 'run "$@"' run)

echo "$results" | sort
failures=$(echo "$results" | grep -c '^FAILED')
for format in png svg pdf; do
  top=$(limits "$format" | tail -n 1)
  echo "$results" | grep -q "^drawn ($format at $top KiB)" \
    || { echo "FAILED: the $format picture is not made even at $top KiB"; failures=$((failures + 1)); }
  echo "$results" | grep -q "^not loaded ($format" \
    || { echo "FAILED: the lowest limit lets the program start: nothing covers the start-up for $format"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] || { echo "FAILED: $failures"; exit 1; }
echo "PASSED"

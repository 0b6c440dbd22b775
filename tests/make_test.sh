#!/usr/bin/env bash
# The suites of `make test`, each run to its end: the normal build's ctest, the sanitizer
# build's ctest and the fuzzers. Their own output goes by as usual; tests/summary then
# ends it with one line that says what happened. The exit status is 0 only when every
# part passed.
#
#   make_test.sh BUILD ASAN_BUILD FUZZ_BUILD FUZZ_SECONDS JOBS
set -u
usage="usage: make_test.sh BUILD ASAN_BUILD FUZZ_BUILD FUZZ_SECONDS JOBS"
build=${1:?$usage} asan_build=${2:?$usage} fuzz_build=${3:?$usage} fuzz_seconds=${4:?$usage} jobs=${5:?$usage}
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
logs=$(mktemp -d) || exit 1
trap 'rm -rf "$logs"' EXIT

# Runs a part in folder `dir` with its output shown and kept as $logs/NAME, and notes its
# exit status in $logs/NAME.status.
run_part() {
  local name=$1 dir=$2
  shift 2
  echo "== $name: $*"
  (cd "$dir" && "$@") 2>&1 | tee "$logs/$name"
  echo "${PIPESTATUS[0]}" >"$logs/$name.status"
}

run_part "$(basename "$build")" "$build" env PLOTRAX_NO_SKIP=1 ctest --output-on-failure -j "$jobs"
run_part "$(basename "$asan_build")" "$asan_build" env PLOTRAX_NO_SKIP=1 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp" UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j "$jobs"
run_part fuzzers "$root" fuzz/run "$fuzz_build" "$fuzz_seconds"

"$here/summary" "$logs" "$(basename "$build")" "$(basename "$asan_build")" fuzzers

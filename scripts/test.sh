#!/usr/bin/env bash
# Builds everything and runs every test: the optimised build and its tests, the Release build
# (built, not run), the unit tests and scenarios again under AddressSanitizer and
# UndefinedBehaviorSanitizer (with the random-touch soak of every scene), a minute of each fuzzer,
# the web build (its scenarios and soaks under Node.js, its page in Chromium), then the format
# check. Every part runs even when one before it failed (a build that fails stops it); the last
# line counts the tests, checks and runs of all parts: "test.sh: N passed, N failed".
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

results=$(mktemp)
failed_parts=0
finished=0
summary() {
  # A build that failed stopped the run: it counts as one failure of its own.
  ((finished)) || echo "build 0 1" >>"$results"
  awk '{p += $2; f += $3} END {printf "test.sh: %d passed, %d failed\n", p, f}' "$results"
  rm -f "$results"
}
trap summary EXIT

# part LABEL COUNTER COMMAND...: runs COMMAND, its output shown and kept, then counts what it
# passed and failed with COUNTER LOG STATUS (which prints "PASSED FAILED").
part() {
  local label=$1 counter=$2 log status=0
  shift 2
  log=$(mktemp)
  "$@" 2>&1 | tee "$log" || status=$?
  echo "$label $("$counter" "$log" "$status")" >>"$results"
  rm -f "$log"
  ((status == 0)) || failed_parts=$((failed_parts + 1))
}
# A run that says nothing countable but failed is one failure.
counted() {  # counted PASSED FAILED STATUS
  if [[ -z "$1" ]]; then (($3 == 0)) && echo "1 0" || echo "0 1"; else echo "$1 $2"; fi
}
ctest_count() {
  local line
  line=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$1" | tail -n 1)
  local failed total
  failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
  total=$(sed -E 's/.* tests failed out of ([0-9]+).*/\1/' <<<"$line")
  [[ -n "$line" ]] && counted $((total - failed)) "$failed" "$2" || counted "" "" "$2"
}
lines_count() {  # PASS_PATTERN FAIL_PATTERN LOG STATUS
  local p f
  p=$(grep -cE "$1" "$3" || true)
  f=$(grep -cE "$2" "$3" || true)
  ((p + f > 0)) && counted "$p" "$f" "$4" || counted "" "" "$4"
}
fuzz_count() { lines_count '^fuzz: [a-z]+ passed' '^fuzz: [a-z]+ FAILED' "$@"; }
node_count() { lines_count '^PASS ' '^FAIL ' "$@"; }
browser_count() { lines_count '^ok ' '^FAIL ' "$@"; }
whole_count() { counted "" "" "$2"; }

jobs=$(nproc)
cmake -G Ninja -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ninja -C build
part ctest ctest_count ctest --test-dir build --output-on-failure -j "$jobs"

# The conventional Release type, as a packager builds it: built, not run.
cmake -G Ninja -S . -B build-release -DCMAKE_BUILD_TYPE=Release
ninja -C build-release

cmake -G Ninja -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DATELIER_SANITIZE=ON -DATELIER_BENCH=OFF
ninja -C build-asan
part ctest-asan ctest_count env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

part fuzz fuzz_count bash scripts/fuzz.sh 60

bash scripts/web.sh --build
part web-node node_count bash tests/web/node_runs.sh build-web 3000
npm ci --prefix tests/web --no-audit --no-fund --loglevel=error
part web-browser browser_count node tests/web/browser_test.mjs build-web/site build-web/browser-test

part format whole_count bash scripts/check-format.sh

finished=1
((failed_parts == 0))

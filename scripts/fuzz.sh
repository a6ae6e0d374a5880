#!/usr/bin/env bash
# Builds the fuzzers with clang (AddressSanitizer and UBSan on) and runs each one, seeded with the
# committed corpus and the project's real files, for SECONDS seconds (default 60) or RUNS
# executions when given. Fails when any fuzzer finds a crash, a leak or a sanitizer report; the
# input that did it is left in build-fuzz/ and named in the output.
#   bash scripts/fuzz.sh [SECONDS] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
runs=${2:--1}
bash scripts/install-deps.sh
CC=clang CXX=clang++ cmake -G Ninja -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DATELIER_FUZZ=ON -DATELIER_TESTS=OFF -DATELIER_BENCH=OFF >/dev/null
ninja -C build-fuzz bridge_fuzz nodefile_fuzz particle_fuzz promotion_fuzz scenario_fuzz svg_fuzz

seed() {  # seed NAME FILES...: the committed corpus plus the real files, in a scratch copy
  local name=$1
  shift
  local dir=build-fuzz/corpus/$name
  mkdir -p "$dir"
  cp -n tests/fuzz/corpus/"$name"/* "$dir"/ 2>/dev/null || true
  for f in "$@"; do cp -n "$f" "$dir/$(echo "$f" | tr / _)" 2>/dev/null || true; done
  echo "$dir"
}
declare -A corpora
corpora[bridge]=$(seed bridge)
corpora[nodefile]=$(seed nodefile assets/scenes/*.csb tests/fixtures/view/*.csb)
corpora[particle]=$(seed particle assets/particles/*.plist assets/2nd/*.plist)
corpora[promotion]=$(seed promotion)
corpora[scenario]=$(seed scenario tests/scenarios/*.scn tests/cli/*.scn)
corpora[svg]=$(seed svg $(find assets -name '*.svg' | sort | head -n 200))

status=0
for name in bridge nodefile particle promotion scenario svg; do
  log=build-fuzz/$name.log
  echo "fuzz: $name"
  if ASAN_OPTIONS=detect_leaks=1 ./build-fuzz/tests/fuzz/${name}_fuzz -max_total_time="$seconds" \
    -runs="$runs" -max_len=65536 -print_final_stats=1 -artifact_prefix="build-fuzz/${name}-" \
    "${corpora[$name]}" >"$log" 2>&1; then
    grep -E "stat::number_of_executed_units|stat::new_units_added" "$log" || true
    echo "fuzz: $name passed"
  else
    status=1
    echo "fuzz: $name FAILED"
    # The report and the input's file name; the bridge's own parse-error lines are noise here.
    grep -v "^platform: " "$log" | tail -n 60
  fi
done
exit $status

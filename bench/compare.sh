#!/usr/bin/env bash
# Before against after, in one run on one machine. Builds REV (the tree as it was, with today's
# bench/ so that both are measured the same way) in build-compare/, and AFTER_REV likewise when
# given (else the current build is "after"), then, taking turns ROUNDS times (default 3):
#   1. pixels: every frame of the scenarios at three output sizes, both builds side by side;
#   2. the scene benchmarks: medians of engine ms per frame and of the engine / SDL ratio;
#   3. the seven level scenarios, drawing every frame and not: wall seconds, after / before;
#   4. instructions per frame of each level scenario under callgrind (repeatable counts).
#
#   bench/compare.sh REV [AFTER_REV]
#   SECTIONS="1 2 3" (the default; add 4 for callgrind), SCENES=REGEX (default ^Scene/),
#   BUILD=DIR (the current build, default build), JOBS=N.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
rev=${1:?usage: bench/compare.sh REV [AFTER_REV]}
rounds=${ROUNDS:-3}
sections=" ${SECTIONS:-1 2 3} "
base=$root/build-compare
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Only what the sections run is built: today's benchmarks include engine headers by their present
# place (engine/detail/ since the internals moved there), which an older tree may not have.
targets=(bench/frame_digest)
[[ $sections == *" 2 "* ]] && targets+=(bench/engine_bench)
[[ $sections == *" 3 "* || $sections == *" 4 "* ]] && targets+=(atelier)

build_rev() {  # build_rev REV NAME: prints the build folder
  local src=$base/src-$2 dir=$base/$2
  echo "== building $1 with the current bench/ in $dir" >&2
  rm -rf "$src"
  mkdir -p "$src"
  # Every file dated now (-m): the build folder may hold another revision's objects, newer
  # than this revision's own dates.
  git -C "$root" archive "$1" | tar -x -m -C "$src"
  rm -rf "$src/bench"
  cp -r "$root/bench" "$src/bench"
  # A failed build must stop the comparison: its old binaries would be measured as this one.
  cmake -G Ninja -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DATELIER_TESTS=OFF \
    >"$work/cmake.log" || { cat "$work/cmake.log" >&2; return 1; }
  ninja -C "$dir" -j"${JOBS:-6}" "${targets[@]}" >"$work/ninja.log" ||
    { tail -30 "$work/ninja.log" >&2; return 1; }
  echo "$dir"
}
before=$(build_rev "$rev" before) || exit 1
if [[ -n ${2:-} ]]; then
  after=$(build_rev "$2" after) || exit 1
else
  after=$(cd "${BUILD:-$root/build}" && pwd)
  ninja -C "$after" -j"${JOBS:-6}" "${targets[@]}" >"$work/ninja.log"
fi

dir_of() { [[ $1 == after ]] && echo "$after" || echo "$before"; }

scenarios=()
for scn in "$root"/tests/scenarios/*.scn; do
  grep -q '^#!' "$scn" || scenarios+=("$scn")  # runner flags are the binary's, not the digest's
done
levels=("$root"/tests/scenarios/level*.scn)

if [[ $sections == *" 1 "* ]]; then
echo
echo "== 1. pixels: after against before"
for size in 640x960 480x720 1080x1620; do
  pipe=$work/frames.$size
  mkfifo "$pipe"
  "$before/bench/frame_digest" --size "$size" --raw "$pipe" "${scenarios[@]}" >/dev/null &
  "$after/bench/frame_digest" --size "$size" --against "$pipe" "${scenarios[@]}" |
    sed -e "s|$root/||" -e "s|^|$size |"
  wait
done
fi

if [[ $sections == *" 2 "* ]]; then
echo
echo "== 2. scenes at their busiest ($rounds rounds)"
for r in $(seq "$rounds"); do
  for b in before after; do
    "$(dir_of $b)/bench/engine_bench" --benchmark_filter="${SCENES:-^Scene/}" 2>/dev/null |
      awk -v b=$b '$1 ~ /^(menu|hub|level[0-9])$/ && $2 ~ /x/ {print b, $1, $2, $3, $5, $6}' \
        >>"$work/scenes"
  done
done
python3 - "$work/scenes" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    build, scene, size, engine, ratio, budget = line.split()
    rows.setdefault((scene, size), {}).setdefault(build, []).append(
        (float(engine), float(ratio.rstrip('x')), float(budget.rstrip('%'))))
print(f"{'scene':8} {'output':10} {'before_ms':>9} {'after_ms':>9} {'after/before':>12}"
      f" {'ratio_before':>12} {'ratio_after':>11} {'budget_after':>12}")
for (scene, size), b in rows.items():
    med = lambda k, i: statistics.median(v[i] for v in b[k])
    print(f"{scene:8} {size:10} {med('before', 0):9.3f} {med('after', 0):9.3f}"
          f" {med('after', 0) / med('before', 0):11.2f}x {med('before', 1):11.2f}x"
          f" {med('after', 1):10.2f}x {med('after', 2):11.1f}%")
PY
fi

if [[ $sections == *" 3 "* ]]; then
echo
echo "== 3. play-through wall seconds ($rounds rounds, medians)"
for r in $(seq "$rounds"); do
  for mode in sparse every; do
    flags=()
    [[ $mode == every ]] && flags=(--draw-every-frame)
    for scn in "${levels[@]}"; do
      for b in before after; do
        t0=$(date +%s.%N)
        "$(dir_of $b)/atelier" --headless --scenario "$scn" "${flags[@]}" >/dev/null 2>&1
        t1=$(date +%s.%N)
        echo "$b $mode $(basename "$scn" .scn) $(awk "BEGIN{print $t1 - $t0}")" >>"$work/play"
      done
    done
  done
done
python3 - "$work/play" <<'PY'
import statistics, sys
rows = {}
for line in open(sys.argv[1]):
    build, mode, level, wall = line.split()
    rows.setdefault((level, mode), {}).setdefault(build, []).append(float(wall))
print(f"{'level':24} {'drawing':18} {'before_s':>9} {'after_s':>9} {'after/before':>12}")
totals = {}
for (level, mode), b in sorted(rows.items(), key=lambda kv: (kv[0][1], kv[0][0])):
    x, y = statistics.median(b['before']), statistics.median(b['after'])
    t = totals.setdefault(mode, [0, 0]); t[0] += x; t[1] += y
    label = 'every frame' if mode == 'every' else 'photographs only'
    print(f"{level:24} {label:18} {x:9.2f} {y:9.2f} {y / x:11.2f}x")
for mode, (x, y) in totals.items():
    label = 'every frame' if mode == 'every' else 'photographs only'
    print(f"{'all seven':24} {label:18} {x:9.2f} {y:9.2f} {y / x:11.2f}x")
PY
fi

if [[ $sections == *" 4 "* ]]; then
  echo
  echo "== 4. instructions per frame (callgrind)"
  for mode in sparse every; do
    flags=()
    [[ $mode == every ]] && flags=(--draw-every-frame)
    for scn in "${levels[@]}"; do
      for b in before after; do
        while (($(jobs -rp | wc -l) >= ${JOBS:-4})); do sleep 0.5; done
        valgrind --tool=callgrind --callgrind-out-file=/dev/null "$(dir_of $b)/atelier" --headless \
          --scenario "$scn" "${flags[@]}" >"$work/cg.$b.$mode.$(basename "$scn" .scn)" 2>&1 &
      done
    done
  done
  wait
  printf "%-24s %-18s %12s %12s %12s\n" level drawing before after after/before
  for mode in sparse every; do
    for scn in "${levels[@]}"; do
      name=$(basename "$scn" .scn)
      n=$(sed -nE 's/^headless: ([0-9]+) frames.*/\1/p' "$work/cg.after.$mode.$name")
      x=$(sed -nE 's/.*Collected : ([0-9]+).*/\1/p' "$work/cg.before.$mode.$name")
      y=$(sed -nE 's/.*Collected : ([0-9]+).*/\1/p' "$work/cg.after.$mode.$name")
      label="photographs only"
      [[ $mode == every ]] && label="every frame"
      printf "%-24s %-18s %11.2fM %11.2fM %11.2fx\n" "$name" "$label" \
        "$(awk "BEGIN{print $x / $n / 1e6}")" "$(awk "BEGIN{print $y / $n / 1e6}")" \
        "$(awk "BEGIN{print $y / $x}")"
    done
  done
fi

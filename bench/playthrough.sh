#!/usr/bin/env bash
# The seven level scenarios back to back in `atelier --headless`, once drawing only the frames a
# photograph waits for (the default) and once drawing every frame: per level the frames, the
# game time, the wall time, simulated seconds per wall-clock second and the peak resident
# memory, then the CPU instructions per simulated frame under callgrind (repeatable counts;
# whole process, start-up included).
#
#   bench/playthrough.sh [BUILD_DIR]     (default: build)
#   CALLGRIND=0 skips callgrind; JOBS=N runs that many callgrind runs at once (default 4);
#   ASSETS=DIR plays another content folder (an older revision's, say) with the same binary.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
bin=$build/atelier
scenarios=$here/../tests/scenarios
jobs=${JOBS:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
levels=("$scenarios"/level*.scn)

frames() { sed -nE 's/^headless: ([0-9]+) frames, ([0-9.]+) s of game time.*/\1 \2/p' "$1"; }

# Wall time and peak memory of one run, then its frame count and game time.
run() {  # run OUT_PREFIX FLAGS...
  local out=$1
  shift
  local t0 t1
  t0=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$out.rss" "$bin" --headless ${ASSETS:+--assets "$ASSETS"} "$@" \
    >"$out.log" 2>&1
  t1=$(date +%s.%N)
  awk "BEGIN{print $t1 - $t0}" >"$out.wall"
}

for mode in sparse every; do
  flags=()
  [[ $mode == every ]] && flags=(--draw-every-frame)
  for scn in "${levels[@]}"; do
    name=$(basename "$scn" .scn)
    run "$work/$name.$mode" --scenario "$scn" "${flags[@]}"
  done
done

if [[ ${CALLGRIND:-1} != 0 ]] && command -v valgrind >/dev/null; then
  for mode in sparse every; do
    flags=()
    [[ $mode == every ]] && flags=(--draw-every-frame)
    for scn in "${levels[@]}"; do
      name=$(basename "$scn" .scn)
      while (($(jobs -rp | wc -l) >= jobs)); do sleep 0.5; done
      valgrind --tool=callgrind --callgrind-out-file=/dev/null "$bin" --headless \
        --scenario "$scn" "${flags[@]}" >"$work/$name.$mode.cg" 2>&1 &
    done
  done
  wait
fi

instructions() {  # per frame, or "-" without a callgrind run
  local cg=$1 n=$2
  local total
  total=$(sed -nE 's/.*Collected : ([0-9]+).*/\1/p' "$cg" 2>/dev/null | head -1)
  [[ -z $total ]] && { echo "-"; return; }
  awk "BEGIN{printf \"%.2fM\", $total / $n / 1e6}"
}

printf "%-26s %7s %8s | %8s %9s %9s %8s | %8s %9s %9s %8s\n" "level" "frames" "game_s" \
  "wall_s" "sim_s/s" "Ir/frame" "rss_MiB" "wall_s" "sim_s/s" "Ir/frame" "rss_MiB"
printf "%-26s %7s %8s | %-38s | %-38s\n" "" "" "" "photographs only (default)" "every frame drawn"
sum_game=0
sum_sparse=0
sum_every=0
peak=0
for scn in "${levels[@]}"; do
  name=$(basename "$scn" .scn)
  read -r n game < <(frames "$work/$name.sparse.log")
  line=$(printf "%-26s %7d %8.1f" "$name" "$n" "$game")
  for mode in sparse every; do
    wall=$(cat "$work/$name.$mode.wall")
    rss=$(cat "$work/$name.$mode.rss")
    ((rss > peak)) && peak=$rss
    line+=$(printf " | %8.2f %9.1f %9s %8.1f" "$wall" "$(awk "BEGIN{print $game / $wall}")" \
      "$(instructions "$work/$name.$mode.cg" "$n")" "$(awk "BEGIN{print $rss / 1024}")")
  done
  echo "$line"
  sum_game=$(awk "BEGIN{print $sum_game + $game}")
  sum_sparse=$(awk "BEGIN{print $sum_sparse + $(cat "$work/$name.sparse.wall")}")
  sum_every=$(awk "BEGIN{print $sum_every + $(cat "$work/$name.every.wall")}")
done
printf "%-26s %7s %8.1f | %8.2f %9.1f %9s %8s | %8.2f %9.1f %9s %8s\n" "all seven" "" \
  "$sum_game" "$sum_sparse" "$(awk "BEGIN{print $sum_game / $sum_sparse}")" "" "" \
  "$sum_every" "$(awk "BEGIN{print $sum_game / $sum_every}")" "" ""
echo "peak resident memory over the play-through: $(awk "BEGIN{printf \"%.1f\", $peak / 1024}") MiB"

#!/usr/bin/env bash
# The web build against the native one, on this machine in one run (medians of RUNS runs):
#  - start-up: page load (native: process start) to the first frame and to the main menu's first
#    frame, less the game time the screens before the menu wait on purpose;
#  - level 1's first ten seconds: its mean and busiest frame, Chromium's page against the native
#    window (a virtual X server) at the same 720 x 1280 pixels;
#  - the WebAssembly code itself: level 1's scenario in the headless host, Node.js against native.
#
#   bench/web_bench.sh [BUILD_DIR [WEB_BUILD_DIR]]     (defaults: build, build-web; RUNS=3)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$here/..
build=${1:-$root/build}
web=${2:-$root/build-web}
runs=${RUNS:-3}
work=$(mktemp -d)
xvfb=
trap '[[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }

for n in $(seq 90 130); do
  [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] || break
done
Xvfb ":$n" -screen 0 800x1400x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
sleep 1

for i in $(seq "$runs"); do
  DISPLAY=":$n" "$build/atelier" --size 720x1280 --frame-times --scenario "$here/web_level.scn" \
    >"$work/native.log" 2>&1 || true
  first=$(grep -F "first frame presented" "$work/native.log" | sed -E 's/.* ([0-9.]+) ms after start.*/\1/')
  menu=$(grep -F "first frame of the main menu" "$work/native.log" |
    sed -E 's/.* ([0-9.]+) ms after start, at ([0-9.]+) s.*/\1 \2/' | awk '{print $1 - $2 * 1000}')
  level=$(grep -F "frame times of GamePlaySceneRoomCleaning" "$work/native.log" |
    sed -E 's/.*mean ([0-9.]+) ms, busiest ([0-9.]+) ms.*/\1 \2/')
  echo "$first $menu $level" >>"$work/native"
  node "$here/web_bench.mjs" "$web/site" | tail -n 1 |
    python3 -c 'import json,sys; d=json.load(sys.stdin); print(d["firstFrameMs"], d["menuMs"], d["levelMeanMs"], d["levelBusiestMs"])' >>"$work/web"
  start=$(date +%s%N)
  "$build/atelier" --headless --draw-every-frame --scenario "$root/tests/scenarios/level1_room_cleaning.scn" >/dev/null 2>&1
  mid=$(date +%s%N)
  node "$web/atelier-node.js" --headless --draw-every-frame --scenario "$root/tests/scenarios/level1_room_cleaning.scn" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$(((mid - start) / 1000000)) $(((end - mid) / 1000000))" >>"$work/headless"
done

col() { awk -v c="$2" '{print $c}' "$1" | median; }
printf '%-44s %10s %10s %8s\n' "median of $runs runs" native web ratio
row() { printf '%-44s %10s %10s %8s\n' "$1" "$2" "$3" "$(ratio "$3" "$2")"; }
row "first frame after start (ms)" "$(col "$work/native" 1)" "$(col "$work/web" 1)"
row "main menu's first frame, waits aside (ms)" "$(col "$work/native" 2)" "$(col "$work/web" 2)"
row "level 1, mean frame (ms)" "$(col "$work/native" 3)" "$(col "$work/web" 3)"
row "level 1, busiest frame (ms)" "$(col "$work/native" 4)" "$(col "$work/web" 4)"
row "level 1 scenario, headless, drawn (ms)" "$(col "$work/headless" 1)" "$(col "$work/headless" 2)"

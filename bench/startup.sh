#!/usr/bin/env bash
# Start-up as the player meets it: from process start to the first frame shown, and to the
# main menu's first frame, in the window host under a virtual X server and in the headless host,
# each against SDL alone showing one frame the same way (sdl_first_frame). The window waits out
# the game time the screens before the menu spend on purpose (the gate and the splash): that
# is taken out of its menu figure. The headless host runs its frames back to back and waits for
# nothing, so its menu figure is all work. Medians of RUNS runs.
#
#   bench/startup.sh [BUILD_DIR]        (default: build; RUNS=7)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/xvfb.sh"
build=${1:-$here/../build}
bin=$build/atelier
raw=$build/bench/sdl_first_frame
runs=${RUNS:-7}
work=$(mktemp -d)
xvfb=
trap '[[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
# The number before " ms after start" on the line containing $1.
ms() { grep -F "$1" | head -1 | sed -E 's/.* ([0-9.]+) ms after start.*/\1/'; }
# The game time on the main menu's line, in ms.
waited() { grep -F "first frame of the main menu" | head -1 | sed -E 's/.*at ([0-9.]+) s of game time.*/\1/' | awk '{print $1 * 1000}'; }

echo "wait 4.5" >"$work/menu.scn"

# One run of one host: "first_ms menu_ms waited_ms".
measure() {  # measure FIRST_TEXT -- command...
  local first=$1
  shift 2
  "$@" >"$work/run.log" 2>&1 || true
  echo "$(ms "$first" <"$work/run.log") $(ms "first frame of the main menu" <"$work/run.log") $(waited <"$work/run.log")"
}

report() {  # report LABEL FILE RAW_FILE PACED (1: the host waits out game time)
  local f m w r
  f=$(awk '{print $1}' "$2" | median)
  m=$(awk -v paced="$4" '{print paced ? $2 - $3 : $2}' "$2" | median)
  w=$(awk '{print $3}' "$2" | median)
  r=$(median <"$3")
  printf "%-22s %10.1f %10.1f %8.2fx %10.0f %12.1f %8.2fx\n" "$1" "$f" "$r" \
    "$(awk "BEGIN{print $f / $r}")" "$w" "$m" "$(awk "BEGIN{print $m / $r}")"
}

window=
if command -v Xvfb >/dev/null; then
  start_xvfb "$work/xvfb.log"
  window=yes
fi

# The hosts and their baselines take turns, so that a busy moment of the machine falls on all.
for i in $(seq "$runs"); do
  measure "first frame run" -- "$bin" --headless --scenario "$work/menu.scn" --data "$work/h$i" >>"$work/headless"
  "$raw" headless | ms "first frame drawn" >>"$work/raw_headless"
  measure "first frame drawn" -- "$bin" --headless --draw-every-frame --scenario "$work/menu.scn" \
    --data "$work/d$i" >>"$work/drawn"
  if [[ -n $window ]]; then
    measure "first frame presented" -- env DISPLAY="$display" SDL_VIDEODRIVER=x11 \
      SDL_AUDIODRIVER=dummy "$bin" --scenario "$work/menu.scn" --data "$work/w$i" >>"$work/window"
    env DISPLAY="$display" SDL_VIDEODRIVER=x11 "$raw" window | ms "first frame presented" \
      >>"$work/raw_window"
  fi
done

printf "%-22s %10s %10s %9s %10s %12s %9s\n" "host" "first_ms" "sdl_ms" "ratio" "game_ms" "menu_ms" "ratio"
[[ -n $window ]] && report "window (Xvfb)" "$work/window" "$work/raw_window" 1
report "headless" "$work/headless" "$work/raw_headless" 0
report "headless, every frame" "$work/drawn" "$work/raw_headless" 0
[[ -z $window ]] && echo "(no Xvfb: the window host was not measured)"
echo "medians of $runs runs. first_ms: process start to the first frame; sdl_ms: SDL alone, the"
echo "same way; game_ms: the game time at the main menu's first frame; menu_ms: process start to"
echo "that frame, less game_ms for the window, which waits it out; ratios against sdl_ms."

#!/usr/bin/env bash
# The idle main menu in the window under a virtual X server: the CPU the process spends over
# SECONDS (default 20) of the menu, once its entry is over, with SDL's software renderer and with
# its OpenGL one (Mesa's, in software where there is no graphics card), against the CPU the
# headless host spends drawing the very same frames (the same size and banner, drawing every
# frame) in the same run. The ratio is what showing a frame in a window costs on top of making
# it: 1.0 would be nothing at all.
#
#   bench/idle_window.sh [BUILD_DIR]        (default: build; SECONDS=20, SIZE=480x720)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../scripts/xvfb.sh"
build=${1:-$here/../build}
bin=$build/atelier
span=${SECONDS_IDLE:-${SPAN:-20}}
size=${SIZE:-480x720}
height=${size#*x}
banner=$((height / 10 > 50 ? height / 10 : 50))  # what the window stands in for a phone's with
settle=6  # the gate, the splash and the menu's entry
work=$(mktemp -d)
xvfb=
trap '[[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
start_xvfb "$work/xvfb.log"
tick=$(getconf CLK_TCK)

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# CPU milliseconds of a window run's SPAN seconds after it settled.
window_ms() {  # window_ms DRIVER
  mkdir -p "$work/data-$1"
  DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_RENDER_DRIVER=$1 SDL_AUDIODRIVER=dummy \
    "$bin" --size "$size" --banner-height "$banner" --data "$work/data-$1" >"$work/$1.log" 2>&1 &
  local pid=$! a b
  sleep "$settle"
  a=$(cpu_ticks "$pid")
  sleep "$span"
  b=$(cpu_ticks "$pid")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo $(((b - a) * 1000 / tick))
}

# CPU milliseconds the headless host spends on the same span of frames: a run to the end of the
# span less a run to its start.
headless_ms() {
  local t
  for t in "$settle" "$((settle + span))"; do
    echo "wait $t" >"$work/wait.scn"
    rm -rf "$work/data-headless"
    /usr/bin/time -f "%U %S" -o "$work/time" "$bin" --headless --draw-every-frame --size "$size" \
      --banner-height "$banner" --data "$work/data-headless" --scenario "$work/wait.scn" \
      >/dev/null 2>&1
    awk '{printf "%d\n", ($1 + $2) * 1000}' "$work/time"
  done | paste -sd' ' | awk '{print $2 - $1}'
}

frames=$((span * 30))
headless=$(headless_ms)
printf 'idle main menu, %s, banner %d px, %d s (%d frames)\n' "$size" "$banner" "$span" "$frames"
printf '  headless, drawing every frame: %.2f ms a frame\n' "$(echo "$headless / $frames" | bc -l)"
for driver in software opengl; do
  ms=$(window_ms "$driver")
  printf '  window, %-8s: %5.1f %% of a core, %.2f ms a frame, %.2fx the headless frame\n' \
    "$driver" "$(echo "$ms / ($span * 10)" | bc -l)" "$(echo "$ms / $frames" | bc -l)" \
    "$(echo "$ms / ($headless + 0.001)" | bc -l)"
done

#!/usr/bin/env bash
# The game in a real window under a virtual X server: it starts, shows its first frame (a
# screenshot of the screen is not blank), quits cleanly when its window is closed, and without
# any display says so in one line. Also reports the time to the first presented frame.
set -u
bin=$1
closer=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/xvfb.sh"
view="$here/../fixtures/view/board.csb"
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
total=0
pass() { total=$((total + 1)); echo "ok   $1"; }
fail() { total=$((total + 1)); failures=$((failures + 1)); echo "FAIL $1"; }

# No display at all: one line that points at the headless mode, and exit 1, whether X11 is asked
# for or SDL is left to choose (it would fall back to drawing into memory, a window nobody sees);
# a scenario in the window is no different. SDL's offscreen driver asked for by name still runs.
echo "wait 30" >"$work/wait.scn"
no_display() {  # no_display NAME ENV... -- ARGS...
  local name=$1 envs=()
  shift
  while [[ $1 != -- ]]; do envs+=("$1"); shift; done
  shift
  local out rc
  out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${envs[@]}" SDL_AUDIODRIVER=dummy \
    timeout 20 "$bin" --data "$work/nodisplay" "$@" 2>&1)
  rc=$?
  if [[ $rc -eq 1 && "$out" == *"no display"* && "$out" == *"--headless"* ]]; then
    pass "no display: $name"
  else
    fail "no display: $name (exit $rc): $(tail -n 3 <<<"$out")"
  fi
}
no_display "X11 asked for" SDL_VIDEODRIVER=x11 -- --view "$view"
no_display "SDL left to choose" -- --view "$view"
no_display "the game" --
no_display "a scenario" -- --scenario "$work/wait.scn"
out=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
  timeout 3 "$bin" --data "$work/offscreen" --view "$view" 2>&1)
rc=$?
[[ $rc -eq 124 && "$out" != *"no display"* ]] && pass "offscreen asked for by name runs" ||
  fail "offscreen asked for by name runs (exit $rc): $(tail -n 3 <<<"$out")"

# A display of our own.
start_xvfb "$work/xvfb.log"
export DISPLAY=$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy

cat >"$work/long.scn" <<'SCN'
wait 30
SCN
"$bin" --view "$view" --play come --size 640x960 --scenario "$work/long.scn" \
  --data "$work/data" >"$work/run.log" 2>&1 &
game=$!
sleep 2.5
import -window root "$work/shot.png" 2>/dev/null
colours=$(identify -format "%k" "$work/shot.png" 2>/dev/null || echo 0)
if [[ "$colours" -gt 3 ]]; then
  pass "first frame on screen ($colours colours)"
else
  fail "first frame on screen: screenshot has $colours colours"
fi
started=$(date +%s.%N)
"$closer" Atelier || fail "close request"
for _ in $(seq 50); do
  kill -0 "$game" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$game" 2>/dev/null; then
  kill "$game"
  fail "quits on close: still running 5 s after the close"
else
  wait "$game"
  rc=$?
  took=$(awk "BEGIN{printf \"%.2f\", $(date +%s.%N) - $started}")
  [[ $rc -eq 0 ]] && pass "quits cleanly on close (exit 0 after ${took} s)" \
                  || fail "quits cleanly on close: exit $rc"
fi
grep -h "first frame presented" "$work/run.log" || true

echo "$((total - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]

#!/usr/bin/env bash
# The game's frames while the platform side holds the settings store's write lock: another
# connection (Python's sqlite3) runs BEGIN EXCLUSIVE and an UPDATE, holds the lock HOLD seconds
# from before the start, then commits, while the headless host plays level 1 from the menu
# (tests/scenarios/level1_room_cleaning.scn) on a store a short run left. For each build and hold
# (none, 3 s, 30 s) it prints the longest frame (--frame-times), when the first frame ran (the
# launch writes its settings before it), the run's wall time, its frames and exit code, and the
# store's log lines (writes dropped or given up).
#
#   bench/store_lock.sh [BUILD_DIR ...]        (default: build; HOLDS="0 3 30")
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$here/..
builds=("$@")
[[ ${#builds[@]} -eq 0 ]] && builds=("$root/build")
holds=${HOLDS:-0 3 30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/peer.py" <<'EOF'
import os, sqlite3, subprocess, sys, threading, time
folder, hold, cmd = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
peer = None
if hold > 0:
    peer = sqlite3.connect(os.path.join(folder, "settings.sqlite"), isolation_level=None,
                           check_same_thread=False)
    peer.execute("BEGIN EXCLUSIVE")
    peer.execute("UPDATE settings SET value = value")
game = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
if peer:
    def let_go():
        time.sleep(hold)
        peer.execute("COMMIT")
    threading.Thread(target=let_go).start()
out, err = game.communicate()
sys.stdout.write(out.decode())
sys.stderr.write(err.decode())
sys.exit(game.returncode)
EOF

printf '%-34s %5s %10s %12s %10s %7s %3s  %s\n' build hold longest "first frame" wall frames rc \
  "store lines"
for build in "${builds[@]}"; do
  for hold in $holds; do
    data=$work/data
    rm -rf "$data"
    mkdir -p "$data"
    "$build/atelier" --headless --scenario "$root/tests/store/sound_toggles.scn" --data "$data" \
      >/dev/null 2>&1
    rc=0
    (cd "$root" && python3 "$work/peer.py" "$data" "$hold" "$build/atelier" --headless \
      --scenario tests/scenarios/level1_room_cleaning.scn --data "$data" --frame-times) \
      >"$work/out" 2>"$work/err" || rc=$?
    longest=$(sed -n 's/^frames: [0-9]*, longest \([0-9.]*\) ms.*/\1/p' "$work/out")
    first=$(sed -n 's/^headless: first frame run \([0-9.]*\) ms after start/\1/p' "$work/err")
    wall=$(sed -n 's/^headless: .* of game time, \([0-9.]*\) ms after start/\1/p' "$work/err")
    frames=$(sed -n 's/^frames: \([0-9]*\),.*/\1/p' "$work/out")
    lines=$(grep -c '^settings:' "$work/err" || true)
    gist=$(grep '^settings:' "$work/err" | sed 's| to [^ ]*settings.sqlite||' | cut -c11-80 |
      paste -sd';' || true)
    printf '%-34s %4ss %7s ms %9s ms %7s ms %7s %3s  %s %s\n' "$build" "$hold" "${longest:--}" \
      "${first:--}" "${wall:--}" "${frames:--}" "$rc" "$lines" "$gist"
  done
done

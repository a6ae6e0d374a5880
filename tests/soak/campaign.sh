#!/usr/bin/env bash
# The long soak, run by hand: every screen's soak with SEEDS seeds of GESTURES gestures each,
# JOBS at a time, each through soak.sh (which fails on a sanitizer or leak report and keeps what
# a failing run played). Logs go to OUT/<screen>.<seed>.log, one "<screen> <seed> rc=N" line a
# run to OUT/done, and a table of each screen's totals is printed at the end.
#
#   tests/soak/campaign.sh ATELIER OUT [GESTURES [SEEDS [JOBS]]]
#
# 500,000 gestures a screen, as five seeds of 100,000, on a sanitizer build optimised for speed:
#   cmake -G Ninja -S . -B build-asan-rel -DCMAKE_BUILD_TYPE=RelWithDebInfo -DATELIER_SANITIZE=ON \
#     -DATELIER_BENCH=OFF -DATELIER_TESTS=OFF && ninja -C build-asan-rel atelier
#   tests/soak/campaign.sh build-asan-rel/atelier /tmp/campaign 100000 5 12
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
atelier=$(realpath "${1:?usage: campaign.sh ATELIER OUT [GESTURES [SEEDS [JOBS]]]}")
out=${2:?usage: campaign.sh ATELIER OUT [GESTURES [SEEDS [JOBS]]]}
gestures=${3:-100000}
seeds=${4:-5}
jobs=${5:-$(nproc)}
mkdir -p "$out"
: >"$out/done"
export SOAK_TIMEOUT=${SOAK_TIMEOUT:-14400} here atelier out gestures
for scn in "$here"/*.scn; do
  for ((seed = 1; seed <= seeds; ++seed)); do echo "$(basename "$scn" .scn) $seed"; done
done | xargs -P "$jobs" -n 2 sh -c \
  'bash "$here/soak.sh" "$atelier" "$here/$0.scn" "$gestures" "$1" >"$out/$0.$1.log" 2>&1
   echo "$0 $1 rc=$?" >>"$out/done"'

# Per screen: runs passed, gestures on the screen soaked, frames, the longest frames.
for scn in "$here"/*.scn; do
  name=$(basename "$scn" .scn)
  passed=$(grep -c "^$name [0-9]* rc=0$" "$out/done")
  cat "$out/$name".*.log | awk -v name="$name" -v passed="$passed" -v seeds="$seeds" '
    /^soak: screen / { f += $6; if ($4 > 0) g += $4
                       sub(",", "", $9); if ($9 + 0 > wall) wall = $9 + 0
                       if ($NF == "ms" && $(NF-1) + 0 > cpu) cpu = $(NF-1) + 0 }
    END { printf "%s: %d of %d runs passed, %d gestures, %d frames, longest %.1f ms (own CPU %.1f ms)\n",
                 name, passed, seeds, g, f, wall, cpu }'
done
! grep -v "rc=0$" "$out/done"

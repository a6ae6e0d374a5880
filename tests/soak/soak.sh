#!/usr/bin/env bash
# Plays one monkey soak: soak.sh ATELIER SCENARIO [GESTURES [SEED]]
#
# Runs SCENARIO (a tests/soak/*.scn file) headless with the monkey's gesture count set to
# GESTURES (default: as the file says) and the seed SEED (default 1), then checks that the run
# passed with no sanitizer or leak report and prints its figures. When it fails, the scenario the
# run recorded as it went (every command it played, by points) is kept, played once more to see
# that it fails the same way, and its path is printed with the line that replays it.
set -uo pipefail
atelier=${1:?usage: soak.sh ATELIER SCENARIO [GESTURES [SEED]]}
scenario=${2:?usage: soak.sh ATELIER SCENARIO [GESTURES [SEED]]}
gestures=${3:-}
seed=${4:-1}
# A run that takes this long is stuck: the figures say how long a healthy one takes.
limit=${SOAK_TIMEOUT:-1500}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

name=$(basename "$scenario" .scn)
work=$(mktemp -d "${TMPDIR:-/tmp}/soak-$name-XXXXXX")
script="$work/$name.scn"
replay="$work/replay.scn"
if [[ -n "$gestures" ]]; then
  sed -E "s/^monkey [0-9]+/monkey $gestures/" "$scenario" >"$script"
else
  cp "$scenario" "$script"
fi

# The problems a run can have besides its exit status.
reports() {
  grep -E 'ERROR: (Address|Leak)Sanitizer|runtime error:|SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer' "$1"
}

play() {  # play SCENARIO OUT ERR [flags...]
  local scn=$1 out=$2 err=$3
  shift 3
  timeout "$limit" "$atelier" --headless --seed "$seed" --scenario "$scn" "$@" >"$out" 2>"$err"
}

start=$(date +%s)
play "$script" "$work/out" "$work/err" --monkey-log "$replay"
status=$?
seconds=$(($(date +%s) - start))

grep '^soak:' "$work/out"
if ((status == 0)) && ! reports "$work/err" >/dev/null; then
  echo "soak $name: passed in ${seconds} s (seed $seed)"
  rm -rf "$work"
  exit 0
fi

((status == 124)) && echo "soak $name: no end after ${limit} s: a hang?"
echo "soak $name: FAILED with exit status $status after ${seconds} s (seed $seed); the end of its output:"
tail -n 40 "$work/err"
# Said before the replay, which takes as long as the run did and may be cut short.
echo "soak $name: what it played is kept in $replay"
echo "  replay: $atelier --headless --seed $seed --scenario $replay"
play "$replay" "$work/replay.out" "$work/replay.err"
again=$?
if ((again != 0)) || reports "$work/replay.err" >/dev/null; then
  echo "soak $name: the replay fails again (exit status $again)"
else
  echo "soak $name: the replay does NOT fail again"
fi
exit 1

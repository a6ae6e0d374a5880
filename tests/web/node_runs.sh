#!/usr/bin/env bash
# Plays the scenarios and monkey soaks against the WebAssembly build, under Node.js:
#
#   node_runs.sh BUILD_WEB [GESTURES]
#
# BUILD_WEB/atelier-node.js is the headless host compiled to WebAssembly, reading the real file
# system. Every tests/scenarios/*.scn is played with its "#!" flags, as CTest plays it against
# the native binary; each case of the misbehaving promotion server (tests/net) runs with the
# requests on Node's fetch; then each tests/soak/*.scn monkey soak runs with GESTURES gestures
# (default 1500) through tests/soak/soak.sh. Prints one line per run and a summary of the soaks'
# gestures; exits 1 if any run failed.
set -uo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath "${1:?usage: node_runs.sh BUILD_WEB [GESTURES]}")
gestures=${2:-1500}
[[ -f "$build/atelier-node.js" ]] || { echo "node_runs: no $build/atelier-node.js" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/atelier-node-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The soak driver and the scenarios call a program: this one starts the WebAssembly host.
cat >"$work/atelier" <<WRAP
#!/bin/sh
exec node --stack-size=4000 "$build/atelier-node.js" "\$@"
WRAP
chmod +x "$work/atelier"
export ATELIER_NODE="$work/atelier"

play_scenario() {  # play_scenario FILE: one line, PASS or FAIL with the end of its output
  local scn=$1 name extra=()
  name=$(basename "$scn" .scn)
  while IFS= read -r line; do
    read -r -a words <<<"${line#\#!}"
    extra+=("${words[@]}")
  done < <(grep '^#!' "$scn")
  local out
  if out=$(timeout 900 "$ATELIER_NODE" --headless --scenario "$scn" "${extra[@]}" 2>&1); then
    echo "PASS scenario $name"
  else
    echo "FAIL scenario $name (exit $?)"
    echo "$out" | tail -n 15 | sed 's/^/    /'
  fi
}
export -f play_scenario

play_soak() {  # play_soak FILE GESTURES
  local out
  out=$(SOAK_TIMEOUT=1500 bash tests/soak/soak.sh "$ATELIER_NODE" "$1" "$2" 1 2>&1)
  local status=$?
  local name
  name=$(basename "$1" .scn)
  if ((status == 0)); then
    echo "PASS soak $name"
    echo "$out" | grep '^soak:' | sed 's/^/    /'
  else
    echo "FAIL soak $name"
    echo "$out" | tail -n 20 | sed 's/^/    /'
  fi
}
export -f play_soak

play_net() {  # play_net CASE
  local out
  if out=$(python3 tests/net/promotion_faults.py "$ATELIER_NODE" "$1" --fetch 2>&1); then
    echo "PASS net $1"
  else
    echo "FAIL net $1"
    echo "$out" | tail -n 15 | sed 's/^/    /'
  fi
}
export -f play_net

jobs=$(nproc)
{
  printf '%s\n' tests/scenarios/*.scn | xargs -P "$jobs" -I{} bash -c 'play_scenario "$1"' _ {}
  # Most of a case's time is the server's waiting, so two run on each core; more starve each
  # other's Node start-up past the requests' 10 s limit (24 at once on two cores failed them all).
  python3 tests/net/promotion_faults.py --list | tr ';' '\n' |
    xargs -P $((jobs * 2)) -I{} bash -c 'play_net "$1"' _ {}
  printf '%s\n' tests/soak/*.scn | xargs -P "$jobs" -I{} bash -c 'play_soak "$1" "$2"' _ {} "$gestures"
} | tee "$work/results"

passed=$(grep -c '^PASS' "$work/results")
failed=$(grep -c '^FAIL' "$work/results")
gestures_played=$(grep -oE 'soak: screen [^:]+: [0-9]+ gestures' "$work/results" |
  awk '{s += $(NF - 1)} END {print s + 0}')
echo "node runs: $passed passed, $failed failed; the soaks played $gestures_played gestures"
((failed == 0))

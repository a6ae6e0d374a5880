#!/usr/bin/env bash
# What hostile input costs the headless game: peak memory (kB), wall time and the longest log
# line, each as a ratio to the same scenario with ordinary input, in one run.
#
#   bench/hostile_input.sh [BUILD]   (default build/)
#
# Cases: a 50 MB publisher name and a 10 MB promotion server written into the store by another
# process, then the menu and a tap on more games; platform messages of 3 MB (an object of
# 200,000 keys), 8 MB (one string) and a 500,000-element array, sent on the menu. A scenario
# reader that refuses a line that long says so (exit 2) instead of a figure.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
bin=$(cd "${1:-$root/build}" && pwd)/atelier
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME SCENARIO DATA: one line of figures
base_kb=0 base_s=0 base_line=0
run() {
  local name=$1 scn=$2 data=$3 start end rc kb line
  start=$(date +%s.%N)
  /usr/bin/time -f %M -o "$work/time" "$bin" --headless --scenario "$scn" --data "$data" \
    >"$work/out" 2>&1
  rc=$?
  end=$(date +%s.%N)
  kb=$(tail -n 1 "$work/time")
  line=$(awk '{ if (length($0) > m) m = length($0) } END { print m + 0 }' "$work/out")
  local s
  s=$(awk "BEGIN { printf \"%.2f\", $end - $start }")
  if [[ $name == ordinary ]]; then base_kb=$kb base_s=$s base_line=$line; fi
  if ((rc == 2)); then
    printf '%-26s refused by the scenario reader: %s\n' "$name" "$(grep -m1 -i scn "$work/out")"
    return
  fi
  printf '%-26s exit %d  peak %7d kB (%5.2fx)  %6.2f s (%5.2fx)  longest log line %9d bytes\n' \
    "$name" "$rc" "$kb" "$(awk "BEGIN{print $kb / $base_kb}")" "$s" \
    "$(awk "BEGIN{print $s / ($base_s > 0 ? $base_s : 1)}")" "$line"
}

menu() {  # menu FILE [LINE...]: the menu, then the lines, a tap on more games and a second
  local file=$1
  shift
  {
    echo "set parentalGate bool false"
    echo "wait 4"
    printf '%s\n' "$@"
    echo "wait 1"
    echo "tap moregames"
    echo "wait 1"
  } >"$file"
}

stored() {  # stored DATA KEY BYTES: the value written by another process, as the platform side would
  mkdir -p "$1"
  python3 - "$1/settings.sqlite" "$2" "$3" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("PRAGMA journal_mode = WAL")
db.execute("CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)")
db.execute("INSERT OR REPLACE INTO settings VALUES(?, 'string', ?)", (sys.argv[2], "o" * int(sys.argv[3])))
db.commit()
PY
}

menu "$work/ordinary.scn"
run ordinary "$work/ordinary.scn" "$work/d0"

stored "$work/d1" publisherName $((50 << 20))
run "publisherName 50 MB" "$work/ordinary.scn" "$work/d1"
stored "$work/d2" promotionServer $((10 << 20))
stored "$work/d2" rulesMetaResponce 6
run "promotionServer 10 MB" "$work/ordinary.scn" "$work/d2"

keys=$(python3 -c 'import json; print(json.dumps({"calling_method_name": "returnFromBanner", "calling_method_params": {"k%d" % i: i for i in range(200000)}}))')
menu "$work/keys.scn" "platform $keys"
run "message 200,000 keys" "$work/keys.scn" "$work/d3"
string=$(python3 -c 'print("{\"calling_method_name\":\"returnFromBanner\",\"calling_method_params\":{\"bundleid\":\"" + "7" * (8 << 20) + "\"}}")')
menu "$work/string.scn" "platform $string"
run "message 8 MB string" "$work/string.scn" "$work/d4"
array=$(python3 -c 'print("[" + ",".join(["0"] * 500000) + "]")')
menu "$work/array.scn" "platform $array"
run "message 500,000 elements" "$work/array.scn" "$work/d5"

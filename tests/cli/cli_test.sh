#!/usr/bin/env bash
# The atelier binary's exit codes and messages: a failed expectation, a scenario error and bad
# flags, as a script or a CI job sees them.
set -u
bin=$1
here=$(cd "$(dirname "$0")" && pwd)
view="$here/../fixtures/view/board.csb"
failures=0
total=0

check() {  # check NAME WANT_CODE WANT_TEXT -- command...
  local name=$1 code=$2 text=$3
  shift 4
  local out rc
  total=$((total + 1))
  out=$("$@" 2>&1)
  rc=$?
  if [[ $rc -ne $code ]] || ! grep -qF -- "$text" <<<"$out"; then
    echo "FAIL $name: exit $rc (want $code), output:"
    echo "$out" | head -5
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
}

check "failed expectation" 1 "fails.scn:4: expected sent neverSent, got none" -- \
  "$bin" --headless --scenario "$here/fails.scn" --view "$view"
check "point outside the design area" 2 "syntax.scn:3:" -- \
  "$bin" --headless --scenario "$here/syntax.scn" --view "$view"
check "missing scenario file" 2 "cannot read" -- \
  "$bin" --headless --scenario "$here/none.scn" --view "$view"
check "unknown flag" 2 "usage: atelier" -- "$bin" --headless --frobnicate 3
check "bad size" 2 "bad value for --size" -- "$bin" --headless --scenario x --size 0x10
check "headless without a scenario" 2 "--headless needs --scenario" -- "$bin" --headless
check "unbuildable view" 2 "cannot show" -- \
  "$bin" --headless --scenario "$here/fails.scn" --view "$here/fails.scn"

# Hostile input, flag by flag and byte by byte: each row is a name, the exit code and a text the
# output must hold, then the arguments.
row() {
  local name=$1 code=$2 text=$3
  shift 3
  check "$name" "$code" "$text" -- "$bin" "$@"
}
work=$(mktemp -d)
printf '\xef\xbb\xbfwait 0.1\n' >"$work/bom.scn"
printf 'wait 0.1\n\xef\xbb\xbfwait 0.1\n' >"$work/midbom.scn"
printf 'wait 1\0\n' >"$work/nul.scn"
word=$(printf 'w%.0s' {1..4096})
echo "route $word" >"$work/word.scn"
echo "route ${word}w" >"$work/longword.scn"
# The run fails at its first line, after the whole file has been read: the wait parsed.
printf 'expect scene Nope\nwait 3600\n' >"$work/wait3600.scn"
echo "wait 3600.001" >"$work/waitover.scn"
echo "wait 1e38" >"$work/1e38.scn"
echo "wait nan" >"$work/nan.scn"
truncate -s 17M "$work/sparse.scn"
printf 'set noted bool true\nwait 0.1\n' >"$work/writes.scn"
echo "shot a.png" >"$work/shot.scn"
long=$(printf 'x%.0s' {1..100})
want_size="want WxH, each an integer 1..8192"

row "--help" 0 "usage: atelier" --help
row "-h" 0 "usage: atelier" -h
check "--help on stdout" 0 "--banner-height: 0..8192" -- sh -c '"$0" --help 2>/dev/null' "$bin"
check "--help lists the scenario verbs" 0 "  monkey N [PATH]" -- sh -c '"$0" --help 2>/dev/null' "$bin"
row "--help=value" 2 "--help takes no value, got '1'" --help=1
row "--headless=value" 2 "--headless takes no value, got 'yes'" --headless=yes
row "--flag=value" 0 "" --headless --scenario="$work/bom.scn" --view="$view" --seed=3
row "value missing at the end" 2 "--scenario needs a value" --headless --scenario
row "empty =value" 2 "--scenario needs a value" --headless --scenario= --view "$view"
row "unknown flag alone" 2 "unknown flag '--frobnicate'" --frobnicate
row "unknown flag=value" 2 "unknown flag '--frobnicate'" --frobnicate=3
row "size out of range" 2 "bad value for --size: '9000x10', $want_size" --size 9000x10
row "size=value out of range" 2 "bad value for --size: '0x10', $want_size" --size=0x10
row "banner height out of range" 2 "--banner-height: '8193', want an integer 0..8192" \
  --banner-height 8193
row "seed not a number" 2 "--seed: '-1', want an integer 0..18446744073709551615" --seed -1
row "bad value shown escaped" 2 "--size: '1x\\x01\\xef\\xbb\\xbf'" --size $'1x\x01\xef\xbb\xbf'
row "bad value cut short" 2 "--size: '$(printf 'x%.0s' {1..40})...'" --size "$long"
row "scenario from /dev/zero" 2 "/dev/zero: larger than a scenario may be, 16 MiB" \
  --headless --scenario /dev/zero
row "sparse 17 MiB scenario" 2 "sparse.scn: larger than a scenario may be, 16 MiB" \
  --headless --scenario "$work/sparse.scn"
row "word at its limit" 0 "" --headless --scenario "$work/word.scn" --view "$view"
row "word over its limit" 2 "longword.scn:1: route: a word over 4096 bytes: '${word:0:40}...'" \
  --headless --scenario "$work/longword.scn" --view "$view"
row "wait 3600" 1 "wait3600.scn:1: expected scene Nope" \
  --headless --scenario "$work/wait3600.scn" --view "$view"
row "wait just over 3600" 2 "waitover.scn:1: wait: bad seconds '3600.001', want a decimal number 0..3600" \
  --headless --scenario "$work/waitover.scn" --view "$view"
row "wait 1e38" 2 "1e38.scn:1: wait: bad seconds '1e38'" \
  --headless --scenario "$work/1e38.scn" --view "$view"
row "wait nan" 2 "nan.scn:1: wait: bad seconds 'nan'" \
  --headless --scenario "$work/nan.scn" --view "$view"
row "byte-order mark before the first line" 0 "" \
  --headless --scenario "$work/bom.scn" --view "$view"
row "byte-order mark further on" 2 \
  "midbom.scn:2: a byte-order mark (U+FEFF) at column 1: '\\xef\\xbb\\xbfwait'" \
  --headless --scenario "$work/midbom.scn" --view "$view"
row "NUL byte" 2 "nul.scn:1: a NUL byte at column 7: '1\\x00'" \
  --headless --scenario "$work/nul.scn" --view "$view"
row "--events on a full disk" 2 "atelier: --events: cannot write /dev/full: No space left on device" \
  --headless --scenario "$work/writes.scn" --view "$view" --events /dev/full
row "--monkey-log on a full disk" 2 \
  "atelier: --monkey-log: cannot write /dev/full: No space left on device" \
  --headless --scenario "$work/writes.scn" --view "$view" --monkey-log /dev/full
row "--shots made" 0 "" --headless --scenario "$work/shot.scn" --view "$view" \
  --shots "$work/new/shots"
total=$((total + 1))
if [[ -f "$work/new/shots/a.png" ]]; then
  echo "ok   --shots folder created with the shot in it"
else
  failures=$((failures + 1))
  echo "FAIL --shots: $(ls -R "$work/new" 2>&1 | head -3)"
fi
row "--shots that cannot be made" 2 "atelier: --shots: cannot create $work/sparse.scn/x" \
  --headless --scenario "$work/shot.scn" --view "$view" --shots "$work/sparse.scn/x"
rm -rf "$work"

data=$(mktemp -d)
check "first launch" 0 "" -- "$bin" --headless --scenario "$here/first_run.scn" --data "$data"
check "second launch on the same data" 0 "" -- \
  "$bin" --headless --scenario "$here/second_run.scn" --data "$data"
rm -rf "$data"

# A photograph is the screen at its pixel size, and the platform side copies it into the gallery.
data=$(mktemp -d)
check "photograph" 0 "" -- "$bin" --headless --scenario "$here/photo.scn" --data "$data" --size 480x720
size=$(identify -format "%wx%h" "$data/GalleryImageName.png" 2>/dev/null)
total=$((total + 1))
if [[ "$size" == "480x720" ]] && ls "$data"/gallery/photo-*.png >/dev/null 2>&1; then
  echo "ok   photograph written at 480x720 and copied into the gallery"
else
  failures=$((failures + 1))
  echo "FAIL photograph: size '$size', gallery: $(ls "$data/gallery" 2>&1)"
fi
rm -rf "$data"

# A monkey run records, as it goes, a scenario that replays it exactly: the same observations,
# frame by frame, restarts and ways back included (the fresh data folder's name aside).
work=$(mktemp -d)
sed -E 's/^monkey [0-9]+/monkey 150/' "$here/../soak/menu_exit_panel.scn" >"$work/soak.scn"
"$bin" --headless --seed 5 --scenario "$work/soak.scn" --monkey-log "$work/replay.scn" \
  --events "$work/first.jsonl" >"$work/out" 2>/dev/null
first=$?
"$bin" --headless --seed 5 --scenario "$work/replay.scn" --events "$work/again.jsonl" \
  >/dev/null 2>&1
again=$?
total=$((total + 1))
same() { sed -E 's#/atelier-[A-Za-z0-9]+/#/DATA/#g' "$1"; }
if ((first == 0 && again == 0)) && grep -q "screen MainMenu: 150 gestures" "$work/out" &&
  grep -q '^restart$' "$work/replay.scn" && cmp -s <(same "$work/first.jsonl") <(same "$work/again.jsonl"); then
  echo "ok   a monkey run replays from what it recorded"
else
  failures=$((failures + 1))
  echo "FAIL monkey replay: exit $first then $again; $(grep -c . "$work/first.jsonl") and" \
    "$(grep -c . "$work/again.jsonl") events"
  diff <(same "$work/first.jsonl") <(same "$work/again.jsonl") | head -5
fi
rm -rf "$work"

echo "$((total - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]

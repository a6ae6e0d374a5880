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

#!/usr/bin/env bash
# The photograph races, through the real binary: photo_races.sh ATELIER
#
# two_quick.scn takes two photographs 0.6 s apart: the gallery must hold two files, the first
# unlike the second and the second the last picture taken. photo_then_home.scn takes one and
# leaves for the hub before its preview has landed: the gallery must hold it.
set -uo pipefail
atelier=${1:?usage: photo_races.sh ATELIER}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/photo-races-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL $*"
  failed=1
}

play() {  # play NAME: plays the scenario on a data folder of its own
  mkdir -p "$work/$1"
  "$atelier" --headless --scenario "$here/$1.scn" --data "$work/$1" >"$work/$1.log" 2>&1 ||
    { fail "$1: the scenario failed"; grep -E "expected|error" "$work/$1.log" | head -n 5; }
}
# The gallery's files, oldest first (their names end in a running number), as checksums.
gallery() {
  ls "$work/$1/gallery" 2>/dev/null | sort -t- -k3 -n | while read -r f; do
    md5sum <"$work/$1/gallery/$f" | cut -d' ' -f1
  done
}
picture() { md5sum <"$work/$1/GalleryImageName.png" | cut -d' ' -f1; }

play two_quick
mapfile -t sums < <(gallery two_quick)
if ((${#sums[@]} != 2)); then
  fail "two_quick: ${#sums[@]} photographs in the gallery, want 2"
else
  [[ "${sums[0]}" != "${sums[1]}" ]] || fail "two_quick: both gallery files are the same picture"
  [[ "${sums[1]}" == "$(picture two_quick)" ]] || fail "two_quick: the second file is not the second photograph"
fi

play photo_then_home
mapfile -t sums < <(gallery photo_then_home)
if ((${#sums[@]} != 1)); then
  fail "photo_then_home: ${#sums[@]} photographs in the gallery, want 1"
else
  [[ "${sums[0]}" == "$(picture photo_then_home)" ]] || fail "photo_then_home: the gallery file is not the photograph"
fi

((failed == 0)) && echo "photo races: passed"
exit "$failed"

#!/usr/bin/env bash
# `atelier --check-content` over the game's own content: no picture that the node files and
# particle files name may lack its file. With node files named, only the pictures those files
# name count (for content still being drawn); with none, all of it.
#   check_content.sh ATELIER [NODE_FILE...]
set -u
atelier=$1
shift
report=$("$atelier" --check-content)
status=$?
if (($# == 0)); then
  ((status == 0)) || printf '%s\n' "$report"
  printf '%s\n' "$report" | tail -n 1
  exit $status
fi
gaps=0
for file in "$@"; do
  if grep -F "(named by scenes/$file)" <<<"$report"; then gaps=1; fi
done
((gaps == 0)) && echo "no picture missing for: $*"
exit $gaps

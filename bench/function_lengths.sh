#!/usr/bin/env bash
# The longest functions of the host's code, as clang-tidy counts them: every line from the
# function's first to its closing brace, blank lines and comments included (lambdas count towards
# the function they are written in).
#
#   bench/function_lengths.sh [N] [DIR]   (default 10 functions, host/)
#
# One line each, longest first: LINES FILE:LINE NAME.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
count=${1:-10}
dir=${2:-host}
cd "$root" || exit 2
config='{CheckOptions: [{key: readability-function-size.LineThreshold, value: 0}]}'
for file in "$dir"/*.cpp; do
  clang-tidy -quiet -checks='-*,readability-function-size' -config="$config" "$file" -- \
    -std=c++20 -I. -isystem /usr/include/SDL2 2>/dev/null
done | awk -v root="$root/" '
  / warning: function / {
    where = $1
    sub(root, "", where)
    sub(/:[0-9]+:$/, "", where)
    name = $0
    sub(/.* function \047/, "", name)
    sub(/\047 exceeds.*/, "", name)
  }
  / note: [0-9]+ lines including/ {
    n = $0
    sub(/.* note: /, "", n)
    sub(/ lines.*/, "", n)
    if (!seen[where]++) print n, where, name
  }' | sort -rn | head -n "$count"

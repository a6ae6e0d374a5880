#!/usr/bin/env bash
# How sharp the game draws its pictures in a large window. Each picture named below is shown
# alone (`atelier --headless --view`) at 1080 x 1620 and compared with the same SVG rasterised
# directly at that scale by rsvg-convert (a full renderer: the reference). So is the game's own
# 640 x 960 drawing of it stretched to 1080 x 1620, sampled (what stretching the finished frame
# once did) and filtered: the upscaling blur to compare with. Prints each one's root-mean-square
# difference from the reference, 0 to 1 of full scale, and how much closer the game's own
# drawing is than the stretched ones. The two rasterisers differ a little in how they smooth
# edges, which stays in every figure.
#   bench/svg_sharpness.sh [BUILD] [PICTURE...]   (pictures relative to assets/res, without .svg)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
pictures=("$@")
((${#pictures[@]})) || pictures=(mainPage/backdrop mainPage/title mainPage/play
  characters/tailor/head selection/room5 promotion/exitQuestion)
command -v rsvg-convert >/dev/null || apt-get install -y -q librsvg2-bin >/dev/null
scale=1.6875
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rmse() {  # RMSE A B: 0 (the same) .. 1; compare exits 1 whenever the pictures differ at all
  { compare -metric RMSE "$1" "$2" null: 2>&1 || true; } | sed 's/.*(\(.*\))/\1/'
}
shot() {  # SHOT SIZE OUT: the picture alone at the top left of an empty screen
  printf 'shot %s\n' "$2" >"$work/shot.scn"
  "$build/atelier" --headless --view "$work/view.csb" --scenario "$work/shot.scn" --size "$1" \
    >/dev/null 2>&1
}

printf '%-26s %9s %11s %11s %9s\n' picture own stretched filtered closer
for p in "${pictures[@]}"; do
  svg=assets/res/$p.svg
  read -r w h < <(sed -n 's/.*<svg[^>]* width="\([0-9.]*\)"[^>]* height="\([0-9.]*\)".*/\1 \2/p' \
    "$svg" | head -1)
  read -r pw ph < <(python3 -c "import math;print(math.ceil($w*$scale), math.ceil($h*$scale))")
  cat >"$work/view.csb" <<JSON
{ "root": { "name": "view", "size": [640, 960], "children": [
  { "name": "p", "type": "sprite", "image": "$p.png", "anchor": [0, 1], "position": [0, 960] } ] } }
JSON
  shot 1080x1620 "$work/big.png"
  shot 640x960 "$work/small.png"
  convert "$work/big.png" -crop "${pw}x${ph}+0+0" +repage -alpha off "$work/own.png"
  convert "$work/small.png" -crop "${w%.*}x${h%.*}+0+0" +repage -filter point \
    -resize "${pw}x${ph}!" -alpha off "$work/stretched.png"
  convert "$work/small.png" -crop "${w%.*}x${h%.*}+0+0" +repage -filter triangle \
    -resize "${pw}x${ph}!" -alpha off "$work/filtered.png"
  rsvg-convert -z "$scale" "$svg" -b black -o "$work/ref-raw.png"
  convert "$work/ref-raw.png" -background black -extent "${pw}x${ph}" -alpha off "$work/ref.png"
  own=$(rmse "$work/own.png" "$work/ref.png")
  stretched=$(rmse "$work/stretched.png" "$work/ref.png")
  filtered=$(rmse "$work/filtered.png" "$work/ref.png")
  closer=$(python3 -c "print('%.2fx' % (min($stretched, $filtered) / $own if $own > 0 else 0))")
  printf '%-26s %9.4f %11.4f %11.4f %9s\n' "$p" "$own" "$stretched" "$filtered" "$closer"
done

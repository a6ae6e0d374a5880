#!/usr/bin/env bash
# Draws level 1's choosable pictures with ImageMagick (convert): the four decoration categories
# (assets/res/roomdecoration/item0..3/, 12 items each with a small/ thumbnail) and the curtain
# and dress fabrics (assets/res/stiching/item0/ and item1/). Each picture has the size of the
# sprite it goes on, since a loaded picture sets its sprite's size. Run it again after a change.
set -euo pipefail
cd "$(dirname "$0")/../assets/res"

colours=(f7c6d9 c6e2f7 d9f7c6 f7ecc6 e2c6f7 c6f7ef f7d2c6 dcdcf7 f2f7c6 c6d4f7 f7c6ef cfe8d5)
strong=(e0559a 3d8fd6 5cb85c e8a93a 9b59d0 2bb5a0 e0673d 6c6cd0 a8b82b 3d62d6 d03dbf 3f9e68)

draw() {  # out, size, draw commands...
  local out=$1 size=$2
  shift 2
  convert -size "$size" xc:none "$@" -depth 8 "PNG32:$out"
}

thumb() {  # big, small: the picture fitted on a white card
  convert "$1" -resize 86x86 -background white -gravity center -extent 100x100 \
    -bordercolor '#bbbbbb' -border 2 -resize 100x100 -depth 8 "PNG32:$2"
}

dots() {  # w, h, step, radius -> draw commands of a grid of dots
  local cmds="" x y
  for ((y = $3 / 2; y < $2; y += $3)); do
    for ((x = $3 / 2; x < $1; x += $3)); do cmds+="circle $x,$y $((x + $4)),$y "; done
  done
  echo "$cmds"
}

stripes() {  # w, h, step, width, vertical(1)/horizontal(0)
  local cmds="" i
  for ((i = 0; i < ($5 ? $1 : $2); i += $3)); do
    if (($5)); then cmds+="rectangle $i,0 $((i + $4)),$2 "; else cmds+="rectangle 0,$i $1,$((i + $4)) "; fi
  done
  echo "$cmds"
}

pattern() {  # w, h, n, colour -> fills the array `over` with the options of pattern n % 4
  over=()
  case $(($3 % 4)) in
    1) over=(-fill "#$4" -draw "$(stripes "$1" "$2" 48 18 1)") ;;
    2) over=(-fill "#$4" -draw "$(dots "$1" "$2" 44 7)") ;;
    3) over=(-fill "#$4" -draw "$(stripes "$1" "$2" 36 10 0)") ;;
  esac
}

walls() {
  mkdir -p roomdecoration/item0/small
  for n in {0..11}; do
    local out=roomdecoration/item0/$n.png
    pattern 640 630 "$n" "${colours[(n + 5) % 12]}"
    convert -size 640x630 "xc:#${colours[n]}" "${over[@]}" -depth 8 "PNG32:$out"
    thumb "$out" roomdecoration/item0/small/$n.png
  done
}

shelves() {
  mkdir -p roomdecoration/item1/small
  local wood=(b98552 8d5a33 d9a66c 6e4a2e c98a5e a0522d)
  for n in {0..11}; do
    local out=roomdecoration/item1/$n.png frame="#${wood[n % 6]}" back="#${colours[n]}"
    ((n >= 6)) && frame="#${strong[n]}"
    draw "$out" 200x180 -fill "$back" -draw "rectangle 10,0 190,180" \
      -fill "$frame" -draw "rectangle 0,0 12,180 rectangle 188,0 200,180" \
      -draw "rectangle 0,0 200,10 rectangle 0,80 200,92 rectangle 0,165 200,180"
    thumb "$out" roomdecoration/item1/small/$n.png
  done
}

stickers() {
  mkdir -p roomdecoration/item2/small
  local shapes=(
    "polygon 100,10 118,55 165,55 127,82 142,128 100,100 58,128 73,82 35,55 82,55"
    "circle 75,55 75,22 circle 125,55 125,22 polygon 45,70 155,70 100,130"
    "circle 100,70 100,12"
    "circle 100,40 100,15 circle 130,70 130,45 circle 100,100 100,75 circle 70,70 70,45"
    "circle 100,70 100,12"
    "circle 100,70 100,35 polygon 100,2 112,30 88,30 polygon 100,138 112,110 88,110"
    "circle 70,85 70,55 circle 110,65 110,25 circle 145,88 145,60 rectangle 70,85 145,115"
    "polygon 100,15 160,70 100,125 40,70"
    "circle 100,55 100,12 polygon 100,97 92,112 108,112"
    "polygon 100,10 160,120 40,120"
    "rectangle 45,60 155,130 polygon 35,62 100,12 165,62"
    "circle 60,105 60,85 circle 140,90 140,70 rectangle 74,30 80,105 rectangle 154,15 160,90"
  )
  for n in {0..11}; do
    local out=roomdecoration/item2/$n.png
    draw "$out" 200x140 -fill "#${strong[n]}" -stroke white -strokewidth 4 -draw "${shapes[n]}"
    if ((n == 2)); then  # a smiling face
      convert "$out" -fill white -stroke none -draw "circle 80,55 80,47 circle 120,55 120,47" \
        -fill none -stroke white -strokewidth 5 -draw "arc 70,65 130,105 20,160" "PNG32:$out"
    elif ((n == 4)); then  # a moon: the circle with a bite taken out
      convert "$out" \( -size 200x140 xc:none -fill black -draw "circle 125,55 125,3" \) \
        -compose DstOut -composite "PNG32:$out"
    fi
    thumb "$out" roomdecoration/item2/small/$n.png
  done
}

flowers() {
  mkdir -p roomdecoration/item3/small
  for n in {0..11}; do
    local out=roomdecoration/item3/$n.png petal="#${strong[n]}" vase="#${strong[(n + 4) % 12]}"
    draw "$out" 70x90 -stroke '#3f8f3f' -strokewidth 3 \
      -draw "line 35,60 20,25 line 35,60 35,15 line 35,60 52,25" -stroke none \
      -fill "$petal" -draw "circle 20,22 20,12 circle 35,13 35,3 circle 52,22 52,12" \
      -fill '#ffe066' -draw "circle 20,22 20,18 circle 35,13 35,9 circle 52,22 52,18" \
      -fill "$vase" -draw "polygon 18,55 52,55 46,89 24,89"
    thumb "$out" roomdecoration/item3/small/$n.png
  done
}

curtains() {
  mkdir -p stiching/item0
  for n in {0..5}; do
    pattern 110 250 $((n + 1)) "${strong[n * 2]}"
    convert -size 110x250 "xc:#${colours[n * 2]}" "${over[@]}" \
      -fill '#00000022' -draw "$(stripes 110 250 22 3 1)" \
      -fill '#8d5a33' -draw 'rectangle 0,0 110,12' -depth 8 "PNG32:stiching/item0/$n.png"
  done
}

dresses() {
  mkdir -p stiching/item1
  local body="polygon 30,5 60,5 62,55 88,148 2,148 28,55"
  for n in {0..5}; do
    local out=stiching/item1/$n.png
    pattern 90 150 $((n + 2)) "${colours[n * 2 + 1]}"
    convert -size 90x150 "xc:#${strong[n * 2 + 1]}" "${over[@]}" -depth 8 "PNG32:/tmp/cloth.$$.png"
    convert -size 90x150 xc:none -fill white -draw "$body" "PNG32:/tmp/mask.$$.png"
    convert "/tmp/cloth.$$.png" "/tmp/mask.$$.png" -compose CopyOpacity -composite \
      -fill '#ffffff' -draw "rectangle 26,52 64,58" -depth 8 "PNG32:$out"
  done
  rm -f "/tmp/cloth.$$.png" "/tmp/mask.$$.png"
}

walls
shelves
stickers
flowers
curtains
dresses

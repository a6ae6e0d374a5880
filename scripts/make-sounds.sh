#!/usr/bin/env bash
# Regenerates every sound of the game under assets/sounds/ from the text sources beside them:
#   assets/sounds/lines.tsv        the words of every voice line (file, character, text)
#   assets/sounds/src/voices.tsv   pitch and speed of each character's voice
#   assets/sounds/src/effects.sh   the sox recipes of the effects
#   assets/sounds/src/bg.abc       the music
# The output is the same byte for byte on every run. Prints a table at the end:
# file, seconds, peak dBFS, loudness (RMS dB after a K-like filter, quiet parts left out).
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OUT="$ROOT/assets/sounds"
SRC="$OUT/src"
SF2=/usr/share/sounds/sf2/FluidR3_GM.sf2
VOICE=voice_cmu_us_slt_arctic_hts

export LC_ALL=C
export SOX_OPTS=-R # repeatable: no random dither

# Loudness targets (dB, about LUFS) and the highest peak allowed (dBFS).
VOICE_TARGET=-16
EFFECT_TARGET=-19
MUSIC_TARGET=-24
PEAK_MAX=-1.0

die() {
  echo "make-sounds: $*" >&2
  exit 1
}

# --- tools ------------------------------------------------------------------------------------
install_missing() {
  local missing=()
  command -v sox >/dev/null || missing+=(sox)
  sox -h 2>/dev/null | grep -qw mp3 || missing+=(libsox-fmt-mp3)
  command -v lame >/dev/null || missing+=(lame)
  command -v bc >/dev/null || missing+=(bc)
  command -v text2wave >/dev/null || missing+=(festival)
  [ -d /usr/share/festival/voices/us/cmu_us_slt_arctic_hts ] || missing+=(festvox-us-slt-hts)
  command -v fluidsynth >/dev/null || missing+=(fluidsynth)
  [ -f "$SF2" ] || missing+=(fluid-soundfont-gm)
  command -v abc2midi >/dev/null || missing+=(abcmidi)
  [ ${#missing[@]} -eq 0 ] && return 0
  [ "$(id -u)" -eq 0 ] || die "missing ${missing[*]}; run as root to install them"
  echo "make-sounds: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}
install_missing

for f in "$OUT/lines.tsv" "$SRC/voices.tsv" "$SRC/effects.sh" "$SRC/bg.abc"; do
  [ -f "$f" ] || die "source $f is missing"
done

W=$(mktemp -d)
trap 'rm -rf "$W"' EXIT

# --- measuring --------------------------------------------------------------------------------
# K-like loudness: high-pass at 100 Hz and a +4 dB shelf above 1.5 kHz, then the RMS of what is
# left once stretches quieter than -50 dBFS are taken out (a rough stand-in for the gate).
loudness() {
  local v
  v=$(sox "$1" -n remix - highpass 100 treble 4 1500 \
    silence -l 1 0.005 -50d -1 0.05 -50d stats 2>&1 | awk '/^RMS lev dB/ {print $4}')
  case "$v" in
  "" | -inf) v=$(sox "$1" -n remix - highpass 100 treble 4 1500 stats 2>&1 | awk '/^RMS lev dB/ {print $4}') ;;
  esac
  [ -n "$v" ] && [ "$v" != -inf ] || die "cannot measure $1"
  echo "$v"
}
peak() { sox "$1" -n stats 2>&1 | awk '/^Pk lev dB/ {print $4}'; }
seconds() { soxi -D "$1"; }
calc() { echo "$*" | bc -l; }
above() { [ "$(calc "$1 > $2")" -eq 1 ]; }

# level IN OUT TARGET: brings IN to the loudness TARGET with its peaks held under the limit
level() {
  local in=$1 out=$2 target=$3 g p
  sox "$in" "$W/l1.wav" norm -6
  g=$(calc "$target - ($(loudness "$W/l1.wav"))")
  # gain g with a fast soft limiter on the few peaks that would pass -6 dBFS; the curve is given
  # in input levels and the gain comes after it, so nothing clips on the way
  if above "$g" 0; then
    sox "$W/l1.wav" -e floating-point -b 32 "$W/l2.wav" \
      compand 0.0005,0.05 "3:-90,-90,$(calc "-6 - $g"),$(calc "-6 - $g"),$(calc "0 - $g"),$(calc "-3 - $g")" \
      "$g" -90 0.001
  else
    sox "$W/l1.wav" "$W/l2.wav" gain "$g" # the peaks stay under -6 dBFS
  fi
  p=$(peak "$W/l2.wav")
  if above "$p" -1.5; then
    sox "$W/l2.wav" "$W/l3.wav" gain "$(calc "-1.5 - ($p)")"
  else
    cp "$W/l2.wav" "$W/l3.wav"
  fi
  cp "$W/l3.wav" "$out"
}

# encode WAV DEST KIND TARGET: writes DEST in the format its name says. An MP3 is decoded again
# and measured: when its loudness is off TARGET by more than 0.7 dB or its peak passes PEAK_MAX,
# it is made again with the gain put right (never past the peak limit), at most 6 times.
encode() {
  local wav=$1 dest=$2 kind=$3 target=$4 tries=0 p l corr
  mkdir -p "$(dirname "$dest")"
  case "$dest" in
  *.wav)
    sox "$wav" -r 44100 -c 1 -b 16 -e signed-integer "$dest"
    return
    ;;
  *.mp3) ;;
  *) die "no encoder for $dest" ;;
  esac
  cp "$wav" "$W/e.wav"
  while :; do
    if [ "$kind" = music ]; then
      sox "$W/e.wav" -r 44100 -c 2 -b 16 -e signed-integer "$W/e16.wav"
      lame --quiet --resample 44.1 --noreplaygain -m j --cbr -b 112 "$W/e16.wav" "$W/e.mp3"
    else
      sox "$W/e.wav" -r 44100 -c 1 -b 16 -e signed-integer "$W/e16.wav"
      lame --quiet --resample 44.1 --noreplaygain -m m -V 5 "$W/e16.wav" "$W/e.mp3"
    fi
    p=$(peak "$W/e.mp3")
    l=$(loudness "$W/e.mp3")
    corr=$(calc "$target - ($l)")
    above "$corr" "$PEAK_MAX - 0.3 - ($p)" && corr=$(calc "$PEAK_MAX - 0.3 - ($p)")
    if ! above "$p" "$PEAK_MAX"; then
      # close enough, or only louder than the peak limit allows
      above "$(calc "$corr * $corr")" 0.49 || break
      above "$corr" -0.2 && above 0.2 "$corr" && break
    fi
    tries=$((tries + 1))
    if [ $tries -ge 6 ]; then
      above "$p" "$PEAK_MAX" && die "$dest: peak $p dBFS stays above $PEAK_MAX"
      break
    fi
    sox "$W/e.wav" "$W/e2.wav" gain "$corr"
    mv "$W/e2.wav" "$W/e.wav"
  done
  cp "$W/e.mp3" "$dest"
}

MADE=()
made() { MADE+=("$1"); }

# --- effects ----------------------------------------------------------------------------------
# shellcheck source=../assets/sounds/src/effects.sh
source "$SRC/effects.sh"
for entry in "${EFFECTS[@]}"; do
  read -r file recipe <<<"$entry"
  declare -F "$recipe" >/dev/null || die "no recipe $recipe for $file"
  rm -f "$W"/*.wav
  "$recipe" "$W/fx.wav" 2>"$W/fx.log" || {
    cat "$W/fx.log" >&2
    die "recipe $recipe failed"
  }
  sox "$W/fx.wav" "$W/fxl.wav" norm -6 sinc -9000 # nothing harsh up high
  level "$W/fxl.wav" "$W/fxn.wav" "$EFFECT_TARGET"
  encode "$W/fxn.wav" "$OUT/$file" effect "$EFFECT_TARGET"
  made "$file"
done

# --- voices -----------------------------------------------------------------------------------
declare -A CENTS TEMPO
while IFS=$'\t' read -r who cents tempo; do
  case "$who" in character | "#"* | "") continue ;; esac
  CENTS[$who]=$cents
  TEMPO[$who]=$tempo
done <"$SRC/voices.tsv"

n=0
while IFS=$'\t' read -r file who text; do
  [ "$file" = file ] && continue
  [ -n "$file" ] || continue
  [ -n "$text" ] || die "lines.tsv: $file has no text"
  [ -n "${CENTS[$who]:-}" ] || die "lines.tsv: $file: unknown character '$who'"
  printf '%s\n' "$text" >"$W/line.txt"
  text2wave -eval "($VOICE)" "$W/line.txt" -o "$W/raw.wav" 2>"$W/tts.log" || {
    cat "$W/tts.log" >&2
    die "festival failed on $file"
  }
  # pitch up for a child's voice, a touch slower, ends trimmed, a breath of silence kept
  sox "$W/raw.wav" -e floating-point -b 32 "$W/v.wav" gain -6 highpass 70 \
    pitch "${CENTS[$who]}" tempo -s "${TEMPO[$who]}" rate -v 44100 \
    silence 1 0.01 -45d reverse silence 1 0.01 -45d reverse pad 0.03 0.08
  level "$W/v.wav" "$W/vn.wav" "$VOICE_TARGET"
  encode "$W/vn.wav" "$OUT/$file" voice "$VOICE_TARGET"
  made "$file"
  n=$((n + 1))
done <"$OUT/lines.tsv"
[ $n -gt 0 ] || die "lines.tsv has no lines"

# --- music ------------------------------------------------------------------------------------
# bg.abc holds one pass of the tune. It is played three times; the middle pass is kept, cut at
# its bar lines, so its start already holds the ringing tail of the pass before it and the file
# loops with no gap or click. Every pass lasts exactly BARS bars.
BARS=16
BAR_SECONDS=2 # 4/4 at 120 crotchets a minute
awk '/^(\||")/ {for (i = 0; i < 3; i++) print; next} {print}' "$SRC/bg.abc" >"$W/bg3.abc"
abc2midi "$W/bg3.abc" -o "$W/bg.mid" >"$W/abc.log" 2>&1 || {
  cat "$W/abc.log" >&2
  die "abc2midi failed"
}
grep -qi error "$W/abc.log" && {
  cat "$W/abc.log" >&2
  die "abc2midi reported errors"
}
fluidsynth -ni -q -g 0.6 -r 44100 -F "$W/bg3.wav" "$SF2" "$W/bg.mid" >/dev/null 2>&1 ||
  die "fluidsynth failed"
pass=$((BARS * BAR_SECONDS * 44100))
total=$(soxi -s "$W/bg3.wav")
[ "$total" -ge $((3 * pass)) ] || die "music render is $total samples, expected at least $((3 * pass))"
sox "$W/bg3.wav" -e floating-point -b 32 "$W/bg.wav" trim "${pass}s" "${pass}s"
# level without the limiter so the loop stays one plain gain of the render
sox "$W/bg.wav" "$W/bgn.wav" norm -6
g=$(calc "$MUSIC_TARGET - ($(loudness "$W/bgn.wav"))")
sox "$W/bgn.wav" "$W/bgg.wav" gain "$g"
p=$(peak "$W/bgg.wav")
if above "$p" -1.5; then sox "$W/bgg.wav" "$W/bgh.wav" gain "$(calc "-1.5 - ($p)")"; else cp "$W/bgg.wav" "$W/bgh.wav"; fi
encode "$W/bgh.wav" "$OUT/bg.mp3" music "$MUSIC_TARGET"
made bg.mp3

# --- checks and the table ---------------------------------------------------------------------
printf '\n%-34s %8s %8s %9s\n' file seconds "peak dB" "loud dB"
bad=0
for file in "${MADE[@]}"; do
  f="$OUT/$file"
  [ -s "$f" ] || die "$file was not written"
  rate=$(soxi -r "$f")
  s=$(seconds "$f")
  p=$(peak "$f")
  l=$(loudness "$f")
  printf '%-34s %8.2f %8.2f %9.2f\n' "$file" "$s" "$p" "$l"
  [ "$rate" = 44100 ] || {
    echo "  $file: $rate Hz, not 44100" >&2
    bad=1
  }
  above "$p" "$PEAK_MAX" && {
    echo "  $file: peak $p dBFS" >&2
    bad=1
  }
done
size=$(du -sk --exclude=src "$OUT" | cut -f1)
echo "total ${#MADE[@]} files, ${size} KiB"
[ $bad -eq 0 ] || die "some files are out of bounds"

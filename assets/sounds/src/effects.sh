# Sound-effect recipes, sourced by scripts/make-sounds.sh.
# Each recipe fx_NAME writes one mono 44.1 kHz float WAV to "$1"; the caller levels and encodes it.
# $W is a scratch folder. Loops are built from one cycle repeated a whole number of times,
# and every steady tone in a loop has a whole number of periods, so the seam is silent.

S() { sox -n -r 44100 -c 1 -e floating-point -b 32 "$@"; }
M() { local out=$1; shift; sox -m "$@" -e floating-point -b 32 "$out"; }
# blip OUT SECONDS TYPE FREQ [GAIN_DB] [DELAY_S]: one enveloped tone
blip() { S "$1" synth "$2" "$3" "$4" fade q 0.003 "$2" "$(echo "$2*0.7" | bc -l)" gain "${5:-0}" pad "${6:-0}"; }

fx_pop_up_open() {
  blip "$W/a.wav" 0.16 sine 300:950
  blip "$W/b.wav" 0.16 sine 600:1900 -14
  M "$1" "$W/a.wav" "$W/b.wav"
}
fx_pop_up_come() {
  blip "$W/a.wav" 0.09 sine 420:950
  blip "$W/b.wav" 0.10 sine 620:1350 -2 0.1
  M "$1" "$W/a.wav" "$W/b.wav"
}
fx_pop_up_close() {
  blip "$W/a.wav" 0.17 sine 950:260
  blip "$W/b.wav" 0.17 sine 1900:520 -14
  M "$1" "$W/a.wav" "$W/b.wav"
}
fx_selection() {
  S "$W/a.wav" synth 0.03 sine 1400 fade q 0.001 0.03 0.027
  S "$W/b.wav" synth 0.05 sine 520 fade q 0.001 0.05 0.045 gain -4
  M "$1" "$W/a.wav" "$W/b.wav"
}
fx_item_Pick_dash() {
  blip "$W/a.wav" 0.09 sine 500:1100
  blip "$W/b.wav" 0.09 triangle 1000:2200 -16
  M "$1" "$W/a.wav" "$W/b.wav"
}
fx_item_Pick_under() {
  S "$W/a.wav" synth 0.25 pluck 880 fade q 0.002 0.25 0.2
  S "$W/b.wav" synth 0.3 pluck 1320 fade q 0.002 0.3 0.25 pad 0.06
  M "$1" "$W/a.wav" "$W/b.wav"
}
fx_item_dragged() {
  S "$1" synth 0.4 pinknoise gain -6 sinc 300-2500 fade h 0.18 0.4 0.22
}
fx_drop1() {
  S "$W/a.wav" synth 0.07 sine 600:1600 fade q 0.002 0.07 0.05
  S "$W/b.wav" synth 0.05 sine 1100:1900 fade q 0.002 0.05 0.04 gain -8 pad 0.06
  M "$1" "$W/a.wav" "$W/b.wav"
}
fx_playBtn() {
  S "$W/a.wav" synth 0.45 pluck 784 fade q 0.002 0.45 0.35
  S "$W/b.wav" synth 0.5 pluck 1175 fade q 0.002 0.5 0.4 pad 0.08
  S "$W/c.wav" synth 0.4 sine 1568 fade q 0.01 0.4 0.35 gain -14 pad 0.08
  M "$1" "$W/a.wav" "$W/b.wav" "$W/c.wav"
}
fx_completion() {
  local i=0 f t
  for f in 523.25 659.25 783.99; do
    t=$(echo "$i*0.12" | bc -l)
    S "$W/n$i.wav" synth 0.4 pluck "$f" fade q 0.002 0.4 0.3 pad "$t"
    i=$((i + 1))
  done
  for f in 523.25 659.25 783.99 1046.5; do
    S "$W/n$i.wav" synth 1.3 triangle "$f" fade q 0.02 1.3 1.0 gain -6 pad 0.36
    i=$((i + 1))
  done
  for t in 0.42:2093 0.52:2637 0.62:3136 0.74:2349 0.88:3520 1.02:2794 1.16:3136; do
    S "$W/n$i.wav" synth 0.14 sine "${t#*:}" fade q 0.002 0.14 0.12 gain -12 pad "${t%%:*}"
    i=$((i + 1))
  done
  M "$1" "$W"/n?.wav "$W"/n??.wav
}
fx_when_finalized() {
  local i=0 f
  for f in 1046.5 1318.5 1568 2093 2637; do
    S "$W/s$i.wav" synth 0.6 sine "$f" fade q 0.004 0.6 0.5 gain "-$((i * 2))" pad "$(echo "$i*0.07" | bc -l)"
    i=$((i + 1))
  done
  M "$1" "$W"/s?.wav
}
fx_Camera() {
  S "$W/a.wav" synth 0.012 whitenoise gain -6 sinc 1500-4500 fade q 0.001 0.012 0.01
  S "$W/b.wav" synth 0.04 sine 180:90 fade q 0.001 0.04 0.035 gain -6
  S "$W/c.wav" synth 0.016 whitenoise gain -6 sinc 1200-4000 fade q 0.001 0.016 0.014 gain -2 pad 0.09
  S "$W/d.wav" synth 0.2 sawtooth 95 sinc -900 fade h 0.05 0.2 0.1 gain -20 pad 0.12
  M "$1" "$W/a.wav" "$W/b.wav" "$W/c.wav" "$W/d.wav"
}
fx_perfume_spray() {
  S "$1" synth 0.55 whitenoise gain -6 sinc 2500-7500 fade q 0.015 0.55 0.3
}
fx_rubbing_soap() {
  S "$W/a.wav" synth 0.9 pinknoise gain -6 sinc 500-1800 tremolo 7 90 fade h 0.1 0.9 0.3
  S "$W/b.wav" synth 0.9 sine 1200:1500 tremolo 7 100 fade h 0.1 0.9 0.3 gain -20
  M "$1" "$W/a.wav" "$W/b.wav"
}
fx_shower() {
  S "$1" synth 1.6 pinknoise gain -6 sinc 400-6000 tremolo 13 20 fade q 0.08 1.6 0.45
}
fx_towel() {
  S "$1" synth 0.5 pinknoise gain -6 sinc 300-3000 fade h 0.2 0.5 0.25
}
fx_scissor() {
  S "$W/a.wav" synth 0.035 whitenoise gain -6 sinc 2500-6000 fade q 0.001 0.035 0.03
  S "$W/b.wav" synth 0.07 sine 2900 fade q 0.001 0.07 0.065 gain -12
  M "$W/c.wav" "$W/a.wav" "$W/b.wav"
  sox "$W/c.wav" "$1" pad 0 0.13 repeat 1
}
fx_tape() {
  S "$W/a.wav" synth 0.004 whitenoise gain -6 sinc 800-4500 fade q 0.0005 0.004 0.003 pad 0 0.018 repeat 24
  S "$W/b.wav" synth 0.55 pinknoise gain -6 sinc 500-3000 fade h 0.05 0.55 0.1 gain -14
  S "$W/c.wav" synth 0.05 sine 300:120 fade q 0.001 0.05 0.045 gain -4 pad 0.55
  M "$1" "$W/a.wav" "$W/b.wav" "$W/c.wav"
}
# loop: two staples, 1.2 s
fx_stapler() {
  S "$W/a.wav" synth 0.015 whitenoise gain -6 sinc 1500-5000 fade q 0.001 0.015 0.013 pad 0 0.585
  S "$W/b.wav" synth 0.09 sine 150:70 fade q 0.001 0.09 0.08 gain -3 pad 0.03 0.48
  M "$W/c.wav" "$W/a.wav" "$W/b.wav"
  sox "$W/c.wav" "$1" trim 0 26460s repeat 1
}
# loop: needle cycle of 1/12 s (3675 samples; the 120 Hz hum has 10 periods in it), 36 times = 3 s
fx_sewing() {
  S "$W/a.wav" synth 3675s sawtooth 120 sinc -700 gain -10
  S "$W/b.wav" synth 0.008 whitenoise gain -6 sinc 1800-5000 fade q 0.0005 0.008 0.007 pad 0 0.1
  M "$W/c.wav" "$W/a.wav" "$W/b.wav"
  sox "$W/c.wav" "$1" trim 0 3675s repeat 35
}
# loop: a carriage stroke of 0.8 s (a swish with a clatter), 4 times = 3.2 s
fx_knitting() {
  S "$W/a.wav" synth 0.006 whitenoise gain -6 sinc 1500-5000 fade q 0.0005 0.006 0.005 pad 0 0.044 repeat 13
  S "$W/b.wav" synth 0.8 pinknoise gain -6 sinc 500-3000 fade h 0.3 0.8 0.4 gain -8
  M "$W/c.wav" "$W/a.wav" "$W/b.wav"
  sox "$W/c.wav" "$1" trim 0 35280s repeat 3
}
fx_iron() {
  S "$W/a.wav" synth 1.3 whitenoise gain -6 sinc 1200-7000 fade q 0.06 1.3 0.75
  S "$W/b.wav" synth 0.25 pinknoise gain -6 sinc 300-2000 fade h 0.02 0.25 0.2 gain -6
  M "$1" "$W/a.wav" "$W/b.wav"
}
fx_pouring() {
  local i=0 b
  S "$W/p.wav" synth 1.6 pinknoise gain -6 sinc 300-2500 tremolo 9 40 fade q 0.1 1.6 0.5 gain -4
  for b in 0.10:500:900 0.31:700:1200 0.47:450:800 0.66:620:1100 0.83:520:950 1.05:680:1250 1.22:480:850; do
    IFS=: read -r t lo hi <<<"$b"
    S "$W/b$i.wav" synth 0.06 sine "$lo:$hi" fade q 0.002 0.06 0.05 gain -6 pad "$t"
    i=$((i + 1))
  done
  M "$1" "$W/p.wav" "$W"/b?.wav
}
fx_drink() {
  local i t
  for i in 0 1 2; do
    t=$(echo "$i*0.38" | bc -l)
    S "$W/g$i.wav" synth 0.13 sine 260:130 fade q 0.005 0.13 0.1 pad "$t"
    S "$W/h$i.wav" synth 0.13 pinknoise gain -6 sinc 200-1200 fade h 0.03 0.13 0.09 gain -8 pad "$t"
  done
  M "$1" "$W"/g?.wav "$W"/h?.wav
}
# loop: one stir of 1 s (a slosh that swells from silence and back, a spoon clink), twice = 2 s
fx_mixing() {
  S "$W/a.wav" synth 1.0 pinknoise gain -6 sinc 300-1800 fade h 0.45 1.0 0.45
  S "$W/b.wav" synth 0.08 sine 2200 fade q 0.001 0.08 0.07 gain -14 pad 0.5 0.42
  M "$W/c.wav" "$W/a.wav" "$W/b.wav"
  sox "$W/c.wav" "$1" trim 0 44100s repeat 1
}
# loop: 2 s of hum; every frequency is a whole number of hertz, the wobbles 1 and 2 Hz
fx_x_ray() {
  S "$W/a.wav" synth 2 sine 120 tremolo 1 30
  S "$W/b.wav" synth 2 sine 240 gain -8
  S "$W/c.wav" synth 2 sine 480 gain -18
  S "$W/d.wav" synth 2 sine 900 tremolo 2 80 gain -22
  M "$1" "$W/a.wav" "$W/b.wav" "$W/c.wav" "$W/d.wav"
}
# loop: a chalk stroke of 0.4 s that starts and ends silent, 4 times = 1.6 s
fx_chowk_draw() {
  S "$W/a.wav" synth 0.4 pinknoise gain -6 sinc 1200-4500 tremolo 30 50 fade h 0.1 0.4 0.12
  sox "$W/a.wav" "$1" trim 0 17640s repeat 3
}
# bend takes delay,cents,duration, each bend after the one before. It needs a lead-in before it
# follows the curve, and audio left after the last bend: the tone is made longer and cut to size.
fx_meow() {
  local t
  for t in sawtooth sine; do
    S "$W/$t.wav" synth 0.85 "$t" 520 gain -10 bend 0.1,450,0.2 0,-850,0.4 trim 0.1 0.65 \
      fade q 0.05 0.65 0.25
  done
  sox "$W/sawtooth.wav" "$W/a.wav" sinc 300-3500
  M "$1" "$W/a.wav" "$W/sine.wav"
}
fx_mrrp() {
  local t
  for t in sawtooth sine; do
    S "$W/$t.wav" synth 0.6 "$t" 430 gain -10 bend 0.1,650,0.32 trim 0.1 0.4 fade q 0.03 0.4 0.15
  done
  sox "$W/sawtooth.wav" "$W/a.wav" tremolo 28 60 sinc 300-3200
  M "$1" "$W/a.wav" "$W/sine.wav"
}
fx_purr() {
  S "$W/a.wav" synth 1.8 brownnoise gain -6 sinc 60-700 tremolo 26 90 fade h 0.5 1.8 0.6
  S "$W/b.wav" synth 1.8 sawtooth 52 sinc -400 tremolo 26 90 fade h 0.5 1.8 0.6 gain -6
  M "$1" "$W/a.wav" "$W/b.wav"
}
fx_thermometer() {
  local i
  for i in 0 1 2; do
    S "$W/t$i.wav" synth 0.09 sine 1600 fade q 0.005 0.09 0.02 pad "$(echo "$i*0.18" | bc -l)"
  done
  M "$1" "$W"/t?.wav
}

# file under assets/sounds  recipe
EFFECTS=(
  "pop_up_open.mp3 fx_pop_up_open"
  "pop_up_come.mp3 fx_pop_up_come"
  "pop_up_close.mp3 fx_pop_up_close"
  "selection.mp3 fx_selection"
  "item-Pick.mp3 fx_item_Pick_dash"
  "item_Pick.mp3 fx_item_Pick_under"
  "item-dragged.mp3 fx_item_dragged"
  "drop1.mp3 fx_drop1"
  "playBtn.mp3 fx_playBtn"
  "completion.mp3 fx_completion"
  "spa/when-finalized.mp3 fx_when_finalized"
  "Camera.mp3 fx_Camera"
  "perfume_spray.mp3 fx_perfume_spray"
  "spa/rubbing_soap.mp3 fx_rubbing_soap"
  "spa/shower.mp3 fx_shower"
  "spa/towel.mp3 fx_towel"
  "scissor.mp3 fx_scissor"
  "tape.mp3 fx_tape"
  "stapler.mp3 fx_stapler"
  "sewing.mp3 fx_sewing"
  "knitting-01.mp3 fx_knitting"
  "iron.mp3 fx_iron"
  "pouring.mp3 fx_pouring"
  "drink.mp3 fx_drink"
  "mixing2.mp3 fx_mixing"
  "x-ray.mp3 fx_x_ray"
  "chowk-draw.mp3 fx_chowk_draw"
  "cat-sound/0.mp3 fx_meow"
  "cat-sound/1.mp3 fx_mrrp"
  "cat-sound/cat.mp3 fx_purr"
  "thermometer.wav fx_thermometer"
)

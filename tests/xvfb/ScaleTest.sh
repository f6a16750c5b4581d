#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program at the scale factors of today's screens (1, 1.5 and 2,
# set through QT_SCALE_FACTOR, and 2 and 1.5 set through the X resource
# Xft.dpi as desktops do), with several monitors, and with scale factors
# and positions that make no sense. Run under xserver.sh with a 2048x1536
# screen and no window manager (windows stand exactly where they are
# placed); its server never resets, so the resources set between two runs
# of the program stay.
#   ScaleTest.sh TICKWELL_EXECUTABLE DEFAULT_FILES_DIR MONITORS_HELPER
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
exe=$1
defaults=$2
monitors=$3
pid=""
trap 'kill -TERM $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$work"' EXIT
copy_program "$exe" "$defaults" "$work"

# Each run is named after what it tries (for the checks of its end).
run=""
start() {  # start NAME [ENV-ASSIGNMENT...]
  run=$1
  launch "$work/log" "$work" "${@:2}" ./tickwell
  button=$(wait_window 600 --onlyvisible "ポコリン")
}
# Ends the run with SIGTERM and checks its status and its sanitizer reports.
stop() {
  stop_run "$run" "$pid" "$work/log"
  status=$last_status
}
# The button's place in the X server's pixels, "x,y".
button_at() {
  screen_origin "$button" | tr ' ' ','
}
# Whether the button stands at "x,y" (for waitfor).
button_is() { [ "$(button_at)" = "$1" ]; }
# Whether the button stands within DISTANCE of (X, Y).
button_near() {  # button_near X Y DISTANCE
  local at
  at=$(button_at)
  near "${at%,*}" "$1" "$3" && near "${at#*,}" "$2" "$3"
}
button_size() {
  [ -n "$button" ] || { echo 0; return; }
  xwininfo -id "$button" | awk '/Width:/ {print $NF}'
}
saved() {  # saved KEY: the value in [pos]
  awk -F= -v key="$1" '/^\[/{s=($0=="[pos]")} s && $1==key {print $2}' "$work/tickwell.ini"
}
# Rounds a product: round MULTIPLICAND FACTOR
round() { awk -v a="$1" -v s="$2" 'BEGIN {printf "%d", a * s + 0.5}'; }
# Whether two numbers lie within a distance: near A B DISTANCE
near() { awk -v a="$1" -v b="$2" -v d="$3" 'BEGIN {exit !((a - b) <= d && (b - a) <= d)}'; }
# Takes the screenshot NAME until its pixel (X, Y) is not black (the
# screen's background).
painted() {  # painted NAME X Y
  shot "$1"
  [ "$(pixel "$work/$1.png" "$2" "$3")" != "0,0,0" ]
}
# A press and hold of the left button at a point of the X server, in
# pixels, until the clock window of the size WxH shows (up to 20 s).
pressed=""
press_at() {  # press_at X Y WxH
  pressed=$3
  xdotool mousemove "$1" "$2" mousedown 1
  waitfor 20 window_shown "$pressed"
}
# Releases, and waits until the clock window has closed.
release() {
  xdotool mouseup 1
  for _ in $(seq 200); do
    window_shown "$pressed" || return 0
    nap 0.1
  done
  return 1
}
# Presses the button at (X, Y), prints where the clock window of the given
# size opened ("x,y"), and releases.
clock_on_press() {  # clock_on_press X Y WxH
  press_at "$1" "$2" "$3"
  window_at_size "$3"
  release
}

# Xft.dpi in the X server's resources (192 dots per inch is a scale of 2);
# no argument removes the resources.
set_dpi() {  # set_dpi [DPI]
  if [ -n "${1:-}" ]; then
    printf 'Xft.dpi:\t%s\n' "$1" | xrdb -nocpp -merge
  else
    xrdb -nocpp -remove
  fi
}

# --- 1. Press, hold, drag and restart at each scale factor. The button is
# saved at left 100, top 60 (logical pixels); the X server counts device
# pixels, the scale factor times as many.
for how in QT_SCALE_FACTOR=1 QT_SCALE_FACTOR=1.5 QT_SCALE_FACTOR=2 Xft.dpi=192 Xft.dpi=144; do
  case $how in
    QT_SCALE_FACTOR=*) s=${how#*=}; envs=("$how") ;;
    Xft.dpi=*) s=$(awk -v d="${how#*=}" 'BEGIN {print d / 96}'); envs=(); set_dpi "${how#*=}" ;;
  esac
  printf '[pos]\nleft=100\ntop=60\n' >"$work/tickwell.ini"
  start "$how" "${envs[@]}"
  expect="$(round 100 $s),$(round 60 $s)"
  waitfor 10 button_is "$expect"
  check "$how: the button at ($expect)" $([ "$(button_at)" = "$expect" ]; echo $?)
  check "$how: the button $(button_size) pixels wide" $(near "$(button_size)" "$(round 47 $s)" 1; echo $?)
  # The centre of the button: 23 logical pixels in from its corner.
  cx=$(round 123 $s)
  cy=$(round 83 $s)
  clock_side=$(round 400 $s)
  walked=""
  for i in 1 2 3; do
    press_at "$cx" "$cy" "${clock_side}x${clock_side}"
    clock=$(window_at_size "${clock_side}x${clock_side}")
    if [ "$i" = 1 ] && [ -n "$clock" ]; then
      # The opening grows from the centre: once the dial's left edge shows
      # the clock is fully open.
      waitfor 20 painted "clock-$s" $((${clock%,*} + clock_side / 20)) $((${clock#*,} + clock_side / 2))
    fi
    release
    [ "$(button_at)" = "$expect" ] || walked="$walked press $i: $(button_at)"
  done
  check "$how: three presses leave the button in place${walked}" $([ -z "$walked" ]; echo $?)
  # The clock is centred on the 2048x1536 screen.
  check "$how: the clock ${clock_side}x${clock_side} centred (at $clock)" \
    $(near "${clock%,*}" $(( (2048 - clock_side) / 2 )) 2 && near "${clock#*,}" $(( (1536 - clock_side) / 2 )) 2; echo $?)
  # Drawn at device pixels: within the face, many 2 x 2 blocks of device
  # pixels hold two colours (a face drawn at logical size and enlarged has
  # none at scale 2). The window stands at even device pixels.
  if [ "$s" = 2 ] && [ -n "$clock" ]; then
    convert "$work/clock-$s.png" -crop "800x800+${clock%,*}+${clock#*,}" +repage "$work/face.png"
    convert "$work/face.png" -sample 50% -sample 200% "$work/blocks.png"
    mixed=$(compare -metric AE "$work/face.png" "$work/blocks.png" null: 2>&1)
    check "$how: the face is drawn at device pixels ($mixed of 640000 pixels differ from their block's first)" \
      $([ "${mixed%%.*}" -gt 6400 ] 2>/dev/null; echo $?)
  fi
  # A drag by the ring (logical 3, 23 in from the corner) by 150, 90
  # logical pixels.
  xdotool mousemove "$(round 103 $s)" "$cy" mousedown 1
  for step in 1 2 3; do
    xdotool mousemove "$(round $((103 + 50 * step)) $s)" "$(round $((83 + 30 * step)) $s)"
    sleep 0.2
  done
  xdotool mouseup 1
  waitfor 10 button_near "$(round 250 $s)" "$(round 150 $s)" 2
  dragged=$(button_at)
  check "$how: the drag moved the button to ($dragged), about ($(round 250 $s),$(round 150 $s))" \
    $(near "${dragged%,*}" "$(round 250 $s)" 2 && near "${dragged#*,}" "$(round 150 $s)" 2; echo $?)
  press_at "$(round 273 $s)" "$(round 173 $s)" "${clock_side}x${clock_side}"
  release
  check "$how: a press after the drag leaves it there ($(button_at))" $([ "$(button_at)" = "$dragged" ]; echo $?)
  stop
  left=$(saved left)
  top=$(saved top)
  check "$how: the exit saved the logical place ($left, $top)" \
    $(near "$left" 250 1 && near "$top" 150 1 && near "$(round $left $s)" "${dragged%,*}" 1 && near "$(round $top $s)" "${dragged#*,}" 1; echo $?)
  # Started again, the button comes back where it was left.
  start "$how, restarted" "${envs[@]}"
  waitfor 10 button_is "$dragged"
  again=$(button_at)
  stop
  check "$how: restarted at ($again), saved again as ($(saved left), $(saved top))" \
    $([ "$again" = "$dragged" ] && [ "$(saved left)" = "$left" ] && [ "$(saved top)" = "$top" ]; echo $?)
  set_dpi
done

# --- 1b. The button's inner circle at scale 2, with pictures of one colour
# each (the pedestal light, the centre dark): where the centre's rim crosses
# a 2 x 2 block of device pixels, the block holds both colours. A rim cut at
# logical pixels leaves every block of one colour. The box around the
# centre starts at even device pixels (button at 200, centre 8 logical
# pixels in).
convert -size 90x90 xc:'#e0d0a0' BMP3:"$work/flat-pedestal.bmp"
convert -size 60x60 xc:'#205080' BMP3:"$work/flat-centre.bmp"
printf '[pos]\nleft=100\ntop=60\n[bitmap]\ndaiza=%s\nbutton=%s\n' \
  "$work/flat-pedestal.bmp" "$work/flat-centre.bmp" >"$work/tickwell.ini"
start "QT_SCALE_FACTOR=2, pictures of one colour" QT_SCALE_FACTOR=2
waitfor 10 button_is 200,120
waitfor 10 painted inner 246 166
stop
convert "$work/inner.png" -crop 64x64+214+134 +repage "$work/rim.png"
convert "$work/rim.png" -sample 50% -sample 200% "$work/rim-blocks.png"
mixed=$(compare -metric AE "$work/rim.png" "$work/rim-blocks.png" null: 2>&1)
centre=$(pixel "$work/inner.png" 246 166)
check "QT_SCALE_FACTOR=2: the centre's rim is cut at device pixels ($mixed pixels differ from their block's first; centre $centre)" \
  $([ "${mixed%%.*}" -ge 40 ] 2>/dev/null && [ "$centre" = "32,80,128" ]; echo $?)

# --- 2. Scale factors and positions that make no sense.
for how in QT_SCALE_FACTOR=0 QT_SCALE_FACTOR=abc QT_SCALE_FACTOR=-2 QT_SCALE_FACTOR=1e400; do
  printf '[pos]\nleft=100\ntop=60\n' >"$work/tickwell.ini"
  start "$how" "$how"
  waitfor 10 button_is 100,60
  at=$(button_at)
  check "$how: the button is shown at ($at)" $([ -n "$button" ] && [ "$at" = "100,60" ]; echo $?)
  clock=$(clock_on_press 123 83 400x400)
  check "$how: the clock opened at ($clock)" $([ "$clock" = "824,568" ]; echo $?)
  stop
  check "$how: the exit saved the place (status $status)" \
    $([ "$status" -eq 0 ] && [ "$(saved left)" = 100 ] && [ "$(saved top)" = 60 ]; echo $?)
done

printf '[pos]\nleft=50000\ntop=-40000\n' >"$work/tickwell.ini"
start "a place far off" QT_SCALE_FACTOR=2
waitfor 10 button_is 1948,0
check "a place far off every monitor comes onto it ($(button_at))" $([ "$(button_at)" = "1948,0" ]; echo $?)
stop

# A clock of radius 300 at scale 3 on a 1280x800 monitor: 1800 device
# pixels across, larger than the monitor; it opens overhanging it evenly.
# (Set once the program runs, as the toolkit reads the monitors anew when it
# starts.)
printf '[pos]\nleft=100\ntop=60\n[tokei]\nsize=300\n' >"$work/tickwell.ini"
start "scale 3, radius 300" QT_SCALE_FACTOR=3
"$monitors" set SMALL 1280x800+0+0 primary >/dev/null
# Nothing outside the program shows when it has read the new monitor (the
# button stays where it is): it is given a moment.
sleep 1.5
press_at "$(round 123 3)" "$(round 83 3)" 1800x1800
clock=$(window_at_size 1800x1800)
shot scale3
release
stop
check "scale 3, radius 300: the clock opens centred on the monitor, overhanging it ($clock)" \
  $(near "${clock%,*}" $(( (1280 - 1800) / 2 )) 3 && near "${clock#*,}" $(( (800 - 1800) / 2 )) 3; echo $?)
# (The next start of the toolkit clears the monitor anyway.)
"$monitors" del SMALL >/dev/null 2>&1

# --- 3. Two monitors side by side on the wide screen: LEFT 1024x768+0+0
# (primary) and RIGHT 1024x768+1024+0. The toolkit reads the monitors anew
# when it starts, which clears monitors set before, so they are set once
# the program runs.
printf '[pos]\nleft=1500\ntop=60\n' >"$work/tickwell.ini"
start "two monitors"
# RIGHT first: with LEFT alone for a moment the program, reading the
# monitors then, would rightly move the button onto LEFT.
"$monitors" set RIGHT 1024x768+1024+0
"$monitors" set LEFT 1024x768+0+0 primary >/dev/null
# The button stays where it is: nothing shows when the program has read the
# monitors, so it is given a moment.
sleep 1.5
check "two monitors: the button stays on RIGHT ($(button_at))" $([ "$(button_at)" = "1500,60" ]; echo $?)
press_at 1523 83 400x400
clock=$(window_at_size 400x400)
shot right
release
check "the clock opens centred on RIGHT, round (1536, 384) (at $clock)" $([ "$clock" = "1336,184" ]; echo $?)
# Dragged by its ring onto LEFT.
xdotool mousemove 1503 83 mousedown 1 mousemove 1003 83 sleep 0.2 mousemove 503 83 sleep 0.2 mousemove 303 83 sleep 0.2 mouseup 1
waitfor 10 button_is 300,60
check "dragged onto LEFT ($(button_at))" $([ "$(button_at)" = "300,60" ]; echo $?)
clock=$(clock_on_press 323 83 400x400)
check "the clock opens centred on LEFT (at $clock)" $([ "$clock" = "312,184" ]; echo $?)
xdotool mousemove 303 83 mousedown 1 mousemove 803 83 sleep 0.2 mousemove 1303 83 sleep 0.2 mousemove 1503 83 sleep 0.2 mouseup 1
waitfor 10 button_is 1500,60
check "dragged back onto RIGHT ($(button_at))" $([ "$(button_at)" = "1500,60" ]; echo $?)
# RIGHT unplugged while the program runs: the button comes onto LEFT, 50
# pixels in from the edge it lay beyond.
"$monitors" del RIGHT
waitfor 20 button_is 974,60
check "RIGHT removed: the button moved onto LEFT ($(button_at))" $([ "$(button_at)" = "974,60" ]; echo $?)
clock=$(clock_on_press 997 83 400x400)
check "the clock opens centred on LEFT (at $clock)" $([ "$clock" = "312,184" ]; echo $?)
stop
check "the exit saved the place on LEFT ($(saved left), $(saved top))" $([ "$(saved left)" = 974 ] && [ "$(saved top)" = 60 ]; echo $?)
"$monitors" del LEFT >/dev/null 2>&1

[ "$failed" -eq 0 ] || cat "$work/log"
summary scale

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A countdown as a user runs it, under a real X server with a window manager
# and a faked clock: right press on the button, "カウントダウンタイマー...",
# 0 h 1 min typed, Start, Close; a minute later the countdown fires with the
# countdown face and the blinking button, and a press after its first two
# seconds stops it. Run under an X server of its own (xserver.sh) with a 1024x768 screen.
#   CountdownTest.sh TICKWELL_EXECUTABLE DEFAULT_FILES_DIR
# With TICKWELL_SHOTS set to a folder, the screenshots are kept there.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
exe=$1
defaults=$2
pid=""
wm=""
cleanup() {
  [ -n "$pid" ] && kill -TERM $pid 2>/dev/null && wait $pid 2>/dev/null
  [ -n "$wm" ] && kill -TERM $wm 2>/dev/null && wait $wm 2>/dev/null
  rm -f "$work"/differ?.png
  if [ -n "${TICKWELL_SHOTS:-}" ]; then mkdir -p "$TICKWELL_SHOTS" && cp "$work"/*.png "$TICKWELL_SHOTS"/; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Any error message of the program fails the run, not only the sanitizers'.
bad_log='[Ee]rror|[Ss]anitizer'

# Colours are counted give or take 2 %.
near=(-alpha off -fuzz 2%)
# Pixels that differ between two pictures in a region.
differ() {  # differ PICTURE1 PICTURE2 REGION
  convert "$1" -crop "$3" +repage "$work/differ1.png"
  convert "$2" -crop "$3" +repage "$work/differ2.png"
  compare -metric AE "$work/differ1.png" "$work/differ2.png" null: 2>&1
}
clock_at() { echo "@2026-12-15 $1" >"$work/faketime"; }

openbox >/dev/null 2>&1 &
wm=$!
wait_wm

copy_program "$exe" "$defaults" "$work"
# The last duration started, which the dialog shows; the user types over it.
printf '[timer0]\nhh=2\nmm=30\n' >"$work/tickwell.ini"
# The program's clock starts shortly before midnight and runs on in real
# time, so the countdown runs across midnight. The dispatcher sleeps until
# the due moment on the monotonic clock, so the test lets the minute really
# pass rather than moving the faked clock (a jump that no kernel would
# report). The fake time library comes ahead of the sanitizer runtime of
# test builds.
clock_at 23:59:20
launch "$work/log" "$work" ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$libfaketime" \
  FAKETIME_TIMESTAMP_FILE="$work/faketime" FAKETIME_CACHE_DURATION=1 FAKETIME_DONT_FAKE_MONOTONIC=1 \
  ./tickwell
wait_window 300 "ポコリン" >/dev/null
# Whether the screenshot NAME shows something other than black at (X, Y).
shot_until 20 plain lit plain 382 142
button=45x45+360+120

# --- The menu and the dialog.
menu_keys 382 142 Down Down Return
dialog=$(wait_window 100 --onlyvisible "カウントダウンタイマー設定")
check "the menu opens the countdown dialog" $([ -n "$dialog" ]; echo $?)
waitfor 10 framed "$dialog"
shot dialog-stopped
geometry=$(xdotool getwindowgeometry "$dialog" | awk '/Geometry/{print $2}')
check "client area 361x209 ($geometry)" $([ "$geometry" = "361x209" ]; echo $?)
# The Close button has the focus; Tab goes round to the hours, then the minutes.
xdotool key --delay 120 Tab 0 Tab 1 Tab space
started=$(date +%s)
stored() { grep -q $'^hh=0$' "$work/tickwell.ini" && grep -q $'^mm=1$' "$work/tickwell.ini"; }
waitfor 10 stored
shot dialog-running
check "Start stores the typed duration" $(grep -q $'^hh=0$' "$work/tickwell.ini" && grep -q $'^mm=1$' "$work/tickwell.ini"; echo $?)
xdotool key alt+c
waitfor 10 bash -c '! xdotool search --onlyvisible --name "カウントダウンタイマー設定"'
check "Close hides the dialog" $?
marked() { [ "$(differ "$work/plain.png" "$work/marked.png" $button)" -gt 20 ]; }
shot_until 10 marked marked
marks=$(differ "$work/plain.png" "$work/marked.png" $button)
check "the button carries the timer mark ($marks pixels)" $([ "$marks" -gt 20 ]; echo $?)

# --- At the minute it fires: the clock window with the countdown face. Its
# window is looked for (cheap) until two minutes after the start; it must
# not come before the minute is over.
fired=1
waitfor 120 window_shown 400x400 || fired=0
rang=$(date +%s%N)
after=$(($(date +%s) - started))
check "the countdown fires a minute after the start ($after s), not before" \
  $([ $fired -eq 1 ] && [ "$after" -ge 59 ]; echo $?)
# The face fully drawn: white ring backgrounds.
opened() { [ "$(count $work/ringing.png $face "rgb(255,255,255)" "${near[@]}")" -gt 5000 ]; }
face=400x400+312+184
shot_until 10 ringing opened
# The countdown face: white ring backgrounds with the turning fuchsia and
# navy slices; none of the analog dial's colour (236,255,203).
whites=$(count $work/ringing.png $face "rgb(255,255,255)" "${near[@]}")
fuchsia=$(count $work/ringing.png $face "rgb(255,0,255)" "${near[@]}")
dial=$(count $work/ringing.png $face "rgb(236,255,203)" "${near[@]}")
echo "white $whites, fuchsia $fuchsia, analog dial $dial"
check "the countdown face shows" $([ "$whites" -gt 5000 ] && [ "$fuchsia" -gt 30 ] && [ "$dial" -eq 0 ]; echo $?)
# The centre swaps every 500 ms: both pictures show.
blink_colours 20 382 142
check "the button blinks ($seen)" $([ "$kinds" -ge 2 ]; echo $?)

# --- A press after its first two seconds stops it; slot 0 is disarmed, so
# the mark goes.
past_guard $rang
press_and_hold 382 142
waitfor 10 clock_closed
shot stopped1
sleep 0.6
shot stopped2
check "blinking ended" $([ "$(differ $work/stopped1.png $work/stopped2.png $button)" -eq 0 ]; echo $?)
check "the clock closed at the release" $([ "$(pixel $work/stopped2.png 512 200)" = "0,0,0" ]; echo $?)
left=$(differ "$work/plain.png" "$work/stopped2.png" $button)
check "the mark is gone: the countdown is disarmed ($left pixels differ)" $([ "$left" -eq 0 ]; echo $?)

# --- Opened again, the dialog is stopped and shows the stored duration.
menu_keys 382 142 Down Down Return
dialog=$(wait_window 100 --onlyvisible "カウントダウンタイマー設定")
shot dialog-again
check "the dialog opens again" $([ -n "$dialog" ]; echo $?)
xdotool key alt+c
waitfor 10 bash -c '! xdotool search --onlyvisible --name "カウントダウンタイマー設定"'

stop_run "the program" $pid "$work/log"
pid=""

summary countdown

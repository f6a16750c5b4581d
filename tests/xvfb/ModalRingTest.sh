#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A ring stopped under each of the program's windows that hold the rest of
# the program (modal dialogs and message boxes), on a desktop with openbox
# and trayer (an XEmbed notification area). For every window of the table:
# it is opened and typed into, an alarm rings under it and is stopped by a
# left press on the tray icon, rings again and is stopped by a press on the
# button's centre; the window stays open throughout and keeps what was typed
# (its OK then saves it). The faked clock is moved before each ring (a
# relative offset in the file libfaketime reads), a new day each time; a
# released key makes the program look at the time again. Run under an X
# server of its own (xserver.sh) with a 1024x768 screen.
#   ModalRingTest.sh TICKWELL_EXECUTABLE BUILT_EXE_DIR [SCREENSHOT_DIR]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
exe=$1
built=$2
shots=${3:-}
prog=$work/prog
pid=""
wm=""
tray=""
cleanup() {
  # What the program said, when something failed (or the script ended early).
  [ "$failed" -eq 0 ] && [ -z "$pid" ] || cat "$work/log" 2>/dev/null
  [ -n "$pid" ] && kill -KILL $pid 2>/dev/null
  for h in $wm $tray; do kill -TERM "$h" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
wait_wm
start_tray() {
  trayer --edge bottom --align right --widthtype pixel --width 64 --heighttype pixel --height 32 \
    --SetDockType true --transparent false --tint 0x808080 >>"$work/trayer.log" 2>&1 &
  tray=$!
}
# The tray icon's centre on the screen, from the panel's window tree.
tray_icon_centre() {
  local panel
  # (xwininfo without a window would wait for a click on one.)
  panel=$(xdotool search --name '^panel$' 2>/dev/null | head -n 1)
  [ -n "$panel" ] || return 1
  xwininfo -tree -id "$panel" | awk '/"tickwell" "tickwell"/ {
      split($0, a, ")  "); split(a[2], g, " "); split(g[1], s, /[x+]/); split(g[2], p, "+");
      print p[2] + int(s[1] / 2), p[3] + int(s[2] / 2); found = 1; exit } END { exit !found }'
}
export -f tray_icon_centre
start_tray

# Slot 1 at 07:30 and slot 2 at 08:00, both ringing again each day; slot 2's
# sound cannot be played ("再生エラー" at each of its rings). The dial
# picture is missing: a box at start-up.
copy_program "$exe" "$built" "$prog" tickwell.html
printf 'RIFF\0\0\0\0not a wave at all' >"$prog/broken.wav"
cat >"$prog/tickwell.ini" <<INI
[timer]
onset=1
hh=7
mm=30
one=0
[timer2]
onset=1
hh=8
mm=0
one=0
wavepath=$prog/broken.wav
[bitmap]
facepath=$prog/no-such-dial.bmp
INI
# The faked clock: the wall clock plus an offset, read again at most once a
# second.
day=0
set_clock() {  # set_clock HH:MM:SS [SECONDS]: that time $day days after 2026-12-15, less SECONDS
  local offset=$(($(date -d "2026-12-15 $1 $day days" +%s) - ${2:-0} - $(date +%s)))
  if [ "$offset" -ge 0 ]; then offset=+$offset; fi
  echo "$offset" >"$work/faketime"
}
set_clock 06:00:00
launch "$work/log" "$prog" ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 \
  LD_PRELOAD="$libfaketime" FAKETIME_TIMESTAMP_FILE="$work/faketime" FAKETIME_CACHE_DURATION=1 \
  FAKETIME_DONT_FAKE_MONOTONIC=1 ./tickwell
check "the button shows" $(waitfor 60 button_window; echo $?)
check "the tray icon is docked" $(waitfor 20 tray_icon_centre; echo $?)

# The program's boxes carry its name as their title, like the button.
boxes() {  # the visible boxes of the program, one id a line
  local button w
  button=$(button_window)
  for w in $(xdotool search --onlyvisible --name '^ポコリン$' 2>/dev/null); do
    [ "$w" != "$button" ] && echo "$w"
  done
}
boxes_shown() { [ "$(boxes | wc -l)" -eq "$1" ]; }
titled() {  # titled TITLE: a visible window with that title
  xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1
}
clock_closed() { ! window_shown 400x400; }
# The program's menu shows: a window of the program that the window manager
# does not frame (override-redirect), taller than a tooltip, narrower than
# the clock.
menu_shown() {
  local w
  for w in $(visible_windows); do
    xwininfo -id "$w" | awk '/Override Redirect State: yes/ {o=1} /Width:/ {w=$NF}
      /Height:/ {h=$NF} END {exit !(o && h > 100 && w < 300)}' && return 0
  done
  return 1
}
# The slot at HH:MM rings on a new day: the clock 12 s before it, and the
# program made to look at the time (it sleeps until the next slot falls due
# by the monotonic clock, which the faked clock does not move): a key
# released in the window WINDOW, activated first, or without one a click on
# the centre, twice, once libfaketime has surely read its file again (once
# more than a second, counted in whole seconds, has passed since it last
# did) and again a moment later, for a loaded machine. The blinking is
# waited for, then the first two seconds of the ring, during which no press
# stops it.
ring() {  # ring HH:MM [WINDOW]
  day=$((day + 1))
  set_clock "$1:00" 12
  for pause in 3 2; do
    nap "$pause"
    if [ -n "${2:-}" ]; then
      xdotool windowactivate --sync "$2" 2>/dev/null
      xdotool windowfocus --sync "$2" key shift 2>/dev/null
    else
      xdotool mousemove 382 142 click 1
    fi
  done
  blink_colours 20 382 142
  [ "$kinds" -ge 2 ] || return 1
  sleep 2.5
}
by_tray() { xdotool mousemove $(tray_icon_centre) click 1; }
by_centre() { xdotool mousemove 382 142 click 1; }
# Rings under the window WINDOW (its title TITLE, or "box" for a message
# box) and stops the ring once by the tray icon, once by the centre.
ring_and_stop() {  # ring_and_stop NAME HH:MM WINDOW TITLE [BOXES-AFTER-EACH...]
  local how n=0
  for how in by_tray by_centre; do
    n=$((n + 1))
    ring "$2" "$3"
    check "$1: rings under it (${seen# })" $?
    $how
    check "$1: $how stops the ring" $(waitfor 10 clock_closed && blinking_ended 382 142; echo $?)
    shot "stopped-$how-${1// /-}"
    if [ "$4" = box ]; then
      check "$1: the box is still open after $how ($(boxes | wc -l))" \
        $(boxes_shown "${5:-1}"; echo $?)
    else
      check "$1: \"$4\" is still open after $how" $([ -n "$(titled "$4")" ]; echo $?)
    fi
  done
}
section() { awk -v s="[$1]" '$0 == s {f=1; next} /^\[/ {f=0} f' "$prog/tickwell.ini"; }
has_keys() {  # has_keys SECTION KEY=VALUE...: the file holds them in the section
  local kv
  for kv in "${@:2}"; do section "$1" | grep -qx "$kv" || return 1; done
}
menu() {  # menu N: the Nth entry of the menu from a right press on the centre
  local keys=()
  for _ in $(seq "$1"); do keys+=(Down); done
  menu_keys 382 142 "${keys[@]}" Return
}

# --- The start-up box (the dial picture is missing), answered by nobody.
box=$(boxes | head -n 1)
check "the start-up box shows" $([ -n "$box" ]; echo $?)
ring_and_stop "start-up box" 07:30 "$box" box
xdotool windowactivate --sync "$box" key Return
check "start-up box: its OK closes it" $(waitfor 10 boxes_shown 0; echo $?)

# --- "再生エラー": each ring of slot 2 opens one; the rings are stopped
# under the first and under both.
ring 08:00
check "再生エラー: the failed sound opens the box" $(waitfor 20 boxes_shown 1; echo $?)
first=$(boxes | head -n 1)
check "再生エラー: the slot rings on, silent, under the box (${seen# })" $([ "$kinds" -ge 2 ]; echo $?)
by_tray
check "再生エラー: by_tray stops the ring" $(waitfor 10 clock_closed && blinking_ended 382 142; echo $?)
shot stopped-under-playback-error
check "再生エラー: the box is still open" $(boxes_shown 1; echo $?)
ring 08:00 "$first"
check "再生エラー: rings again, a second box ($(boxes | wc -l))" $(waitfor 20 boxes_shown 2; echo $?)
by_centre
check "再生エラー: by_centre stops the ring" $(waitfor 10 clock_closed && blinking_ended 382 142; echo $?)
check "再生エラー: both boxes are still open" $(boxes_shown 2; echo $?)
for _ in 1 2; do
  xdotool windowactivate --sync "$(boxes | tail -n 1)" key Return 2>/dev/null
  nap 0.5
done
check "再生エラー: the boxes close with their OK" $(waitfor 10 boxes_shown 0; echo $?)

# --- タイマー設定: panel 3's hour and minute typed; OK saves them after
# the rings.
menu 1
dialog=$(wait_window 100 --onlyvisible "タイマー設定")
check "タイマー設定 opens" $([ -n "$dialog" ]; echo $?)
waitfor 10 framed "$dialog"
read -r dx dy <<<"$(screen_origin "$dialog")"
xdotool mousemove $((dx + 218)) $((dy + 120 + 20)) click 1 key ctrl+a type 6
xdotool key Tab ctrl+a
xdotool type 15
ring_and_stop "タイマー設定" 07:30 "$dialog" "タイマー設定"
shot stopped-under-alarm-dialog

# --- The options dialog of panel 3, unrolled over the alarm dialog: its
# automatic stop checked and its seconds typed, OK saves them.
shown=$(visible_windows | wc -l)
xdotool mousemove $((dx + 261)) $((dy + 120 + 85)) click 1
waitfor 10 windows_shown $((shown + 1))
options=""
for w in $(visible_windows); do
  xwininfo -id "$w" | grep -q 'Width: 330' && options=$w
done
check "the options dialog unrolls ($options)" $([ -n "$options" ]; echo $?)
sleep 1
ox=0 oy=0
[ -n "$options" ] && read -r ox oy <<<"$(screen_origin "$options")"
xdotool mousemove $((ox + 30)) $((oy + 135)) click 1
xdotool mousemove $((ox + 140)) $((oy + 135)) click 1 key ctrl+a type 42
ring_and_stop "options dialog" 07:30 "$options" "タイマー設定"
check "options dialog: still unrolled" $(xwininfo -id "$options" | grep -q IsViewable; echo $?)
shot stopped-under-options
xdotool windowactivate --sync "$options" key Return
check "options dialog: its OK saves the seconds typed before the rings" \
  $(waitfor 10 has_keys timer3 limit=1 times=42; echo $?)
xdotool windowactivate --sync "$dialog" key Return
check "タイマー設定: its OK saves panel 3's time typed before the rings" \
  $(waitfor 10 has_keys timer3 hh=6 mm=15; echo $?)
check "タイマー設定 closes" $(waitfor 10 bash -c '! xdotool search --onlyvisible --name "^タイマー設定$"'; echo $?)

# --- カウントダウンタイマー設定: hours and minutes typed, Start after the
# rings stores them.
menu 2
dialog=$(wait_window 100 --onlyvisible "カウントダウンタイマー設定")
check "カウントダウンタイマー設定 opens" $([ -n "$dialog" ]; echo $?)
waitfor 10 framed "$dialog"
xdotool key --delay 120 Tab 2 Tab 5
ring_and_stop "カウントダウンタイマー設定" 07:30 "$dialog" "カウントダウンタイマー設定"
xdotool windowactivate --sync "$dialog" key --delay 120 Tab space
check "カウントダウンタイマー設定: Start stores the duration typed before the rings" \
  $(waitfor 10 has_keys timer0 hh=2 mm=5; echo $?)
xdotool key alt+c
check "カウントダウンタイマー設定 closes" \
  $(waitfor 10 bash -c '! xdotool search --onlyvisible --name "^カウントダウンタイマー設定$"'; echo $?)

# --- 設定: the clock size moved by three steps with the keyboard; OK saves it.
menu 3
dialog=$(wait_window 100 --onlyvisible "設定")
check "設定 opens" $([ -n "$dialog" ]; echo $?)
waitfor 10 framed "$dialog"
xdotool windowactivate --sync "$dialog" key Right Right Right
ring_and_stop "設定" 07:30 "$dialog" "設定"
xdotool windowactivate --sync "$dialog" key Return
check "設定: its OK saves the size set before the rings" $(waitfor 10 has_keys tokei size=203; echo $?)

# --- バージョン情報.
menu 6
dialog=$(wait_window 100 --onlyvisible "バージョン情報")
check "バージョン情報 opens" $([ -n "$dialog" ]; echo $?)
ring_and_stop "バージョン情報" 07:30 "$dialog" "バージョン情報"
xdotool windowactivate --sync "$dialog" key Return
check "バージョン情報 closes" $(waitfor 10 bash -c '! xdotool search --onlyvisible --name "^バージョン情報$"'; echo $?)

# --- The help window, which holds nothing up.
menu 5
dialog=$(wait_window 100 --onlyvisible "ポコリン ヘルプ")
check "the help window opens" $([ -n "$dialog" ]; echo $?)
ring_and_stop "help window" 07:30 "$dialog" "ポコリン ヘルプ"
xdotool windowactivate --sync "$dialog" key Escape

# --- The notification area goes and comes back while タイマー設定 is open:
# the centre stops the ring without it, the icon docked anew stops the next.
menu 1
dialog=$(wait_window 100 --onlyvisible "タイマー設定")
waitfor 10 framed "$dialog"
kill -TERM "$tray"
wait "$tray" 2>/dev/null
tray=""
check "the notification area is gone" $(waitfor 15 bash -c '! xdotool search --name "^panel$"'; echo $?)
ring 07:30 "$dialog"
check "without a tray: rings under タイマー設定" $?
by_centre
check "without a tray: by_centre stops the ring" $(waitfor 10 clock_closed && blinking_ended 382 142; echo $?)
start_tray
check "the tray icon docks again during the dialog" $(waitfor 20 tray_icon_centre; echo $?)
ring 07:30 "$dialog"
check "tray back: rings under タイマー設定" $?
by_tray
check "tray back: by_tray stops the ring" $(waitfor 10 clock_closed && blinking_ended 382 142; echo $?)
check "tray back: タイマー設定 is still open" $([ -n "$(titled "タイマー設定")" ]; echo $?)

# --- With nothing ringing, a press brings the dialog to the front: a right
# press on the tray icon opens no menu.
xmessage -geometry 700x500+150+150 "in front of the dialog" &
cover_pid=$!
waitfor 10 xdotool search --onlyvisible --name '^xmessage$'
cover=$(xdotool search --onlyvisible --name '^xmessage$' | head -n 1)
xdotool windowactivate --sync "$cover"
xdotool mousemove $(tray_icon_centre) click 3
check "nothing ringing: a right press on the tray icon brings the dialog to the front" \
  $(waitfor 15 bash -c "xprop -root _NET_ACTIVE_WINDOW | grep -q '$(printf '0x%x' "$dialog")\$'"; echo $?)
check "nothing ringing: the right press opened no menu" $(! menu_shown; echo $?)
xdotool windowactivate --sync "$cover"
by_centre
check "nothing ringing: a press on the centre brings it to the front" \
  $(waitfor 15 bash -c "xprop -root _NET_ACTIVE_WINDOW | grep -q '$(printf '0x%x' "$dialog")\$'"; echo $?)
kill -TERM "$cover_pid" 2>/dev/null
xdotool windowactivate --sync "$dialog" key Escape
check "タイマー設定 closes" $(waitfor 10 bash -c '! xdotool search --onlyvisible --name "^タイマー設定$"'; echo $?)

stop_run "the program" $pid "$work/log"
pid=""
summary modal-ring

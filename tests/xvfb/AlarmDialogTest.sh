#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The alarm dialog as a user reaches it: a right press on the button, the
# menu's "タイマー...", slot 1 set with the keyboard and armed, OK. Also shows
# the options dialog unrolled for a lower and an upper panel. Run under an X server of its own
# an X server of its own (xserver.sh) with a 1024x768 screen; a window manager frames the dialogs.
#   AlarmDialogTest.sh TICKWELL_EXECUTABLE DEFAULT_FILES_DIR [SHOT_DIR]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
exe=$1
defaults=$2
shots=${3:-}
pid=
wm=
trap 'kill -TERM $pid $wm 2>/dev/null; wait $pid $wm 2>/dev/null; rm -rf "$work"' EXIT

# Waits for a shown window with the title and prints its id.
window() { wait_window 100 --onlyvisible "$1"; }
click() { xdotool mousemove "$1" "$2" click 1; }
# The pixels of a colour in a box of the last screenshot NAME, at least N.
at_least() {  # at_least N NAME REGION COLOUR
  [ "$(count "$work/$2.png" "$3" "$4")" -ge "$1" ]
}
# The menu from a right press on the button; keys once it shows.
menu() { menu_keys 382 142 "$@"; }
# A dialog window found and framed by the window manager, its place read
# once the frame stands.
framed_dialog() {  # framed_dialog TITLE
  local w
  w=$(window "$1") || return 1
  waitfor 10 framed "$w"
  echo "$w"
}

openbox >/dev/null 2>&1 &
wm=$!
wait_wm
copy_program "$exe" "$defaults" "$work"
# Slots 2 and 4 armed; 1, 3, 5 and 6 released.
cat >"$work/tickwell.ini" <<'INI'
[timer2]
onset=1
hh=6
mm=30
[timer4]
onset=1
hh=18
mm=15
INI
launch "$work/log" "$work" ./tickwell
window "ポコリン" >/dev/null

# The menu opens at the button's left + 50, top + 50; its first item is
# "タイマー...".
menu Down Return
dialog=$(framed_dialog "タイマー設定")
check "the menu opens the alarm dialog" $?
read -r dx dy <<<"$(screen_origin "$dialog")"
shot_until 10 dialog at_least 300 dialog 60x6+$((dx + 344 + 2))+$((dy + 2)) '#FFFBF0'
# An armed panel is cream, a released one button face.
check "panel 2 armed (cream)" $([ "$(count "$work/dialog.png" 60x6+$((dx + 344 + 2))+$((dy + 2)) '#FFFBF0')" -ge 300 ]; echo $?)
check "panel 1 released" $([ "$(count "$work/dialog.png" 60x6+$((dx + 2))+$((dy + 2)) '#FFFBF0')" -eq 0 ]; echo $?)

# Options of panel 5: unrolls upwards, its lower edge just above the row's
# options buttons; of panel 2: downwards under the first row.
shown=$(visible_windows | wc -l)
click $((dx + 261)) $((dy + 240 + 85))
waitfor 10 windows_shown $((shown + 1))
shot_until 10 options5 at_least 290 options5 300x1+$((dx + 20))+$((dy + 240 + 72 - 1)) '#000000'
check "options above panel 5: the frame's lower edge in the row above the buttons" \
  $([ "$(count "$work/options5.png" 300x1+$((dx + 20))+$((dy + 240 + 72 - 1)) '#000000')" -ge 290 ]; echo $?)
xdotool key Escape
waitfor 10 windows_shown "$shown"
click $((dx + 344 + 261)) $((dy + 85))
waitfor 10 windows_shown $((shown + 1))
shot_until 10 options2 at_least 290 options2 300x1+$((dx + 344 + 20))+$((dy + 113 + 5)) '#000000'
check "options under panel 2: the frame's top edge under the row" \
  $([ "$(count "$work/options2.png" 300x1+$((dx + 344 + 20))+$((dy + 113 + 5)) '#000000')" -ge 290 ]; echo $?)
xdotool key Escape
waitfor 10 windows_shown "$shown"

# Release panels 2 and 4 and press OK: no slot is armed any more, and the
# mark leaves the button.
click $((dx + 344 + 40)) $((dy + 74))
click $((dx + 344 + 40)) $((dy + 120 + 74))
click $((dx + 515)) $((dy + 385))
waitfor 10 bash -c '! xdotool search --onlyvisible --name "タイマー設定"'
check "OK closes the dialog" $?
released() { grep -A1 -E '^\[timer[24]\]' "$work/tickwell.ini" | grep -c '^onset=0' | grep -qx 2; }
waitfor 10 released
check "the file holds slots 2 and 4 released" $?
no_mark() { [ "$(count "$work/released.png" 45x45+360+120 '#800080')" -eq 0 ]; }
shot_until 10 released no_mark
check "the mark has left the button" $([ "$(count "$work/released.png" 45x45+360+120 '#800080')" -eq 0 ]; echo $?)

# Slot 1 with the keyboard: 7 in the hour, Tab, 45 in the minute; armed with
# its "セット"; Enter in the minute field presses OK.
menu Down Return
dialog=$(framed_dialog "タイマー設定")
check "the menu opens the alarm dialog again" $?
read -r dx dy <<<"$(screen_origin "$dialog")"
click $((dx + 218)) $((dy + 20))
xdotool key ctrl+a
xdotool type 7
xdotool key Tab ctrl+a
xdotool type 45
click $((dx + 40)) $((dy + 36))
shot before_ok
xdotool key Return
waitfor 10 bash -c '! xdotool search --onlyvisible --name "タイマー設定"'
check "the dialog closes on Enter" $?
armed() { awk '/^\[timer\]/{s=1;next} /^\[/{s=0} s' "$work/tickwell.ini" | tr '\n' ' ' | grep -q 'onset=1 hh=7 mm=45'; }
waitfor 10 armed
check "the file holds slot 1 armed at 7:45" $?
shot_until 10 armed at_least 10 armed 45x45+360+120 '#800080'
check "the button carries the mark" $([ "$(count "$work/armed.png" 45x45+360+120 '#800080')" -ge 10 ]; echo $?)

stop_run "the program" $pid "$work/log"
pid=
summary

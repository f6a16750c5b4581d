#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The settings dialog in the whole program under a real X server, as a user
# drives it: a right press on the button, "設定...", the clock size moved
# with the keyboard while the clock window follows, a colour picked through
# the chooser, OK; the settings file holds the new values and the next press
# shows them. Then the About box. Run under an X server of its own (xserver.sh) with a 1024x768 screen
# and no window manager (windows stand exactly where they are placed).
#   SettingsTest.sh TICKWELL_EXECUTABLE DEFAULT_FILES_DIR
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
exe=$1
defaults=$2
pid=""
trap '[ -n "$pid" ] && kill -TERM $pid 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
# Any error message of the program fails the run, not only the sanitizers'.
bad_log='[Ee]rror|[Ss]anitizer'

copy_program "$exe" "$defaults" "$work"
launch "$work/log" "$work" ./tickwell
wait_window 300 --onlyvisible "ポコリン" >/dev/null

# The menu opens at the button's corner + 50; "設定..." is its third entry.
menu_keys 382 142 Down Down Down Return
dialog=$(wait_window 100 --onlyvisible "設定")
check "the settings dialog opens" $([ -n "$dialog" ]; echo $?)
waitfor 10 window_shown 400x400
check "the clock window shows as the preview (400 x 400)" \
  $([ "$(window_at_size 400x400)" = "312,184" ]; echo $?)

# The clock-size slider has the keyboard: ten steps right make the radius 210.
xdotool key Right Right Right Right Right Right Right Right Right Right
waitfor 10 window_shown 420x420
at=$(window_at_size 420x420)
check "the clock window follows the slider, re-centred ($at)" $([ "$at" = "302,174" ]; echo $?)
shot_until 10 preview lit preview 306 384
check "the preview is drawn at its new size" \
  $([ "$(pixel $work/preview.png 306 384)" != "0,0,0" ]; echo $?)

# 時針 (hour hand) opens the colour chooser; its list picks 赤 (red).
xdotool mousemove 60 214 click 1
chooser=$(wait_window 100 --onlyvisible "色設定")
check "the colour chooser opens" $([ -n "$chooser" ]; echo $?)
# Its list of colours drops down (a window of its own) at a click.
shown=$(visible_windows | wc -l)
xdotool mousemove 115 169 click 1
waitfor 10 windows_shown $((shown + 1))
for _ in $(seq 14); do xdotool key Down; done
xdotool key Return
red() { [ "$(pixel $work/chooser.png 390 230)" = "255,0,0" ]; }
shot_until 10 chooser red
check "the chooser's background is the chosen red" \
  $([ "$(pixel $work/chooser.png 390 230)" = "255,0,0" ]; echo $?)
xdotool mousemove 261 213 click 1
waitfor 10 bash -c '! xdotool search --onlyvisible --name "色設定"'
# OK of the settings dialog.
xdotool mousemove 222 365 click 1
waitfor 10 bash -c '! xdotool search --name "設定"'
check "the dialog closed" $?
check "the file holds the new clock size" $(grep -q '^size=210' "$work/tickwell.ini"; echo $?)
check "the file holds the new hour hand colour" $(grep -q '^hh=clRed' "$work/tickwell.ini"; echo $?)
check "the preview closed with the dialog" $([ -z "$(window_at_size 420x420)" ]; echo $?)

# The next press shows the clock at its new size.
xdotool mousemove 382 142 mousedown 1
waitfor 10 window_shown 420x420
at=$(window_at_size 420x420)
shot_until 10 pressed lit pressed 306 384
xdotool mouseup 1
[ -n "${SETTINGS_TEST_SHOTS:-}" ] && cp "$work"/*.png "$SETTINGS_TEST_SHOTS"/
check "the next press shows the new size ($at)" $([ "$at" = "302,174" ]; echo $?)
check "and draws it there" $([ "$(pixel $work/pressed.png 306 384)" != "0,0,0" ]; echo $?)
clock_closed() { ! window_shown 420x420; }
waitfor 10 clock_closed

# The About box: sixth entry; its default button closes it.
menu_keys 382 142 Down Down Down Down Down Down Return
about=$(wait_window 100 --onlyvisible "バージョン情報")
check "the About box opens" $([ -n "$about" ]; echo $?)
in_middle() { xwininfo -id "$about" | grep -q "Absolute upper-left X:  368"; }
waitfor 10 in_middle
info=$(xwininfo -id "$about")
check "the About box is 288 x 175 in the middle" \
  $(echo "$info" | grep -q "Width: 288" && echo "$info" | grep -q "Height: 175" &&
    echo "$info" | grep -q "Absolute upper-left X:  368" &&
    echo "$info" | grep -q "Absolute upper-left Y:  296"; echo $?)
xdotool key Return
waitfor 10 bash -c '! xdotool search --name "バージョン情報"'
check "its button closes it" $?

stop_run "the program" $pid "$work/log"
pid=""
summary settings

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program under a real X server: the shaped desktop button dragged
# by its ring (with and without a window manager), an alarm armed in the
# settings file that blinks, opens the clock with balls and stops on a press,
# and the end of the desktop session.
# Run under an X server of its own (xserver.sh) with a 1024x768 screen.
#   ProgramTest.sh TICKWELL_EXECUTABLE DEFAULT_FILES_DIR END_SESSION ROOT_MESSAGES
# END_SESSION is the test's session manager (EndSession.cpp), ROOT_MESSAGES
# the listener for requests to the window manager (RootMessages.cpp).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
exe=$1
defaults=$2
end_session=$3
root_messages=$4
pid=""
wm=""
listener=""
trap 'kill -KILL $pid $wm $listener 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
# Any error message of the program fails a run, not only the sanitizers'.
bad_log='[Ee]rror|[Ss]anitizer'

# Start the program copied into a folder of its own (settings beside it);
# each run writes a log of its own. The program runs with the variables
# given, under the command given (the session manager) if any.
runs=0
start() {  # start [NAME=VALUE...] [COMMAND...]
  copy_program "$exe" "$defaults" "$work"
  # Without the dial picture the start-up shows its message box.
  if [ "${no_dial:-}" = 1 ]; then rm -f "$work/文字盤Clock#1.bmp"; fi
  runs=$((runs + 1))
  log=$work/run$runs.log
  launch "$log" "$work" "$@" ./tickwell
  # A start under load (sanitizers, a busy machine) can take a while.
  wait_window 600 --onlyvisible "ポコリン" >/dev/null
}
# Whether a window stands at "X Y" (for waitfor).
origin_is() {  # origin_is WINDOW "X Y"
  [ "$(screen_origin "$1")" = "$2" ]
}
stop() {  # stop NAME: SIGTERM, then the exit status and the log are checked
  stop_run "$1" $pid "$log"
  pid=""
}

# --- 1. The shaped button at its default place (left 360, top 120, 45 px).
start
shot_until 10 button lit button 382 142
# The root window is black where nothing is drawn.
check "desktop shows outside the round button" $([ "$(pixel $work/button.png 361 121)" = "0,0,0" ]; echo $?)
check "pedestal ring inside the circle" $([ "$(pixel $work/button.png 364 142)" != "0,0,0" ]; echo $?)
centre=$(pixel $work/button.png 382 142)
check "centre picture in the middle ($centre)" $([ "$centre" != "0,0,0" ]; echo $?)
# The one-pixel crescent below and to the right is the dark window colour.
check "shadow crescent at the lower right" $([ "$(pixel $work/button.png 405 142)" = "64,64,64" ]; echo $?)
check "no crescent at the upper left" $([ "$(pixel $work/button.png 360 142)" != "64,64,64" ]; echo $?)
# Dragged by its ring 200 px right and down. Without a window manager no
# one offers the system's move: the button follows the mouse itself.
button=$(button_window)
drag 364 142 200 200
waitfor 10 origin_is "$button" "560 320"
at=$(screen_origin "$button")
check "dragged by the ring, the button stands at 560,320 ($at)" $([ "$at" = "560 320" ]; echo $?)
# A quick click on the centre (press and release together, as a tap): the
# clock opens and closes with it. The right click sent after it opens the
# menu only once both were handled; the clock is hidden by then.
menu_shown() {  # a window of the program on the root, taller than a tooltip, not the clock
  xwininfo -root -children | awk '/"tickwell" "tickwell"/ {
      split($0, a, ")  "); split(a[2], g, " "); split(g[1], s, /[x+]/);
      if (s[2] > 100 && s[1] "x" s[2] != "400x400") found = 1 } END { exit !found }'
}
export -f menu_shown
xdotool mousemove 582 342 click 1 click 3
check "the right click after the quick click opens the menu" $(waitfor 10 menu_shown; echo $?)
check "the quick click left the clock closed" $(! program_window 400x400 >/dev/null; echo $?)
xdotool key Escape
stop "the plain start"
check "exit writes the dragged position" \
  $(grep -qx 'left=560' "$work/tickwell.ini" && grep -qx 'top=320' "$work/tickwell.ini"; echo $?)

# --- 2. An alarm armed for 07:30 in a program started at 07:29:58.
cat >"$work/tickwell.ini" <<'INI'
[timer]
onset=1
hh=7
mm=30
INI
# The fake time library is preloaded directly (the faketime wrapper would
# stand between the signal and the program); it comes ahead of the sanitizer
# runtime of test builds.
start ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$libfaketime" FAKETIME="@2026-12-15 07:29:58" FAKETIME_DONT_FAKE_MONOTONIC=1
# It rings from 07:30:00: the clock window opens.
waitfor 90 window_shown 400x400
check "the alarm opens the clock window" $?
rang=$(date +%s%N)
# The opening grows from the centre: the top of the dial shows once it is
# fully open.
shot_until 10 opened lit opened 512 200
# The centre swaps every 500 ms: both pictures show.
blink_colours 20 382 142
check "the centre blinks ($seen)" $([ "$kinds" -ge 2 ]; echo $?)
# Two pictures of the open clock, for the checks that follow.
shot ring1
shot ring2
clock=$(pixel $work/ring1.png 512 200)
check "the clock window opened in the middle ($clock)" $([ "$clock" != "0,0,0" ]; echo $?)
# The balls: red and blue pixels inside the dial, where neither the frames
# nor the hands have such colours.
count_where() {  # count_where PICTURE FX-CONDITION
  convert "$1" -crop 300x300+362+234 +repage -fx "($2)?1:0" -format "%[fx:int(mean*w*h+0.5)]" info:
}
reds=$(( $(count_where $work/ring1.png "r>0.7&&g<0.35&&b<0.35") + $(count_where $work/ring2.png "r>0.7&&g<0.35&&b<0.35") ))
blues=$(( $(count_where $work/ring1.png "b>0.7&&r<0.35&&g<0.5") + $(count_where $work/ring2.png "b>0.7&&r<0.35&&g<0.5") ))
echo "red ball pixels $reds, blue ball pixels $blues"
check "red and blue balls on the face" $([ "$reds" -gt 200 ] && [ "$blues" -gt 200 ]; echo $?)
# A press on the centre after the first two seconds stops the alarm (one
# within them would not): the rest of the two seconds, and a little more,
# is waited for.
past_guard $rang
press_and_hold 382 142
waitfor 10 clock_closed
shot stopped1
# Two looks more than a blink's 500 ms apart.
sleep 0.6
shot stopped2
a=$(pixel $work/stopped1.png 382 142)
b=$(pixel $work/stopped2.png 382 142)
check "blinking ended ($a / $b)" $([ "$a" = "$b" ] && [ "$a" = "$centre" ]; echo $?)
check "the clock closed at the release" $([ "$(pixel $work/stopped2.png 512 200)" = "0,0,0" ]; echo $?)
stop "the alarm"
check "the ring-once alarm is saved disarmed" $(awk '/^\[timer\]/{s=1;next} /^\[/{s=0} s&&/^onset=0/{f=1} END{exit !f}' "$work/tickwell.ini"; echo $?)

# --- 3. SIGTERM while a start-up message box is open (the dial picture is
# missing): the box closes and the program closes like the exit command,
# saving the position and the armed alarms. The file comes from Windows.
printf '; \x83\x7c\x83\x52\x83\x8a\x83\x93\r\n[pos]\r\ntop=300\r\nleft=200\r\n[timer2]\r\nonset=1\r\nhh=8\r\nmm=0\r\n' >"$work/tickwell.ini"
cp "$work/tickwell.ini" "$work/before.ini"
no_dial=1 start
two_windows() { [ "$(xdotool search --onlyvisible --name "ポコリン" 2>/dev/null | wc -l)" -ge 2 ]; }
waitfor 30 two_windows
shot_until 10 box lit box 222 322
boxes=$(xdotool search --name "ポコリン" 2>/dev/null | wc -l)
check "the start-up box is open ($boxes window)" $([ "$boxes" -ge 1 ]; echo $?)
check "the button shows under the box" $([ "$(pixel $work/box.png 222 322)" != "0,0,0" ]; echo $?)
stop "SIGTERM while the start-up box is open"
check "shut-down wrote the slots' armed flags" $(grep -q $'^\\[timer3\\]\r$' "$work/tickwell.ini" && grep -q $'^onset=0\r$' "$work/tickwell.ini"; echo $?)
check "shut-down kept the position and the armed alarm" $(grep -q $'^top=300\r$' "$work/tickwell.ini" && grep -q $'^left=200\r$' "$work/tickwell.ini" && awk '/^\[timer2\]/{s=1;next} /^\[/{s=0} s&&/^onset=1/{f=1} END{exit !f}' "$work/tickwell.ini"; echo $?)
check "the Windows comment is kept byte for byte" $([ "$(head -c 12 "$work/tickwell.ini" | od -An -tx1)" = "$(head -c 12 "$work/before.ini" | od -An -tx1)" ]; echo $?)
check "nothing beside the settings file" $([ -z "$(ls "$work" | grep 'tickwell.ini.')" ]; echo $?)

# --- 3b. No window manager at all (no workspaces, no task lists): the
# button carries the states that keep it out of task lists and on every
# workspace on its own window, a press opens the clock, and the program
# writes nothing on its error stream.
start env
button=$(button_window)
check "without a window manager the button carries its desktop states ($(xprop -id "$button" _NET_WM_STATE _NET_WM_DESKTOP | tr '\n' ' '))" \
  $(xprop -id "$button" _NET_WM_STATE | grep -q '_NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER' &&
    xprop -id "$button" _NET_WM_DESKTOP | grep -q '= 4294967295$'; echo $?)
eval "$(xdotool getwindowgeometry --shell "$button")"
xdotool mousemove $((X + 23)) $((Y + 23)) sleep 0.2 mousedown 1
check "a press opens the clock" $(waitfor 15 program_window 400x400; echo $?)
xdotool mouseup 1
check "the clock closes at the release" $(waitfor 15 bash -c '! program_window 400x400'; echo $?)
stop "no window manager"
check "nothing on the error stream ($(head -c 300 "$log"))" $([ ! -s "$log" ]; echo $?)

# --- 4. Under a window manager the drag is the window manager's own move
# (the program hands the press over to it); the button stands where it was
# dropped and exit saves that place.
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
wait_wm
start
waitfor 10 button_window
button=$(button_window)
check "under openbox the button stands at its saved place ($(screen_origin "$button"))" \
  $([ "$(screen_origin "$button")" = "200 300" ]; echo $?)
# The hand-over is a request on the root window, which a listener of our
# own hears beside the window manager: a move (action 8) of the button's
# window with the left button, from the point pressed.
"$root_messages" >"$work/root-messages.txt" 2>&1 &
listener=$!
waitfor 10 grep -qx ready "$work/root-messages.txt"
drag 204 322 150 100
waitfor 10 origin_is "$button" "350 400"
at=$(screen_origin "$button")
check "dragged under openbox, the button stands at 350,400 ($at)" $([ "$at" = "350 400" ]; echo $?)
asked="_NET_WM_MOVERESIZE window=$button x=204 y=322 action=8 button=1"
check "the drag was handed to the window manager ($(grep -c MOVERESIZE "$work/root-messages.txt") requests heard)" \
  $(grep -qx "$asked" "$work/root-messages.txt"; echo $?)
kill -TERM $listener
wait $listener 2>/dev/null
listener=""
stop "the drag under openbox"
check "exit writes the dragged position" \
  $(grep -q $'^left=350\r$' "$work/tickwell.ini" && grep -q $'^top=400\r$' "$work/tickwell.ini"; echo $?)
kill -TERM $wm
wait $wm 2>/dev/null
wm=""

# --- 5. The end of the desktop session. The program runs as the client of
# a session manager, which first asks it to save its initial state (the
# program runs on) and, later, ends the session: at the request to save its
# data the program closes as the exit command does, saving the place it was
# dragged to, and ends well.
start "$end_session"
waitfor 30 grep -q "save 1 done" "$log"
check "the save of the initial state leaves the program running" \
  $(kill -0 $pid 2>/dev/null && grep -q "save 1 done (success)" "$log"; echo $?)
button=$(button_window)
drag 354 422 -100 -100
waitfor 10 origin_is "$button" "250 300"
check "dragged to 250,300 before the session ends ($(screen_origin "$button"))" \
  $([ "$(screen_origin "$button")" = "250 300" ]; echo $?)
kill -USR1 $pid
end_run "the end of the session" $pid "$log"
check "the program answered the session's end and left on it, not waiting to be told to die" \
  $(grep -q "save 2 done (success)" "$log" && grep -q "client closed its connection" "$log" &&
    ! grep -q "Die sent" "$log"; echo $?)
check "the end of the session saved the position" \
  $(grep -q $'^left=250\r$' "$work/tickwell.ini" && grep -q $'^top=300\r$' "$work/tickwell.ini"; echo $?)

summary program

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program on a small desktop, driven as a user drives it: openbox as the
# window manager and trayer as an XEmbed notification area. Every menu entry
# from a right press on the centre and from the tray icon, the tray icon's
# presses during an alarm, and the one-copy-per-user rule (a second start,
# a killed first copy, two starts at once). Run under an X server of its own (xserver.sh) with a
# 1024x768 screen; TICKWELL_SLOW_START names the library that holds a start
# back (tests/support/SlowStart.cpp).
#   SessionTest.sh TICKWELL_EXECUTABLE BUILT_EXE_DIR [SCREENSHOT_DIR]
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
[ -f "${TICKWELL_SLOW_START:-}" ] || { echo "TICKWELL_SLOW_START names no library" >&2; exit 1; }
exe=$1
built=$2
shots=${3:-}
prog=$work/prog
pid=""
helpers=()
cleanup() {
  [ -n "$pid" ] && kill -KILL $pid 2>/dev/null
  for h in "${helpers[@]}"; do kill -TERM "$h" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
shot() {  # keeps a screenshot only when a folder was given, straight in it
  if [ -n "$shots" ]; then import -window root "$shots/$1.png"; fi
}

# --- the desktop
openbox --sm-disable >"$work/openbox.log" 2>&1 &
helpers+=($!)
wait_wm

copy_program "$exe" "$built" "$prog" tickwell.html

start() {  # start [ENV...]: the program from its own folder, waiting for its button
  launch "$work/log" "$prog" "$@" ./tickwell
  if waitfor 60 button_window; then
    # For the record: the window manager lost the first map request.
    grep -h "asking again" "$work/log" 2>/dev/null | sed 's/^/note: /'
    return 0
  fi
  # What the screen held instead, for the report.
  echo "no button after 60 s; the program's windows:"
  xwininfo -root -tree | grep -E '"tickwell"|ポコリン'
  report_windows "$pid"
  echo "--- the window manager's log:"
  cat "$work/openbox.log"
  echo "--- the program's log:"
  cat "$work/log"
  return 1
}
# The open menu: a window of the program straight on the root, taller than
# a tooltip. Prints WIDTHxHEIGHT+X+Y.
menu_geometry() {
  xwininfo -root -children | awk '/"tickwell" "tickwell"/ {
      split($0, a, ")  "); split(a[2], g, " "); split(g[1], s, /[x+]/);
      if (s[2] > 100) { print g[1]; found = 1 } } END { exit !found }'
}
# The tray icon's centre on the screen, from the panel's window tree.
tray_icon_centre() {
  local panel
  panel=$(xdotool search --name '^panel$' | head -n 1) || return 1
  xwininfo -tree -id "$panel" | awk '/"tickwell" "tickwell"/ {
      split($0, a, ")  "); split(a[2], g, " "); split(g[1], s, /[x+]/); split(g[2], p, "+");
      print p[2] + int(s[1] / 2), p[3] + int(s[2] / 2); found = 1; exit } END { exit !found }'
}
titled() {  # titled TITLE: a visible window with that title (the window system adds the name)
  xdotool search --onlyvisible --name "^$1( — ポコリン)?\$"
}
above() {  # the button is kept above the others
  xprop -id "$(button_window)" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE
}
onfront_in_file() { awk '/^\[pos\]/{s=1;next} /^\[/{s=0} s&&/^onfront=/{print substr($0, 9)}' "$prog/tickwell.ini"; }

# For the conditions that waitfor runs in a shell of their own.
export -f button_window menu_geometry tray_icon_centre titled above

# How a user opens the menu: a right press on the centre, or on the tray icon.
open_from_centre() {
  xdotool mousemove 382 142 click 3
  waitfor 15 menu_geometry
}
open_from_tray() {
  local c
  c=$(tray_icon_centre) || return 1
  xdotool mousemove $c click 3
  waitfor 15 menu_geometry
}
choose() {  # choose N: the Nth entry (separators are skipped), by the keyboard
  local keys=()
  for _ in $(seq "$1"); do keys+=(Down); done
  # The menu takes the keyboard a moment after it shows.
  sleep 0.3
  xdotool key --delay 40 "${keys[@]}" Return
}

# --- 1. Start: the button; the notification area starts after the program
# (as a panel may at login) and takes the icon in.
start
check "the button shows" $?
trayer --edge bottom --align right --widthtype pixel --width 64 --heighttype pixel --height 32 \
  --SetDockType true --transparent false --tint 0x808080 >"$work/trayer.log" 2>&1 &
helpers+=($!)
waitfor 10 xdotool search --name '^panel$'
check "the tray icon is docked in trayer ($(tray_icon_centre))" $(waitfor 10 tray_icon_centre; echo $?)
shot session-start

# --- 2. The menu from the centre opens at (left + 50, top + 50).
open_from_centre
check "right press on the centre opens the menu ($(menu_geometry))" $?
check "the menu opens at (410, 170)" $(menu_geometry | grep -q '+410+170$'; echo $?)
shot menu-centre
xdotool key Escape
check "Escape closes the menu" $(waitfor 15 bash -c '! menu_geometry'; echo $?)

# --- 3. The menu from the tray icon opens at the mouse.
open_from_tray
check "right press on the tray icon opens the menu ($(menu_geometry))" $?
shot menu-tray
xdotool key Escape
waitfor 15 bash -c '! menu_geometry' 

# --- 4. Every entry, from the centre and from the tray icon.
# Entries that open a window: number in the menu, window title.
dialogs=(
  "1|タイマー設定"
  "2|カウントダウンタイマー設定"
  "3|設定"
  "5|ポコリン ヘルプ"
  "6|バージョン情報"
)
for opener in open_from_centre open_from_tray; do
  for d in "${dialogs[@]}"; do
    n=${d%%|*}
    title=${d#*|}
    $opener
    choose "$n"
    waitfor 10 titled "$title"
    check "$opener: entry $n opens \"$title\"" $?
    shot "entry$n-$opener"
    w=$(titled "$title" | head -n 1)
    xdotool windowactivate --sync "$w" key Escape 2>/dev/null
    check "$opener: \"$title\" closes again" $(waitfor 10 bash -c "! titled '$title'"; echo $?)
  done
  # "常に最前面に表示" twice: the mark, the file and the stacking as they were.
  before=$(onfront_in_file 2>/dev/null)
  $opener
  choose 4
  waitfor 15 bash -c '! above' 
  check "$opener: always on top off: no longer above ($(onfront_in_file))" $([ "$(onfront_in_file)" = "0" ] && ! above; echo $?)
  $opener
  choose 4
  waitfor 15 above
  check "$opener: always on top again: above ($(onfront_in_file))" $([ "$(onfront_in_file)" = "1" ] && above; echo $?)
  [ -n "$before" ] && check "$opener: onfront as it was" $([ "$(onfront_in_file)" = "$before" ]; echo $?)
done

# --- 5. A second start: ends at once with status 0, the settings file
# untouched byte for byte, and the first copy comes to the front.
xmessage -geometry +600+400 "another window" &
helpers+=($!)
waitfor 10 xdotool search --onlyvisible --name '^xmessage$'
other=$(xdotool search --onlyvisible --name '^xmessage$' | head -n 1)
xdotool windowactivate --sync "$other"
check "another window is active first" $([ "$(xdotool getactivewindow)" = "$other" ]; echo $?)
cp "$prog/tickwell.ini" "$work/before.ini"
first=$pid
t0=$(date +%s%N)
launch "$work/log2" "$prog" ./tickwell
wait_gone 30 $pid
t1=$(date +%s%N)
echo "the second start ended after $(((t1 - t0) / 1000000)) ms"
end_run "the second start" $pid "$work/log2"
pid=$first
check "the settings file is unchanged byte for byte" $(cmp -s "$work/before.ini" "$prog/tickwell.ini"; echo $?)
check "the second start showed nothing" $([ "$(button_window | wc -l)" -eq 1 ] && ! titled "ポコリン ヘルプ" >/dev/null; echo $?)
# The button comes forward without taking the focus: the window in use keeps it.
button=$(button_window)
check "the first copy's button shows above the others" $(above; echo $?)
check "the window in use keeps the focus" $(sleep 0.5; [ "$(xdotool getactivewindow)" = "$other" ]; echo $?)
check "the first copy runs on" $(kill -0 $pid; echo $?)

# Press-and-hold on the centre (left, middle, left with SHIFT) opens the
# clock and leaves the focus with the window in use, during the hold and
# after the release.
# The clock fully open: the top of its dial shows.
hold_lit() { import -window root "$work/hold.png" && [ "$(pixel "$work/hold.png" 512 200)" != "0,0,0" ]; }
for how in "1" "2" "shift 1"; do
  b=${how#shift }
  xdotool mousemove 382 142 sleep 0.2
  [ "$how" != "$b" ] && xdotool keydown shift
  xdotool mousedown "$b"
  waitfor 10 window_shown 400x400
  waitfor 10 hold_lit
  during=$(xdotool getactivewindow)
  xdotool mouseup "$b"
  [ "$how" != "$b" ] && xdotool keyup shift
  waitfor 10 clock_closed
  after=$(xdotool getactivewindow)
  check "press-and-hold ($how): the clock opened, the window in use kept the focus ($during, $after)" \
    $([ "$(pixel "$work/hold.png" 512 200)" != "0,0,0" ] && [ "$during" = "$other" ] && [ "$after" = "$other" ]; echo $?)
done

# --- 6. The tray icon during an alarm: the program killed and started again
# at 07:29:59 with an alarm at 07:30 (the kill leaves its lock behind). The
# start is held back 4 s before the program's main(), as a busy machine's
# loading of the libraries can: the alarm falls due meanwhile, its 2-second
# window passes, and it rings late.
kill -KILL $pid
end_run "the killed copy" $pid "$work/log" 137
check "the killed copy left its lock behind" $([ -e "$TICKWELL_LOCK_DIR/Kvvzy1470.lock" ]; echo $?)
cat >"$prog/tickwell.ini" <<'INI'
[timer]
onset=1
hh=7
mm=30
INI
start ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 LD_PRELOAD="$libfaketime $TICKWELL_SLOW_START" \
  TICKWELL_SLOW_START_MS=4000 FAKETIME="@2026-12-15 07:29:59" FAKETIME_DONT_FAKE_MONOTONIC=1
check "a stale lock does not block the next start" $?
# It rings from 07:30:00: the clock window opens; the top of its dial shows
# once the opening is over.
waitfor 90 window_shown 400x400
rang=$(date +%s%N)
ring_lit() { import -window root "$work/ring.png" && [ "$(pixel "$work/ring.png" 512 200)" != "0,0,0" ]; }
waitfor 10 ring_lit
check "the clock opened for the alarm" $([ "$(pixel "$work/ring.png" 512 200)" != "0,0,0" ]; echo $?)
# The centre shows two pictures in turn.
blink_colours 20 382 142
check "the centre blinks ($seen)" $([ "$kinds" -ge 2 ]; echo $?)
# The menu opens from the tray icon also while the alarm rings.
open_from_tray
check "the tray menu opens during the alarm" $?
shot menu-tray-ringing
xdotool key Escape
waitfor 15 bash -c '! menu_geometry' 
# A double click on the tray icon: the first press stops the alarm, the
# second only brings the button forward. A press stops it only after its
# first two seconds.
past_guard $rang
xdotool mousemove $(tray_icon_centre) click --repeat 2 --delay 80 1
waitfor 10 clock_closed
blinking_ended 382 142
status=$?
check "the double click stopped the blinking ($seen)" $status
check "the clock closed" $([ "$(pixel "$work/still4.png" 512 200)" = "0,0,0" ]; echo $?)
button=$(button_window)
# The tray menu opened before made the button the active window (for its
# keyboard); the presses on the icon leave it so.
check "the button is the active window" $([ "$(xdotool getactivewindow)" = "$button" ]; echo $?)
stop_run "SIGTERM after the alarm" $pid "$work/log"
pid=""
check "the stopped ring-once alarm is saved disarmed" $(awk '/^\[timer\]/{s=1;next} /^\[/{s=0} s&&/^onset=0/{f=1} END{exit !f}' "$prog/tickwell.ini"; echo $?)

# --- 6b. An alarm missed before the program existed does not ring at its
# start: a shell that has slept 8 s execs the program at 07:30:03, a second
# after the 07:30 alarm's window closed. The process is older than the
# program; the alarm stays armed, unrung, and is saved so.
cat >"$prog/tickwell.ini" <<'INI'
[timer]
onset=1
hh=7
mm=30
INI
# (The faked clock is given to the program alone: it starts at 07:30:03.)
launch "$work/log" "$prog" ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 sh -c \
  "sleep 8; exec env LD_PRELOAD='$libfaketime' FAKETIME='@2026-12-15 07:30:03' FAKETIME_DONT_FAKE_MONOTONIC=1 ./tickwell"
check "the program started by a shell's exec shows its button" $(waitfor 60 button_window; echo $?)
# Its first looks at the alarms are long past when the screen is read.
nap 3
seen=""
for i in 1 2 3 4 5 6; do
  import -window root "$work/calm$i.png"
  seen="$seen $(pixel "$work/calm$i.png" 382 142)"
  nap 0.35
done
kinds=$(echo $seen | tr ' ' '\n' | sort -u | wc -l)
check "the alarm missed before the start does not ring: no clock ($seen)" \
  $(! window_shown 400x400 && [ "$kinds" -eq 1 ]; echo $?)
stop_run "SIGTERM of the program a shell exec'd" $pid "$work/log"
pid=""
check "the unrung ring-once alarm is saved armed" $(awk '/^\[timer\]/{s=1;next} /^\[/{s=0} s&&/^onset=1/{f=1} END{exit !f}' "$prog/tickwell.ini"; echo $?)

# --- 7. Two starts at the same moment: exactly one runs, the other ends
# with status 0.
launch "$work/log" "$prog" ./tickwell
p1=$pid
launch "$work/log" "$prog" ./tickwell
p2=$pid
waitfor 60 button_window
# The copy that lost may retry for a while before it hands over and ends:
# its end is waited for.
one_ended() { ! kill -0 $p1 2>/dev/null || ! kill -0 $p2 2>/dev/null; }
waitfor 60 one_ended
alive=0
for p in $p1 $p2; do kill -0 $p 2>/dev/null && alive=$((alive + 1)); done
check "two starts at once: exactly one runs ($alive)" $([ "$alive" -eq 1 ]; echo $?)
check "two starts at once: one button" $([ "$(button_window | wc -l)" -eq 1 ]; echo $?)
for p in $p1 $p2; do
  if kill -0 $p 2>/dev/null; then
    pid=$p
  else
    end_run "the other start" $p "$work/log"
  fi
done

# --- 7b. Every start of the user finds the same lock whatever its
# XDG_RUNTIME_DIR says (a start from a terminal may lack it, or carry
# another user's): without the tests' own lock folder, a first copy started
# with a runtime directory, then starts without one, with a file, with
# another user's folder and with a folder that is not there each end with
# status 0 and leave the first running alone. (Left out where the user's
# own /run/user folder holds a running copy of the program.)
if [ -e "/run/user/$(id -u)/Kvvzy1470" ]; then
  echo "skipped: the user's runtime folder holds the lock of a running copy"
else
  stop_run "the copy of two starts" $pid "$work/log"
  start -u TICKWELL_LOCK_DIR XDG_CACHE_HOME="$work/cache"
  check "a first copy under the user's own lock" $?
  if [ ! -d "/run/user/$(id -u)" ]; then
    check "without /run/user/$(id -u) the lock is in the cache folder" \
      $([ -e "$work/cache/tickwell/Kvvzy1470.lock" ]; echo $?)
  fi
  mkdir "$work/theirs"
  if [ "$(id -u)" -eq 0 ]; then chown nobody "$work/theirs"; theirs=$work/theirs; else theirs=/; fi
  touch "$work/a-file"
  # (env takes its -u options before any assignment.)
  for runtime in "-u XDG_RUNTIME_DIR" "XDG_RUNTIME_DIR=$work/a-file" "XDG_RUNTIME_DIR=$theirs" \
    "XDG_RUNTIME_DIR=$work/not-there"; do
    (cd "$prog" && timeout 20 env -u TICKWELL_LOCK_DIR $runtime XDG_CACHE_HOME="$work/cache" \
      ./tickwell >>"$work/log2" 2>&1)
    status=$?
    check "a start with ${runtime/-u /no }: ends with status 0 ($status), one copy runs" \
      $([ "$status" -eq 0 ] && kill -0 $pid && [ "$(button_window | wc -l)" -eq 1 ]; echo $?)
  done
  log_clean "the starts under other runtime folders" "$work/log2"
fi

# --- 8. "終了" from the menu ends the program, from the tray icon and from
# the centre.
open_from_tray
choose 7
waitfor 10 bash -c "! kill -0 $pid 2>/dev/null"
check "終了 from the tray icon ends the program" $?
end_run "終了 from the tray icon" $pid "$work/log"
pid=""
check "the tray icon is gone" $(waitfor 15 bash -c '! tray_icon_centre'; echo $?)
start
open_from_centre
choose 7
waitfor 10 bash -c "! kill -0 $pid 2>/dev/null"
check "終了 from the centre ends the program" $?
end_run "終了 from the centre" $pid "$work/log"
pid=""

# --- 9. Workspaces. The button and the clock show on every workspace, no
# window of the program is in a task list or a pager (as the window manager
# has the properties, and as libwnck, the panels' library, sees them), a
# dialog opens on the workspace in view, and a press on the button brings a
# dialog hidden behind other windows or left on another workspace here.
set_desktops 4
check "openbox has four workspaces" $?
switch_to 0
start
button=$(button_window)
check "the button is on every workspace ($(desktop_of "$button")) and in no task list or pager" \
  $([ "$(desktop_of "$button")" = 4294967295 ] && skips "$button"; echo $?)
view=$(wnck_view $pid)
check "libwnck lists none of the program's windows as a task or in a pager ($view)" \
  $(wnck_view $pid >/dev/null && [ -n "$view" ]; echo $?)
switch_to 2
check "on workspace 2 the button shows ($(xwininfo -id "$button" | grep 'Map State'))" \
  $(waitfor 15 shown "$button"; echo $?)
xdotool mousemove 382 142 sleep 0.2 mousedown 1
waitfor 15 program_window 400x400
clock=$(program_window 400x400)
import -window root "$work/hold2.png"
check "a press there opens the clock there, on every workspace and in no task list" \
  $([ -n "$clock" ] && [ "$(pixel "$work/hold2.png" 512 200)" != "0,0,0" ] &&
    [ "$(desktop_of "$clock")" = 4294967295 ] && skips "$clock"; echo $?)
xdotool mouseup 1
waitfor 15 bash -c '! program_window 400x400'
# The alarm dialog opens on the workspace in view, out of task lists.
open_from_centre
choose 1
waitfor 10 titled "タイマー設定"
dialog=$(titled "タイマー設定" | head -n 1)
check "the alarm dialog opens on workspace 2 ($(desktop_of "$dialog")), modal, in no task list" \
  $([ "$(desktop_of "$dialog")" = 2 ] && skips "$dialog" &&
    xprop -id "$dialog" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL; echo $?)
view=$(wnck_view $pid)
check "libwnck lists none of the program's windows with the dialog open ($view)" \
  $(wnck_view $pid >/dev/null && echo "$view" | grep -q タイマー設定; echo $?)
shot workspace-dialog
# Another window in front of the dialog, then a press on the button (which
# the dialog blocks): the dialog comes to the front.
xmessage -geometry 700x500+150+150 "in front of the dialog" &
helpers+=($!)
waitfor 10 xdotool search --onlyvisible --name '^xmessage$'
cover=$(xdotool search --onlyvisible --name '^xmessage$' | head -n 1)
xdotool windowactivate --sync "$cover"
xdotool mousemove 382 142 click 1
check "a press on the button brings the dialog hidden behind another window to the front" \
  $(waitfor 15 bash -c "xprop -root _NET_ACTIVE_WINDOW | grep -q '$(printf '0x%x' "$dialog")\$'"; echo $?)
# The same from the tray icon.
xdotool windowactivate --sync "$cover"
xdotool mousemove $(tray_icon_centre) click 1
check "a press on the tray icon brings it to the front as well" \
  $(waitfor 15 bash -c "xprop -root _NET_ACTIVE_WINDOW | grep -q '$(printf '0x%x' "$dialog")\$'"; echo $?)
# Left on workspace 2 while workspace 3 shows: a press on the button there
# brings it over.
switch_to 3
xdotool mousemove 382 142 click 1
check "a press on workspace 3 brings the dialog from workspace 2 here ($(desktop_of "$dialog"))" \
  $(waitfor 15 bash -c "[ \"\$(xprop -id $dialog _NET_WM_DESKTOP | awk '{print \$NF}')\" = 3 ]" &&
    [ "$(current_desktop)" = 3 ]; echo $?)
xdotool windowactivate --sync "$dialog" key Escape
waitfor 10 bash -c '! titled "タイマー設定"'
check "the dialog closes" $?
# Workspaces removed (the one in view among them) and added while the
# program runs: the button stays in view.
set_desktops 2
check "two workspaces left: the button shows on workspace $(current_desktop)" \
  $(waitfor 15 shown "$button" && [ "$(desktop_of "$button")" = 4294967295 ]; echo $?)
set_desktops 6
switch_to 5
check "six workspaces, the sixth in view: the button shows" \
  $(waitfor 15 shown "$button" && [ "$(desktop_of "$button")" = 4294967295 ]; echo $?)
stop_run "workspaces" $pid "$work/log"
pid=""
set_desktops 1

[ "$failed" -eq 0 ] || cat "$work/log"
summary session

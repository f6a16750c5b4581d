# SPDX-License-Identifier: GPL-3.0-or-later
# What every script under tests/xvfb shares: a scratch folder with a runtime
# directory of its own, the check counter, screenshots and their pixels,
# waiting for a window, the program copied beside its default files, and the
# closing summary. Sourced by each script:
#   source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# Each script sets its own trap, which removes "$work" at the end.
set -u

work=$(mktemp -d)
# A runtime directory of this run's own, which also holds the program's
# one-copy-per-user lock (TICKWELL_LOCK_DIR), so that test runs beside each
# other, and the user's own running copy, do not meet.
export XDG_RUNTIME_DIR=$work/run
export TICKWELL_LOCK_DIR=$XDG_RUNTIME_DIR
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Pauses without a process of their own: a read that times out on a pipe
# that nobody writes into. (The polling loops pause thousands of times in a
# run, and a sleep command costs a fork and an exec each time, which adds up
# on a small machine.)
exec {nap_fd}<> <(:)
nap() {  # nap SECONDS
  read -r -t "$1" -u "$nap_fd" _ || :
}

# A folder where shot keeps a copy of every screenshot; a script that takes
# one on its command line sets it.
shots=""

passed=0
failed=0
check() {  # check NAME CONDITION-EXIT-STATUS
  if [ "$2" -eq 0 ]; then
    passed=$((passed + 1)); echo "ok: $1"
  else
    failed=$((failed + 1)); echo "FAILED: $1"
  fi
}
# The last line: "NAME: N passed, M failed" (without NAME, only the counts),
# and the status of the whole script.
summary() {  # summary [NAME]
  echo "${1:+$1: }$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# The colour of one pixel of a picture as "r,g,b" (0..255).
pixel() {  # pixel PICTURE X Y
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# The whole screen into $work/NAME.png (and into $shots when set).
shot() {  # shot NAME
  import -window root "$work/$1.png"
  if [ -n "$shots" ]; then cp "$work/$1.png" "$shots/$1.png"; fi
}
# Takes the screenshot NAME again and again, for up to SECONDS, until
# COMMAND (which reads it) succeeds: for what shows only once it is drawn.
# The checks then read the last screenshot.
shot_until() {  # shot_until SECONDS NAME COMMAND...
  local end=$((SECONDS + $1))
  while :; do
    shot "$2"
    "${@:3}" >/dev/null 2>&1 && return 0
    [ "$SECONDS" -lt "$end" ] || return 1
    nap 0.2
  done
}
# Looks at one pixel of the screen again and again until it has shown two
# colours, for up to SECONDS (a blinking picture: a loaded machine may take
# a while over each screenshot, and the program over each blink). Sets seen
# to the colours in turn and kinds to how many differ; when one colour
# showed all along, prints where the program ($pid) stands.
blink_colours() {  # blink_colours SECONDS X Y
  local end=$((SECONDS + $1)) pauses=(0.05 0.3 0.15 0.4 0.2 0.1 0.35 0.25) i=0
  seen=""
  kinds=0
  while [ "$kinds" -lt 2 ] && [ "$SECONDS" -lt "$end" ]; do
    import -window root "$work/blink.png"
    seen="$seen $(pixel "$work/blink.png" "$2" "$3")"
    kinds=$(echo $seen | tr ' ' '\n' | sort -u | wc -l)
    # Uneven pauses: looks that took as long as a blink's whole cycle
    # (a screenshot on a loaded machine can) would see one picture only.
    nap "${pauses[i++ % ${#pauses[@]}]}"
  done
  # One picture all along: where the program stands, for the report.
  if [ "$kinds" -lt 2 ] && [ -n "${pid:-}" ]; then
    echo "--- the pixel ($2, $3) showed one colour for $1 s; the program's windows and threads:"
    report_windows "$pid"
  fi
}
# Looks at the pixel (X, Y) four times over more than a second: one colour
# when the blinking there has ended (a blink swaps the picture every
# 500 ms). Sets seen to the colours in turn; the last look is kept as
# $work/still4.png.
blinking_ended() {  # blinking_ended X Y
  local i
  seen=""
  for i in 1 2 3 4; do
    import -window root "$work/still$i.png"
    seen="$seen $(pixel "$work/still$i.png" "$1" "$2")"
    nap 0.3
  done
  [ "$(echo $seen | tr ' ' '\n' | sort -u | wc -l)" -eq 1 ]
}
# How many pixels of a colour lie in the box WxH+X+Y of a picture. Options
# for convert (such as -fuzz 2%) come before the colour is matched.
count() {  # count PICTURE REGION COLOUR [CONVERT-OPTION...]
  convert "$1" -crop "$2" +repage "${@:4}" -fill black +opaque "$3" -fill white -opaque "$3" \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}

# The program's ($pid's) visible windows, one id a line.
visible_windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null; }
# Whether the program shows N visible windows (for waitfor).
windows_shown() {  # windows_shown N
  [ "$(visible_windows | wc -l)" -eq "$1" ]
}
# A right press at (X, Y) (on the button) opens the program's menu; once it
# shows, the keys are typed. (The menu takes the keyboard a moment after it
# shows, which nothing outside the program reveals: the keys wait a second,
# as a loaded machine may take that long.)
menu_keys() {  # menu_keys X Y KEY...
  local before
  before=$(visible_windows | wc -l)
  xdotool mousemove "$1" "$2" click 3
  waitfor 10 windows_shown $((before + 1))
  sleep 1
  xdotool key --delay 40 "${@:3}"
}
# Whether a window manager has framed a window (set its frame extents).
framed() {  # framed WINDOW
  xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='
}
# Waits for a window whose name matches, looking every 0.1 s for up to
# TRIES tenths of a second (of the clock on the wall, however long each look
# takes on a loaded machine); prints its id.
wait_window() {  # wait_window TRIES [XDOTOOL-SEARCH-OPTION...] NAME
  local end=$((SECONDS + ($1 + 9) / 10)) found
  shift
  local name=${*: -1}
  local options=("${@:1:$#-1}")
  while :; do
    found=$(xdotool search "${options[@]}" --name "$name" 2>/dev/null | head -n 1)
    if [ -n "$found" ]; then echo "$found"; return 0; fi
    [ "$SECONDS" -lt "$end" ] || return 1
    nap 0.1
  done
}

# The program's ($pid's) shown windows of the given size (WxH), as "x,y" of
# their top-left corner in the X server's pixels.
window_at_size() {  # window_at_size WxH
  local w
  for w in $(xdotool search --pid "$pid" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | awk -v want="$1" '
      /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
      /Width:/ {w=$NF} /Height:/ {h=$NF} /Map State: IsViewable/ {v=1}
      END { if (v && w "x" h == want) print x "," y }'
  done | head -n 1
}
# Whether the program ($pid) shows a window of the size WxH (for waitfor).
window_shown() {  # window_shown WxH
  [ -n "$(window_at_size "$1")" ]
}

# Whether the screenshot NAME ($work/NAME.png) shows something other than
# black at (X, Y).
lit() {  # lit NAME X Y
  [ "$(pixel "$work/$1.png" "$2" "$3")" != "0,0,0" ]
}
# Whether the clock window (400 x 400 at scale 1) is gone (for waitfor).
clock_closed() { ! window_shown 400x400; }
# The fake time library, preloaded straight into the program (the faketime
# wrapper would run the program under a shell of its own).
libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)

# Runs a command until it succeeds, for up to SECONDS (of the clock on the
# wall, however long each try takes): every 0.1 s for the first 2 s, then
# every 0.4 s, so that a long wait (a countdown's minute) does not keep the
# machine busy with tries.
waitfor() {  # waitfor SECONDS COMMAND...
  local end=$((SECONDS + $1)) quick=$((SECONDS + 2))
  shift
  while :; do
    "$@" >/dev/null 2>&1 && return 0
    [ "$SECONDS" -lt "$end" ] || return 1
    if [ "$SECONDS" -lt "$quick" ]; then nap 0.1; else nap 0.4; fi
  done
}

# Waits until a window manager has announced itself on the root window
# (xprop succeeds even where the property is missing, so its output is read).
wait_wm() {  # wait_wm
  waitfor 10 bash -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window'
}

# A visible window of the program with the size given (WxH); prints its id.
program_window() {  # program_window WxH
  local w
  for w in $(xdotool search --onlyvisible --class tickwell 2>/dev/null); do
    if xdotool getwindowgeometry "$w" | grep -q "Geometry: $1\$"; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
# The button: the program's visible 47 x 47 window (default size 45 + 2).
button_window() { program_window 47x47; }
# For the conditions that waitfor runs in a shell of their own.
export -f program_window button_window
# Where a window stands on the screen as the X server has it: "X Y" ("none"
# without a window: xwininfo would wait for a click on one).
screen_origin() {  # screen_origin WINDOW
  if [ -z "$1" ]; then echo none; return 1; fi
  xwininfo -id "$1" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF} END{print x, y}'
}
# A press stops a ring only after the ring's first two seconds: waits for
# the rest of them (and a little more) after the ring began at RANG (date
# +%s%N).
past_guard() {  # past_guard RANG
  local rest=$((2300 - ($(date +%s%N) - $1) / 1000000))
  [ "$rest" -le 0 ] || sleep "$(awk -v ms="$rest" 'BEGIN {print ms / 1000}')"
}
# A press at (X, Y) as a hand makes it: held a moment.
press_and_hold() {  # press_and_hold X Y
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.4
  xdotool mouseup 1
}
# Drags with the left button from (X, Y) by (DX, DY) in four steps, as a
# hand does.
drag() {  # drag X Y DX DY
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.3
  for i in 1 2 3 4; do
    xdotool mousemove $(($1 + $3 * i / 4)) $(($2 + $4 * i / 4))
    sleep 0.1
  done
  xdotool mouseup 1
  sleep 0.5
}

# What a report needs when the program's window does not show: each of its
# windows as the X server has it (mapped or not, its parent), and where the
# program's threads stand (with gdb, when the machine has it).
report_windows() {  # report_windows PID
  local w
  for w in $(xdotool search --pid "$1" 2>/dev/null) $(xdotool search --class tickwell 2>/dev/null); do
    echo "window $w:"
    xwininfo -id "$w" 2>/dev/null | grep -E 'Absolute|Width|Height|Map State|Override'
    xwininfo -children -id "$w" 2>/dev/null | grep -E 'Root window|Parent window'
    xprop -id "$w" WM_STATE _NET_WM_STATE _NET_WM_DESKTOP WM_TRANSIENT_FOR 2>/dev/null
  done | awk '!seen[$0]++ || /^window/'
  if command -v gdb >/dev/null && kill -0 "$1" 2>/dev/null; then
    echo "the program's threads:"
    gdb -p "$1" -batch -ex 'thread apply all bt 25' 2>/dev/null | grep -E '^(Thread|#)'
  fi
}

# The program copied into a folder with the sound engine module and the
# default files it loads beside it (settings are written there too).
copy_program() {  # copy_program EXECUTABLE DEFAULT_FILES_DIR FOLDER [EXTRA-FILE...]
  local f
  mkdir -p "$3"
  cp "$1" "$3/tickwell"
  cp "$(dirname "$1")/tickwell_audio.so" "$3/"
  for f in "ボタンSoucer.bmp" "ボタンsozai#2.bmp" "ボタンAlarm.bmp" "文字盤Clock#1.bmp" "1#Alarm.wav" "${@:4}"; do
    cp "$2/$f" "$3/"
  done
}

# What marks a log as failed: a report of AddressSanitizer, LeakSanitizer or
# UndefinedBehaviorSanitizer. A script whose program should print no error
# at all widens it (bad_log='[Ee]rror|[Ss]anitizer').
bad_log='Sanitizer|runtime error'
# Checks that the logs exist and hold nothing that bad_log matches; shows
# them when they do. A log that is not there fails: the run it stands for
# did not write it, so nothing about that run is known.
log_clean() {  # log_clean NAME LOG...
  local found="" missing="" f
  for f in "${@:2}"; do
    if [ -f "$f" ]; then
      found+=$(grep -a -E "$bad_log" "$f")
    else
      missing+=" $f"
    fi
  done
  check "$1: the log is there${missing:+ (missing:$missing)} and holds no sanitizer report" \
    $([ -z "$found" ] && [ -z "$missing" ]; echo $?)
  if [ -n "$found" ]; then
    echo "--- the log of $1:"
    cat "${@:2}" 2>/dev/null
  fi
}

# Every run of the program goes through launch and ends through end_run (or
# stop_run). launch starts a command from a folder in the background, as env
# does (assignments and -u NAME first, then the program and its arguments),
# its output appended to LOG, and sets pid. The sanitizers write their
# reports into files of the run's own ("LOG.san.PID", the log_path of
# ASAN_OPTIONS and UBSAN_OPTIONS), where end_run finds them; options given
# among the assignments are kept, the log path is added to them.
launch() {  # launch LOG FOLDER [NAME=VALUE | -u NAME]... PROGRAM [ARG...]
  local log=$1 folder=$2 asan=${ASAN_OPTIONS:-} ubsan=${UBSAN_OPTIONS:-}
  local envs=()
  shift 2
  while [ $# -gt 0 ]; do
    case $1 in
      ASAN_OPTIONS=*) asan=${1#*=} ;;
      UBSAN_OPTIONS=*) ubsan=${1#*=} ;;
      -u) envs+=("$1" "$2"); shift ;;
      [A-Za-z_]*=*) envs+=("$1") ;;
      *) break ;;
    esac
    shift
  done
  : >>"$log"
  (cd "$folder" && exec env "${envs[@]}" ASAN_OPTIONS="${asan:+$asan:}log_path=$log.san" \
    UBSAN_OPTIONS="${ubsan:+$ubsan:}log_path=$log.san" "$@" >>"$log" 2>&1) &
  pid=$!
}
# The sanitizer reports written by runs whose output went to LOG and not yet
# looked at: checked, shown, and set aside so that the next run's check does
# not count them again.
san_clean() {  # san_clean NAME LOG
  local reports=() f
  for f in "$2".san.*; do
    [ -f "$f" ] && [ "${f%.seen}" = "$f" ] && reports+=("$f")
  done
  check "$1: no sanitizer report file (${#reports[@]})" $([ ${#reports[@]} -eq 0 ]; echo $?)
  for f in "${reports[@]}"; do
    echo "--- $f:"
    cat "$f"
    mv "$f" "$f.seen"
  done
}
# Every run of the program ends here. end_run waits up to 60 s for it to
# end by itself (a sanitizer build under load closes slowly), kills it after
# that, and checks its exit status (0 unless another is expected), its log
# (which must exist) and its sanitizer report files.
end_run() {  # end_run NAME PID LOG [EXPECTED-STATUS]
  local status
  for _ in $(seq 600); do
    kill -0 "$2" 2>/dev/null || break
    nap 0.1
  done
  if kill -0 "$2" 2>/dev/null; then
    echo "$1: still running after 60 s; killed"
    kill -KILL "$2"
  fi
  wait "$2"
  status=$?
  check "$1: exit status $status" $([ "$status" -eq "${4:-0}" ]; echo $?)
  log_clean "$1" "$3"
  san_clean "$1" "$3"
  last_status=$status
}
# Asks the run to end (SIGTERM, as the session or the user does) and ends it.
stop_run() {  # stop_run NAME PID LOG [EXPECTED-STATUS]
  kill -TERM "$2" 2>/dev/null
  end_run "$@"
}
# Waits until a process has ended (it is not waited for: end_run does that).
wait_gone() {  # wait_gone SECONDS PID
  waitfor "$1" bash -c "! kill -0 $2 2>/dev/null"
}

# Workspaces and task lists, as the window manager has a window: its
# workspace (_NET_WM_DESKTOP), and whether it carries both skip states.
desktop_of() { xprop -id "$1" _NET_WM_DESKTOP | awk '/CARDINAL/ {print $NF}'; }
skips() {  # skips WINDOW: the window manager has both skip states on it
  xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR &&
    xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_PAGER
}
# The number of workspaces asked of the window manager as a pager asks
# (status 0 once it has that many), the workspace in view, another one
# brought into view (a pager's request), and whether a window shows on the
# one in view (mapped, and not iconic for the window manager).
set_desktops() {  # set_desktops N
  xdotool set_num_desktops "$1" 2>/dev/null
  waitfor 15 bash -c "xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q '= $1\$'"
}
current_desktop() { xprop -root _NET_CURRENT_DESKTOP | awk '/CARDINAL/ {print $NF}'; }
switch_to() {  # switch_to N
  xdotool set_desktop "$1"
  waitfor 15 bash -c "xprop -root _NET_CURRENT_DESKTOP | grep -q '= $1\$'"
}
shown() {  # shown WINDOW
  xwininfo -id "$1" | grep -q 'IsViewable' && ! xprop -id "$1" WM_STATE | grep -q Iconic
}
export -f current_desktop shown
# libwnck's view of the windows of a process: "name skip-tasklist
# skip-pager" per window, and status 1 when one of them is in a task list.
wnck_view() {  # wnck_view PID
  GDK_BACKEND=x11 /usr/bin/python3 - "$1" 2>/dev/null <<'PY'
import sys
import gi
gi.require_version("Wnck", "3.0")
from gi.repository import Wnck
screen = Wnck.Screen.get_default()
screen.force_update()
listed = False
for w in screen.get_windows():
    if w.get_pid() != int(sys.argv[1]):
        continue
    print(w.get_name(), w.is_skip_tasklist(), w.is_skip_pager())
    listed = listed or not (w.is_skip_tasklist() and w.is_skip_pager())
sys.exit(1 if listed else 0)
PY
}

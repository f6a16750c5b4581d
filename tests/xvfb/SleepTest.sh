#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program on a machine that sleeps, with stand-ins for logind (on a
# private system bus) and KDE's power manager (on a private session bus),
# and a faked wall clock (UTC):
#  1. As root (CAP_WAKE_ALARM): the program's CLOCK_REALTIME_ALARM timer, as
#     the kernel shows it in /proc/PID/fdinfo, for the next alarm; moved
#     after the alarm has rung and disarmed itself; moved after a sleep over
#     the next one (PrepareForSleep true, the clock moved, false), which is
#     named in one box and does not ring; the power manager is not asked.
#  2. Without the capability: no such timer; the power manager is asked,
#     its call back answered, and the wake-up cleared at the end.
#  3. Nothing armed: the program does not connect to the system bus.
# The faked clock is read afresh at every reading (a cached one would hide
# the move at the sleep from the resume). Run under an X server of its own
# (xserver.sh). (A check whose name holds
# a command's output takes the status saved before: the output's command
# sets $? itself.)
#   SleepTest.sh TICKWELL_EXECUTABLE DEFAULT_FILES_DIR STANDIN_BUS_SCRIPT
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
exe=$1
defaults=$2
standin=$3
pid=""
daemons=()
trap '[ -n "$pid" ] && kill -KILL $pid 2>/dev/null; for d in "${daemons[@]}"; do kill $d 2>/dev/null; done; rm -rf "$work"' EXIT

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the program's alarm timer needs CAP_WAKE_ALARM: run as root"
  exit 77
fi

# A bus daemon with a stand-in on it: bus NAME (system or session), ROLE.
bus() {  # bus NAME ROLE [MODE]
  dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork \
    --address="unix:path=$work/$1.bus" >/dev/null 2>&1 &
  daemons+=($!)
  waitfor 10 test -S "$work/$1.bus"
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/$1.bus" /usr/bin/python3 "$standin" "$2" "$work/$1.log" \
    "${3:-answer}" >>"$work/$1.stderr" 2>&1 &
  daemons+=($!)
  waitfor 10 grep -q ready "$work/$1.log"
}
on() {  # on NAME DEST PATH METHOD [ARG...]: calls a stand-in's control
  dbus-send --bus="unix:path=$work/$1.bus" --print-reply --dest="$2" "$3" "org.tickwell.StandIn.$4" \
    "${@:5}" >/dev/null
}
bus system logind
bus session powerdevil

copy_program "$exe" "$defaults" "$work"
clock_at() { echo "@2026-12-15 $1" >"$work/faketime"; }
epoch() { TZ=UTC date -d "2026-12-15 $1" +%s; }
run() {  # run [NAME=VALUE]... [PREFIX-COMMAND...]: the program under the faked clock
  launch "$work/log" "$work" TZ=UTC ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$libfaketime" \
    FAKETIME_TIMESTAMP_FILE="$work/faketime" FAKETIME_NO_CACHE=1 FAKETIME_DONT_FAKE_MONOTONIC=1 \
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system.bus" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/session.bus" "$@"
}
# The program's alarm timers: "seconds-left" per CLOCK_REALTIME_ALARM (8)
# descriptor, one a line.
alarm_timers() {
  local f
  for f in /proc/"$pid"/fdinfo/*; do
    awk '/^clockid:/ {c=$2} /^it_value:/ {gsub(/[(,)]/, " "); s=$2} END {if (c == 8) print s}' "$f" 2>/dev/null
  done
}
timer_near() {  # timer_near SECONDS: one alarm timer, with SECONDS left (within 30)
  local t
  t=$(alarm_timers)
  [ "$(echo "$t" | grep -c .)" -eq 1 ] && [ "$t" -ge $(($1 - 30)) ] && [ "$t" -le $(($1 + 1)) ]
}
# The program's message boxes: its visible windows of its title, wider than
# the button and other than the clock window (400 x 400).
boxes() {
  local w size n=0
  for w in $(xdotool search --onlyvisible --name "ポコリン" 2>/dev/null); do
    size=$(xdotool getwindowgeometry "$w" 2>/dev/null | awk '/Geometry:/ {print $2}')
    [ -n "$size" ] && [ "${size%x*}" -ge 100 ] && [ "$size" != 400x400 ] && n=$((n + 1))
  done
  echo $n
}
export -f boxes

# --- 1. With the capability.
cat >"$work/tickwell.ini" <<'INI'
[timer]
onset=1
hh=7
mm=30
one=1
limit=1
times=2
sound=0
showclock=0
[timer2]
onset=1
hh=8
mm=0
one=1
sound=0
showclock=0
INI
clock_at 07:29:40
run ./tickwell
wait_window 300 "ポコリン" >/dev/null
# Due in 20 s, within the 30 s it comes early: at the alarm's own time.
waitfor 10 timer_near 20
status=$?
check "an alarm timer of the program's own for 07:30 ($(alarm_timers) s left)" $status
check "the power manager is not asked" $(! grep -q scheduleWakeup "$work/session.log"; echo $?)
# It rings at 07:30 and stops by itself 2 s later; ring once: disarmed. The
# next is 08:00, woken for at 07:59:30.
waitfor 60 timer_near $(($(epoch 07:59:30) - $(epoch 07:30:02)))
status=$?
check "after the ring, moved to 07:59:30 ($(alarm_timers) s left)" $status
check "one timer" $([ "$(alarm_timers | grep -c .)" -eq 1 ]; echo $?)

# The machine sleeps from 07:40 to 08:10 (the wall clock moved meanwhile).
cp "$work/tickwell.ini" "$work/before-sleep.ini"
on system org.freedesktop.login1 /org/freedesktop/login1 Sleep boolean:true
# (The machine goes to sleep a moment after logind has said so.)
sleep 1
clock_at 08:10:00
sleep 1.5
check "no box before the resume ($(boxes))" $([ "$(boxes)" -eq 0 ]; echo $?)
on system org.freedesktop.login1 /org/freedesktop/login1 Sleep boolean:false
waitfor 20 bash -c '[ "$(boxes)" -eq 1 ]'
status=$?
check "at the resume one box shows ($(boxes))" $status
# The 08:00 alarm is for tomorrow now: woken at 07:59:30 tomorrow.
waitfor 10 timer_near $((86400 + $(epoch 07:59:30) - $(epoch 08:10:00)))
status=$?
check "the wake-up moved to tomorrow 07:59:30 ($(alarm_timers) s left)" $status
on system org.freedesktop.login1 /org/freedesktop/login1 Sleep boolean:false
sleep 2
check "a second resume without a sleep shows no second box ($(boxes))" $([ "$(boxes)" -eq 1 ]; echo $?)
check "the slept-through alarm does not ring: no clock window" $(! window_shown 400x400; echo $?)
# (Without the report of where the program stands that one colour brings.)
program=$pid pid=""
blink_colours 4 382 142
pid=$program
check "the button does not blink ($seen)" $([ "$kinds" -lt 2 ]; echo $?)
check "nothing written at the resume" $(cmp -s "$work/tickwell.ini" "$work/before-sleep.ini"; echo $?)
stop_run "with the capability" $pid "$work/log"
pid=""
check "the ring-once alarm slept through stays armed (onset=1 in [timer2] at the exit)" \
  $(awk '/^\[/{s=$0} s=="[timer2]" && /^onset=/{print}' "$work/tickwell.ini" | grep -qx 'onset=1'; echo $?)
check "the alarm that rang once is disarmed ([timer] onset=0)" \
  $(awk '/^\[/{s=$0} s=="[timer]" && /^onset=/{print}' "$work/tickwell.ini" | grep -qx 'onset=0'; echo $?)
check "nothing on the error stream ($(head -c 300 "$work/log"))" $([ ! -s "$work/log" ]; echo $?)
[ "$failed" -eq 0 ] || cat "$work/log"

# --- 2. Without it: the power manager.
printf '[timer]\nonset=1\nhh=7\nmm=30\nsound=0\nshowclock=0\n' >"$work/tickwell.ini"
: >"$work/log"
clock_at 07:00:00
run setpriv --inh-caps=-all --bounding-set=-wake_alarm ./tickwell
wait_window 300 "ポコリン" >/dev/null
asked="scheduleWakeup own-name /org/tickwell/Wakeup $(epoch 07:29:30)"
waitfor 20 grep -qx "$asked" "$work/session.log"
check "without CAP_WAKE_ALARM the power manager is asked for 07:29:30" $?
check "and no alarm timer of the program's own" $([ -z "$(alarm_timers)" ]; echo $?)
on session org.kde.Solid.PowerManagement /org/kde/Solid/PowerManagement CallBack
waitfor 10 grep -q "wakeupCallback answered" "$work/session.log"
check "the power manager's call back is answered" $?
stop_run "without the capability" $pid "$work/log"
pid=""
check "the program's end clears its wake-up" $(grep -qx "clearWakeup 1" "$work/session.log"; echo $?)
check "one wake-up asked for in all" $([ "$(grep -c scheduleWakeup "$work/session.log")" -eq 1 ]; echo $?)
[ "$failed" -eq 0 ] || { cat "$work/log"; cat "$work/session.log"; }

# --- 3. Nothing armed: no connection of the program on the system bus.
printf '[timer]\nonset=0\n' >"$work/tickwell.ini"
: >"$work/log"
run ./tickwell
wait_window 300 "ポコリン" >/dev/null
sleep 3
program_connections() {
  local name
  for name in $(dbus-send --bus="unix:path=$work/system.bus" --print-reply --dest=org.freedesktop.DBus \
      /org/freedesktop/DBus org.freedesktop.DBus.ListNames | grep -o '":[0-9.]*"' | tr -d '"'); do
    dbus-send --bus="unix:path=$work/system.bus" --print-reply --dest=org.freedesktop.DBus \
      /org/freedesktop/DBus org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
      awk -v pid="$pid" '/uint32/ && $2 == pid {print "x"}'
  done | grep -c x
}
check "nothing armed: the program has no connection to the system bus ($(program_connections))" \
  $([ "$(program_connections)" -eq 0 ]; echo $?)
stop_run "nothing armed" $pid "$work/log"
pid=""

summary sleep

#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU time and wake-ups of the whole program next to `xclock -update 1` and a
# bare Qt window with one 500 ms timer, all three under one Xvfb, measured
# over the same SECONDS (default 60) in three states of the program:
#   idle   - clock hidden, nothing armed
#   armed  - one alarm armed, hours away
#   rung   - after an alarm has rung (its sound played, the clock opened, the
#            automatic stop came): measured from 5 s after the stop
# CPU seconds: the sum of the threads' run time (/proc/PID/task/*/schedstat).
# Wake-ups: voluntary context switches of all threads (each is one sleep and
# one wake-up).
#   bench/wakeups.sh BUILD_DIR [SECONDS]
set -euo pipefail
build=$1
seconds=${2:-60}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
scratch_program "$build"
cp "$build/yardstick/bare_qt_window" "$work/"

cat >"$work/run.sh" <<'RUN'
set -euo pipefail
work=$1
seconds=$2
cd "$work"
export SDL_AUDIODRIVER=dummy

# Per-thread counters, sampled every second so that a thread that ends
# during the measurement keeps what it did until its last sample. Keys
# "pid/tid"; values "cpu_ns wakeups".
declare -A first last
new_value=""
sample_all() {
  local pid t a v key
  for pid in "$@"; do
    for t in /proc/"$pid"/task/*; do
      { read -r a _ <"$t/schedstat"; } 2>/dev/null || continue
      v=$(awk '/^voluntary_ctxt_switches/{print $2}' "$t/status" 2>/dev/null) || continue
      key="$pid/${t##*/}"
      last[$key]="$a ${v:-0}"
      if [ -z "${first[$key]+x}" ] && [ -n "$new_value" ]; then first[$key]=$new_value; fi
    done
  done
}
# Sum over the threads of pid of last - first.
total() {
  local pid=$1 key cpu=0 wake=0 c0 w0 c1 w1
  for key in "${!last[@]}"; do
    [ "${key%%/*}" = "$pid" ] || continue
    read -r c0 w0 <<<"${first[$key]}"
    read -r c1 w1 <<<"${last[$key]}"
    cpu=$((cpu + c1 - c0))
    wake=$((wake + w1 - w0))
  done
  echo "$cpu $wake"
}

xclock -update 1 &
xclock_pid=$!
./bare_qt_window &
bare_pid=$!

# Writes tickwell.ini: no slot armed, or slot 1 armed at HH:MM.
write_ini() {
  {
    echo "[pos]"
    echo "top=100"
    echo "left=100"
    if [ -n "${1:-}" ]; then
      echo "[timer]"
      echo "onset=1"
      echo "hh=$1"
      echo "mm=$2"
      echo "one=1"
      echo "limit=1"
      echo "times=3"
      echo "sound=1"
      echo "showclock=1"
    fi
  } >tickwell.ini
}

measure() {
  local state=$1 pid=$2 i key name c w
  first=()
  last=()
  # Threads present at the start count from their values then; threads
  # that start later count from zero.
  new_value=""
  sample_all "$pid" "$xclock_pid" "$bare_pid"
  local t0 t1
  t0=$(date +%s.%N)
  for key in "${!last[@]}"; do first[$key]=${last[$key]}; done
  new_value="0 0"
  for ((i = 0; i < seconds; i++)); do
    sleep 1
    sample_all "$pid" "$xclock_pid" "$bare_pid"
  done
  t1=$(date +%s.%N)
  for who in "program:$pid" "xclock:$xclock_pid" "bare Qt window:$bare_pid"; do
    name=${who%%:*}
    read -r c w <<<"$(total "${who##*:}")"
    awk -v st="$state" -v n="$name" -v c="$c" -v w="$w" -v s="$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')" \
      'BEGIN { printf "%-6s %-16s %5.1f s: CPU %.4f s, wake-ups %6d (%.2f/s)\n", st, n, s, c / 1e9, w, w / s }'
  done
}
start_program() {
  ./tickwell >log 2>&1 &
  program_pid=$!
  sleep 3
}
stop_program() {
  kill -TERM "$program_pid"
  wait "$program_pid" || { echo "tickwell did not end cleanly"; cat log; exit 1; }
}

sleep 2
write_ini
start_program
measure idle "$program_pid"
stop_program

later=$(date -d '+6 hours' +'%H %M')
write_ini $later
start_program
measure armed "$program_pid"
stop_program

# Armed for the next minute that is at least 10 s away; it rings, stops by
# itself after 3 s, and the measurement starts 5 s after that.
target=$(( ( $(date +%s) + 10 + 59 ) / 60 * 60 ))
write_ini $(date -d "@$target" +'%H %M')
start_program
while [ "$(date +%s)" -lt $((target + 3 + 5)) ]; do sleep 0.5; done
measure rung "$program_pid"
stop_program
# The ring-once slot is disarmed by its stop and saved so at exit.
if awk '/^\[timer\]/{s=1} s && /^onset=/{print; exit}' tickwell.ini | grep -q 'onset=0'; then
  echo "rung   (the alarm rang and stopped by itself before the measurement)"
else
  echo "rung   the alarm did not ring: figures void"
  exit 1
fi

kill "$xclock_pid" "$bare_pid"
wait "$xclock_pid" "$bare_pid" 2>/dev/null || true
RUN
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/run.sh" "$work" "$seconds"

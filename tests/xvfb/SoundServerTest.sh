#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The alarm through a real sound server: PipeWire with WirePlumber and its
# PulseAudio service, started in a runtime folder and a D-Bus session of
# this run's own, with a null sink as the only (so the default) sink whose
# monitor is recorded. An alarm is heard; the server restarted during the
# ring, the ring is heard again soon after its return; with no server at
# all the ring blinks, the failure is said once, and the program ends at
# once.
# Run under xvfb-run with a 1024x768 screen.
#   SoundServerTest.sh TICKWELL_EXECUTABLE DEFAULT_FILES_DIR
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
exe=$1
defaults=$2
pid=""
servers=()
recorder=""
bus=""
trap 'kill -KILL $pid $recorder ${servers[*]} $bus 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
bad_log='Sanitizer|runtime error'

for tool in pipewire wireplumber pipewire-pulse pactl parecord dbus-daemon od; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/deps installs it)"
    exit 77
  fi
done

# The servers' own files (settings, state) stay in the scratch folder.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_STATE_HOME=$work/home/.state
mkdir -p "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d"
# The null sink belongs to PipeWire's own configuration, so that it is there
# again, and the default, the moment a restarted server accepts clients (a
# sink loaded through pactl after a restart would come after the program's
# stream had gone elsewhere).
cat >"$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/null-sink.conf" <<'CONF'
context.objects = [
  { factory = adapter
    args = {
      factory.name     = support.null-audio-sink
      node.name        = "test_null"
      node.description = "test null sink"
      media.class      = "Audio/Sink"
      audio.position   = [ FL FR ]
    }
  }
]
CONF
dbus-daemon --session --fork --print-pid=1 --address="unix:path=$XDG_RUNTIME_DIR/bus" >"$work/bus.pid"
bus=$(cat "$work/bus.pid")
export DBUS_SESSION_BUS_ADDRESS=unix:path=$XDG_RUNTIME_DIR/bus
export SDL_AUDIODRIVER=pulseaudio

server_up() {  # server_up [no-session-manager]
  pipewire >>"$work/server.log" 2>&1 &
  servers=($!)
  waitfor 30 test -S "$XDG_RUNTIME_DIR/pipewire-0"
  if [ "${1:-}" != no-session-manager ]; then
    wireplumber >>"$work/server.log" 2>&1 &
    servers+=($!)
  fi
  pipewire-pulse >>"$work/server.log" 2>&1 &
  servers+=($!)
  if [ "${1:-}" != no-session-manager ]; then
    # The session manager has made the null sink the default.
    waitfor 30 bash -c 'pactl info | grep -q "Default Sink: test_null"'
  else
    waitfor 30 pactl info
  fi
}
server_down() {
  kill -TERM "${servers[@]}" 2>/dev/null
  for p in "${servers[@]}"; do wait "$p" 2>/dev/null; done
  servers=()
  # A socket left behind would look like the next server's.
  rm -rf "$XDG_RUNTIME_DIR"/pipewire-0 "$XDG_RUNTIME_DIR"/pipewire-0.lock "$XDG_RUNTIME_DIR"/pulse
}

# Records the null sink's monitor (16-bit mono, 44.1 kHz) into $work/NAME.raw.
record() {  # record NAME
  parecord --raw --device=test_null.monitor --format=s16le --rate=44100 --channels=1 \
    "$work/$1.raw" >>"$work/server.log" 2>&1 &
  recorder=$!
}
stop_recording() {
  kill -TERM "$recorder" 2>/dev/null
  wait "$recorder" 2>/dev/null
  recorder=""
}
# The RMS of a stretch of a recording, from FROM seconds on for LEN seconds,
# as a fraction of full scale.
rms() {  # rms NAME FROM LEN
  od -An -v -td2 -w2 "$work/$1.raw" | awk -v from="$2" -v len="$3" '
    NR > from * 44100 && NR <= (from + len) * 44100 { s += ($1 / 32768) ^ 2; n++ }
    END { printf "%.4f\n", n ? sqrt(s / n) : 0 }'
}
# When a recording first gets loud: the start of its first tenth of a second
# whose RMS is above LEVEL, in seconds ("none" when it never does).
first_loud() {  # first_loud NAME LEVEL
  od -An -v -td2 -w2 "$work/$1.raw" | awk -v level="$2" '
    { s += ($1 / 32768) ^ 2; n++ }
    n == 4410 { if (sqrt(s / n) > level) { printf "%.1f\n", (NR - n) / 44100; found = 1; exit } s = 0; n = 0 }
    END { if (!found) print "none" }'
}
# Whether the last half second of a recording is louder than LEVEL.
loud_now() {  # loud_now NAME LEVEL
  tail -c 44100 "$work/$1.raw" | od -An -v -td2 -w2 | awk -v level="$2" '
    { s += ($1 / 32768) ^ 2; n++ } END { exit !(n && sqrt(s / n) > level) }'
}
# Above the null sink's silence by far; the chime is about 0.1 to 0.2.
level=0.01

# The program with an alarm at 07:30 that loops the default chime and stops
# itself after 60 s, started at 07:29:57 (faked wall clock). A sanitizer
# build under load may take longer than that to start: an alarm that falls
# due while the program starts rings as soon as it can. The exit is timed,
# so the leak check at the exit (which the other tests make) is left out
# here.
start_ringing() {  # start_ringing LOG
  copy_program "$exe" "$defaults" "$work/exe"
  printf '[timer]\nonset=1\nhh=7\nmm=30\none=0\nsound=1\nlimit=1\ntimes=60\nshowclock=0\n' >"$work/exe/tickwell.ini"
  log=$work/$1.log
  launch "$log" "$work/exe" ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 LD_PRELOAD="$libfaketime" \
    FAKETIME="@2026-12-15 07:29:57" FAKETIME_DONT_FAKE_MONOTONIC=1 ./tickwell
  if ! wait_window 300 --onlyvisible "ポコリン" >/dev/null; then
    echo "--- no button after 30 s; the program's log:"
    cat "$log"
  fi
}
# For the conditions that waitfor runs in a shell of its own.
export -f loud_now first_loud
export work
# The program's visible windows named as it is: the button, and a box when
# one shows.
windows() { xdotool search --onlyvisible --name '^ポコリン$' 2>/dev/null | wc -l; }
box_shown() { [ "$(windows)" -eq 2 ]; }
# Ends the run with SIGTERM and says how long the exit took, in ms.
timed_stop() {  # timed_stop NAME
  local t0
  t0=$(date +%s%N)
  kill -TERM "$pid"
  for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; nap 0.02; done
  exit_ms=$((($(date +%s%N) - t0) / 1000000))
  end_run "$1" "$pid" "$log"
  pid=""
}

# --- 1. An alarm is heard.
server_up
check "the sound server answers" $(pactl info >/dev/null 2>&1; echo $?)
record ring
start_ringing heard
# Ringing from 07:30:00; a few seconds of the loop.
waitfor 40 loud_now ring $level
sleep 3
heard=$(rms ring "$(awk -v n="$(stat -c %s "$work/ring.raw")" 'BEGIN{printf "%.1f", n/2/44100 - 3}')" 3)
echo "RMS of the last 3 s of the ring: $heard"
check "the alarm is heard (RMS $heard)" $(awk -v r="$heard" -v l=$level 'BEGIN{exit !(r > l)}'; echo $?)
stop_recording

# --- 2. The server restarted while it rings: heard again soon after.
server_down
sleep 1
server_up
# The server is back when it answers; the recording starts just after.
back_at=$(date +%s%N)
record again
recording_at=$(date +%s%N)
waitfor 5 bash -c '[ "$(first_loud "$0" "$1")" != none ]' again $level
loud=$(first_loud again $level)
back=none
if [ "$loud" != none ]; then
  back=$(awk -v l="$loud" -v d=$((recording_at - back_at)) 'BEGIN{printf "%.1f", l + d / 1e9}')
fi
echo "after the restart, first loud at ${loud} s of the recording, ${back} s after the server answered"
check "the ring is heard again within 2 s of the server's return ($back s)" \
  $([ "$back" != none ] && awk -v t="$back" 'BEGIN{exit !(t <= 2.0)}'; echo $?)
if [ "$back" = none ]; then
  echo "--- streams: $(pactl list short sink-inputs 2>&1); recorded $(stat -c %s "$work/again.raw") bytes; the program's log:"
  cat "$log"
fi
stop_recording
timed_stop "ringing through a restart"
# What the exit costs with a healthy server: the others may wait for the
# sound server no more than 1 s on top of it.
exit_with_server=$exit_ms
# An exit that waits for a stuck sound server takes some 26 s longer; a
# loaded machine can slow one that does not by several seconds (9 s seen
# with two CPU-bound jobs and three other tests beside it).
exit_margin_ms=15000
echo "exit with a healthy sound server: $exit_with_server ms"

# --- 3. No sound server at all: it rings without sound, says so once, and
# ends at once.
server_down
start_ringing silent
waitfor 40 box_shown
box_at=$SECONDS
blink_colours 20 382 142
check "the centre blinks without a server ($seen)" $([ "$kinds" -ge 2 ]; echo $?)
check "a box shows ($(windows) windows)" $(box_shown; echo $?)
# Said once, not at every turn of the loop: a few seconds more of ringing.
while [ $((SECONDS - box_at)) -lt 5 ]; do nap 0.2; done
said=$(grep -c "the alarm sound cannot play" "$log")
check "the failure is said once in $((SECONDS - box_at)) s of ringing ($said; $(windows) windows)" \
  $([ "$said" -eq 1 ] && box_shown; echo $?)
timed_stop "ringing without a server"
check "the exit did not wait for the sound server ($exit_ms ms against $exit_with_server)" \
  $([ "$exit_ms" -lt $((exit_with_server + exit_margin_ms)) ]; echo $?)

# --- 4. A server that takes the connection but never finishes a stream
# (PipeWire's PulseAudio service without its session manager): the ring
# goes on, the failure is said, and the exit does not wait for the server.
server_up no-session-manager
start_ringing stuck
waitfor 40 grep -q "the alarm sound cannot play" "$log"
sleep 2
said=$(grep -c "the alarm sound cannot play" "$log")
check "the open is given up and said once ($(grep "cannot play" "$log"))" $([ "$said" -eq 1 ]; echo $?)
blink_colours 20 382 142
check "it blinks on ($seen)" $([ "$kinds" -ge 2 ]; echo $?)
timed_stop "ringing on a server that never finishes a stream"
check "the exit did not wait for the sound server ($exit_ms ms against $exit_with_server)" \
  $([ "$exit_ms" -lt $((exit_with_server + exit_margin_ms)) ]; echo $?)
server_down

summary sound_server

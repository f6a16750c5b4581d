#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An alarm ringing a long wave whose file sits on a slow disk: every read of
# that file is held for 3 s (strace's fault injection on pread64, for that
# path only, as a sleeping USB disk or a stalled network share would). Two
# seconds into the ringing the button is pressed: the time from the press to
# the clock window's appearance is measured, with the slow file and, for
# comparison, with the same file read at once (strace in both runs).
#   bench/slowdisk.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
scratch_program "$build"
cp "$build/yardstick/start_watch" "$work/"

# A minute of silence, 16-bit stereo at 44.1 kHz.
le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }
bytes=$((44100 * 4 * 60))
{
  printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '; le32 16
  printf '\x01\x00\x02\x00'; le32 44100; le32 $((44100 * 4)); printf '\x04\x00\x10\x00'
  printf 'data'; le32 "$bytes"; head -c "$bytes" /dev/zero
} >"$work/long.wav"

cat >"$work/run.sh" <<'RUN'
set -euo pipefail
work=$1
cd "$work"
libfaketime=$(ls /usr/lib/*/faketime/libfaketime.so.1 | head -n 1)
for delay in 3000000 0; do
  # Slot 1 rings the long wave at 07:30 once, without opening the clock
  # itself; the press that stops it disarms it.
  printf '[pos]\ntop=120\nleft=360\n[timer]\nonset=1\nhh=7\nmm=30\none=1\nsound=1\nwavepath=%s\nshowclock=0\nlimit=0\n' \
    "$work/long.wav" >tickwell.ini
  strace -f -qq -o /dev/null -P "$work/long.wav" -e trace=pread64 -e inject=pread64:delay_enter=$delay \
    env SDL_AUDIODRIVER=dummy LD_PRELOAD="$libfaketime" FAKETIME="@2026-12-15 07:29:57" \
    FAKETIME_DONT_FAKE_MONOTONIC=1 ./tickwell >log 2>&1 &
  tracer=$!
  for _ in $(seq 100); do xdotool search --onlyvisible --name "ポコリン" >/dev/null 2>&1 && break; sleep 0.1; done
  # The slot fires about 3 s after the start; the press comes 2 s later.
  sleep 5
  read -r _ ms <<<"$(./start_watch /usr/bin/xdotool mousemove 382 142 mousedown 1)"
  sleep 0.5
  xdotool mouseup 1
  if [ "$delay" -gt 0 ]; then what="reads of the wave held 3 s"; else what="reads at once"; fi
  echo "press during the ringing to the clock on screen ($what): $ms ms"
  # The program is strace's child (env executes it in place).
  pid=$(pgrep -P "$tracer" || true)
  if [ -n "$pid" ]; then kill -TERM "$pid"; fi
  wait "$tracer" || true
  if ! awk '/^\[timer\]/{s=1;next} /^\[/{s=0} s&&/^onset=0/{f=1} END{exit !f}' tickwell.ini; then
    echo "  the alarm did not ring and stop: figure void"
    exit 1
  fi
done
RUN
xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/run.sh" "$work"

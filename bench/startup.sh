#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Start-up time and idle memory of the whole program beside a bare Qt window
# with one 500 ms timer, and beside the same window showing a line of
# Japanese text (what any window with text costs: the fonts and their
# shaping), all on one Xvfb, started in turn for ROUNDS rounds (default 5):
#   start-up: from exec to the mapping of the first top-level window
#             (bench/StartWatch.cpp), median over the rounds
#   memory:   peak resident set (VmHWM) after IDLE seconds (default 5) idle,
#             median over the rounds
# It also says whether SDL or fluidsynth is mapped into the idle program
# (the sound engine is loaded only when a sound is needed), and whether any
# font is (the button shows no text; the dialogs load the fonts when they
# open).
#   bench/startup.sh BUILD_DIR [ROUNDS] [IDLE]
set -euo pipefail
build=$(cd "$1" && pwd)
rounds=${2:-5}
idle=${3:-5}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
scratch_program "$build"
cp "$build/yardstick/bare_qt_window" "$build/yardstick/bare_qt_window_text" \
  "$build/yardstick/start_watch" "$work/"

cat >"$work/run.sh" <<'RUN'
set -euo pipefail
work=$1 rounds=$2 idle=$3
cd "$work"
export SDL_AUDIODRIVER=dummy
gone() { while kill -0 "$1" 2>/dev/null; do sleep 0.05; done; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
sleep 1
for ((r = 0; r < rounds; r++)); do
  for who in tickwell bare_qt_window bare_qt_window_text; do
    read -r pid ms <<<"$(./start_watch "$work/$who")"
    sleep "$idle"
    hwm=$(awk '/^VmHWM/{ print $2 }' /proc/"$pid"/status)
    if [ "$who" = tickwell ]; then
      sound=$(grep -cE 'libSDL2|libfluidsynth|tickwell_audio' /proc/"$pid"/maps || true)
      echo "$sound" >>sound.txt
      fonts=$(grep -cE '\.(ttf|otf|ttc|pfb)$' /proc/"$pid"/maps || true)
      echo "$fonts" >>fonts.txt
    fi
    echo "$ms" >>"$who.ms"
    echo "$hwm" >>"$who.kb"
    kill -TERM "$pid"
    gone "$pid"
  done
done
t=$(median <tickwell.ms) b=$(median <bare_qt_window.ms) x=$(median <bare_qt_window_text.ms)
tk=$(median <tickwell.kb) bk=$(median <bare_qt_window.kb) xk=$(median <bare_qt_window_text.kb)
awk -v t="$t" -v b="$b" -v x="$x" -v tk="$tk" -v bk="$bk" -v xk="$xk" -v r="$rounds" 'BEGIN {
  printf "median of %d rounds        exec to visible window   idle peak RSS\n", r
  printf "  tickwell                  %7.1f ms (%.2fx)      %6.1f MB (%.2fx)\n", t, t / b, tk / 1024, tk / bk
  printf "  bare Qt window            %7.1f ms             %6.1f MB\n", b, bk / 1024
  printf "  ... + Japanese text       %7.1f ms (%.2fx)      %6.1f MB (%.2fx)\n", x, x / b, xk / 1024, xk / bk
}'
echo "  mappings of SDL, fluidsynth or the sound engine in the idle program: $(sort -u sound.txt | tr '\n' ' ')"
echo "  mappings of font files in the idle program: $(sort -u fonts.txt | tr '\n' ' ')"
RUN
# A desktop session has a session bus (the tray icon talks to it); without
# one, D-Bus would try to start one at every start.
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- bash "$work/run.sh" "$work" "$rounds" "$idle"

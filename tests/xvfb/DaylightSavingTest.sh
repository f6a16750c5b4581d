#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# An alarm on the night the clocks go forward, in a program that sits behind
# a start-up message box: New York, 8 March 2026, the program started at
# 01:59:45 with slot 1 armed at 03:00 and the dial picture missing. Fifteen
# seconds later the local time jumps from 01:59:59 to 03:00:00; the alarm
# rings at the jump, under the box: the clock window opens and the button
# blinks. Run under an X server of its own (xserver.sh) with a 1024x768 screen.
#   DaylightSavingTest.sh TICKWELL_EXECUTABLE DEFAULT_FILES_DIR
# With TICKWELL_SHOTS set to a folder, the screenshots are kept there.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
shots=${TICKWELL_SHOTS:-}
[ -n "$shots" ] && mkdir -p "$shots"
exe=$1
defaults=$2
pid=""
trap '[ -n "$pid" ] && kill -KILL $pid 2>/dev/null; rm -rf "$work"' EXIT

copy_program "$exe" "$defaults" "$work"
rm -f "$work/文字盤Clock#1.bmp"
printf '[timer]\nonset=1\nhh=3\nmm=0\n' >"$work/tickwell.ini"
# The fake time library comes ahead of the sanitizer runtime of test builds;
# the monotonic clock stays real, so the program's timers see real time.
started=$(date +%s)
launch "$work/log" "$work" TZ=America/New_York ASAN_OPTIONS=verify_asan_link_order=0 \
  LD_PRELOAD="$libfaketime" FAKETIME="@2026-03-08 01:59:45" FAKETIME_DONT_FAKE_MONOTONIC=1 ./tickwell

# The box and the button: two windows of the program's title.
two_windows() { [ "$(xdotool search --onlyvisible --name "ポコリン" 2>/dev/null | wc -l)" -ge 2 ]; }
waitfor 30 two_windows
shot waiting
check "the start-up box shows over the button" $([ "$(xdotool search --onlyvisible --name "ポコリン" 2>/dev/null | wc -l)" -ge 2 ]; echo $?)
check "nothing rings before the jump" $([ "$(pixel $work/waiting.png 512 200)" = "0,0,0" ]; echo $?)

# The jump comes 15 s after the start. The clock window showing is looked
# for (cheap) until 90 s after the start: a program that missed the jump
# would ring an hour later, not within that time.
fired=1
waitfor 90 window_shown 400x400 || fired=0
elapsed=$(($(date +%s) - started))
# The opening grows from the centre: the top of the dial shows once it is
# fully open.
shot_until 10 due lit due 512 200
check "the alarm at 03:00 rings at the jump, ${elapsed} s after the start, and the clock shows" \
  $([ $fired -eq 1 ] && [ $elapsed -ge 14 ] && lit due 512 200; echo $?)
blink_colours 20 382 142
check "the button blinks under the box ($seen)" $([ "$kinds" -ge 2 ]; echo $?)
check "the start-up box is still open" $([ "$(xdotool search --onlyvisible --name "ポコリン" 2>/dev/null | wc -l)" -ge 2 ]; echo $?)

stop_run "the program" $pid "$work/log"
pid=""
[ "$failed" -eq 0 ] || cat "$work/log"

summary daylight-saving

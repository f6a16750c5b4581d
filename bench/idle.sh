#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The whole program's idle cost: started under Xvfb with the clock hidden and
# nothing armed, left alone for SECONDS (default 60), then ended with SIGTERM.
# Prints CPU seconds and peak resident memory as /usr/bin/time -v saw them.
#   bench/idle.sh EXECUTABLE_DIR [SECONDS]
set -euo pipefail
exe_dir=$1
seconds=${2:-60}
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
scratch_program "$exe_dir"

cat >"$work/run.sh" <<'RUN'
cd "$1"
/usr/bin/time -v -o time.txt ./tickwell >log 2>&1 &
timer=$!
sleep "$2"
kill -TERM "$(pgrep -P $timer)"
wait $timer || true
RUN
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/run.sh" "$work" "$seconds"

user=$(awk -F': ' '/User time/{print $2}' "$work/time.txt")
sys=$(awk -F': ' '/System time/{print $2}' "$work/time.txt")
rss=$(awk -F': ' '/Maximum resident set size/{print $2}' "$work/time.txt")
grep -q "Exit status: 0" "$work/time.txt" || { cat "$work/time.txt" "$work/log"; exit 1; }
echo "idle ${seconds} s: user ${user} s, system ${sys} s, peak RSS ${rss} KiB"

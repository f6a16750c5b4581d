#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command under an X server (Xvfb) of its own and ends the server
# afterwards; the command's exit status is the script's. The server picks a
# free display number itself and writes it once it accepts connections
# (-displayfd), so tests started side by side never race for a number, and
# nothing is started before the server is ready. The server never resets:
# one that resets whenever its last client leaves refuses connections for
# a moment each time (a program starting just then cannot open the display),
# and drops the resources set between two clients.
#   xserver.sh "SERVER-OPTIONS" COMMAND...
# e.g. xserver.sh "-screen 0 1024x768x24" bash ProgramTest.sh ...
set -u
options=$1
shift
dir=$(mktemp -d)
server=""
trap '[ -n "$server" ] && kill -TERM "$server" 2>/dev/null && wait "$server" 2>/dev/null; rm -rf "$dir"' EXIT
# shellcheck disable=SC2086 # the options are words for the server
Xvfb -displayfd 3 -nolisten tcp -noreset $options 3>"$dir/display" >"$dir/server.log" 2>&1 &
server=$!
# Ready when the number is written with its line end; a server that ends
# before (a broken option, no free display) is reported with its log.
for _ in $(seq 600); do
  grep -q '^[0-9][0-9]*$' "$dir/display" 2>/dev/null && break
  if ! kill -0 "$server" 2>/dev/null; then
    echo "FAILED: the X server ended before it was ready:"
    cat "$dir/server.log"
    exit 1
  fi
  sleep 0.1
done
if ! grep -q '^[0-9][0-9]*$' "$dir/display"; then
  echo "FAILED: the X server gave no display within 60 s:"
  cat "$dir/server.log"
  exit 1
fi
export DISPLAY=:$(head -n 1 "$dir/display")
# The server runs without an authority file (only local clients reach it:
# no TCP); a cookie of another server must not be offered to it.
unset XAUTHORITY
"$@"

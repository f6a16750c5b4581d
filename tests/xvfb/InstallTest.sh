#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/install into a scratch home: the program and its files in
# ~/.local/share/tickwell, a desktop entry that desktop-file-validate
# accepts, the login entry with --autostart, the installed program running
# from its own folder, and --uninstall keeping tickwell.ini. Run under an X server of its own
# an X server of its own (xserver.sh).
#   InstallTest.sh INSTALL_SCRIPT BUILT_EXE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install=$1
built=$2
pid=""
trap '[ -n "$pid" ] && kill -TERM $pid 2>/dev/null; rm -rf "$work"' EXIT
files=(tickwell tickwell_audio.so "ボタンSoucer.bmp" "ボタンsozai#2.bmp" "ボタンAlarm.bmp" "文字盤Clock#1.bmp"
       "1#Alarm.wav" tickwell.html tickwell.png)

# Two homes: a plain one, and one whose path needs quoting in Exec.
for home in "$work/home" "$work/my \$home (2)"; do
  echo "--- HOME=$home"
  mkdir -p "$home"
  run() { env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" "$install" "$@"; }
  target="$home/.local/share/tickwell"
  entry="$home/.local/share/applications/tickwell.desktop"
  login="$home/.config/autostart/tickwell.desktop"

  run --from "$built" >"$work/out" 2>&1
  check "install ends well" $?
  all=0
  for f in "${files[@]}"; do cmp -s "$built/$f" "$target/$f" || { all=1; echo "  missing or different: $f"; }; done
  check "every file copied" $all
  check "the program is executable" $([ -x "$target/tickwell" ]; echo $?)
  check "desktop entry written" $([ -f "$entry" ]; echo $?)
  desktop-file-validate "$entry"
  check "desktop-file-validate accepts the entry" $?
  check "entry names the program" $(grep -q '^Name=ポコリン$' "$entry"; echo $?)
  check "entry's icon is the installed PNG" \
    $(grep -qxF "Icon=$target/tickwell.png" "$entry" && file -b "$target/tickwell.png" | grep -q PNG; echo $?)
  check "no login entry without --autostart" $([ ! -e "$login" ]; echo $?)

  # The settings the user made survive a new install.
  printf '[pos]\nleft=77\n' >"$target/tickwell.ini"
  run --from "$built" --autostart >"$work/out" 2>&1
  check "install --autostart ends well" $?
  desktop-file-validate "$login"
  check "desktop-file-validate accepts the login entry" $?
  check "tickwell.ini untouched by installing again" $([ "$(cat "$target/tickwell.ini")" = "$(printf '[pos]\nleft=77')" ]; echo $?)
done

# The Exec line of the quoted home runs the installed program: read it the
# way a desktop does (string escapes, then the quoting).
exec_line=$(sed -n 's/^Exec=//p' "$entry")
cat >"$work/exec.py" <<'PY'
import re, sys
v = sys.stdin.read()
v = v.replace("\\\\", "\\")  # the string escape: \\ is one backslash
m = re.match(r'"((?:[^"\\]|\\.)*)"', v)  # a quoted argument
print(re.sub(r"\\(.)", r"\1", m.group(1)) if m else v.split(" ")[0], end="")
PY
unquoted=$(printf '%s' "$exec_line" | python3 "$work/exec.py")
check "Exec names the installed program ($exec_line)" $([ "$unquoted" = "$target/tickwell" ]; echo $?)

# The installed copy runs from its own folder and keeps its settings there.
rm -f "$target/tickwell.ini"
launch "$work/log" / -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" "$target/tickwell"
wait_window 300 --onlyvisible "ポコリン" >/dev/null
stop_run "the installed program" $pid "$work/log"
pid=""
check "its settings file is beside it" $(grep -q '^left=360' "$target/tickwell.ini"; echo $?)

env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" "$install" --uninstall >"$work/out" 2>&1
check "uninstall ends well" $?
left=$(ls -A "$target")
check "only tickwell.ini is left ($left)" $([ "$left" = "tickwell.ini" ]; echo $?)
check "menu and login entries removed" $([ ! -e "$entry" ] && [ ! -e "$login" ]; echo $?)
rm "$target/tickwell.ini"
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" "$install" --uninstall >"$work/out" 2>&1
check "without settings the folder goes too" $([ ! -e "$target" ]; echo $?)

# XDG_DATA_HOME and XDG_CONFIG_HOME are honoured.
env HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" "$install" --from "$built" --autostart >"$work/out" 2>&1
check "XDG directories honoured" \
  $([ -x "$work/data/tickwell/tickwell" ] && [ -f "$work/data/applications/tickwell.desktop" ] && [ -f "$work/config/autostart/tickwell.desktop" ]; echo $?)

"$install" --bogus >/dev/null 2>&1
check "an unknown option is refused" $([ $? -eq 2 ]; echo $?)

summary install

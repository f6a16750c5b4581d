#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program in a Wayland session: a headless compositor that starts
# XWayland (mutter, GNOME's, or KWin, Plasma's), the program on XWayland's X
# display, and a small window standing for the one the user was typing in,
# first a native Wayland window, then an X11 one. Presses on the button
# (left, middle, left with SHIFT) must leave that window active. Under
# mutter the presses are made both through the compositor, as a user's
# hands make them (mutter's remote-desktop session), and through XWayland's
# X server with xdotool, and the key typed after each release must reach the
# window; the menu from a right press and its dialog take the keyboard, and
# dragging by the ring moves the button. KWin offers no input for a test
# client here, so under KWin the presses come from xdotool and the window's
# activation is what is checked.
#   WaylandSessionTest.sh mutter|kwin TICKWELL BUILT_EXE_DIR FOCUS_PROBE COMPOSITOR_INPUT [SCREENSHOT_DIR]
# The compositor runs in namespaces of its own (its own /tmp/.X11-unix, as
# mutter wants one that everybody may write to, its own network namespace
# for XWayland's abstract socket, its own process tree with its own /proc,
# where the leak checker finds the threads it stops), so nothing of it
# outlives the test. Needs root or unprivileged user namespaces for that;
# where neither is there the test says "skipped:" with the reason.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ "${1:-}" != --inside ]; then
  compositor=$1 exe=$2 built=$3 probe=$4 input=$5 shots=${6:-}
  trap 'rm -rf "$work"' EXIT
  case $compositor in
    mutter) tools=(mutter) ;;
    kwin) tools=(kwin_wayland) ;;
  esac
  for tool in "${tools[@]}" Xwayland dbus-run-session unshare xdotool xprop; do
    command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed (scripts/deps)"; exit 1; }
  done
  # No display at all: the program says so and ends (this needs no
  # compositor, so it runs also where the namespaces cannot be made).
  launch "$work/nodisplay.log" "$work" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM SDL_AUDIODRIVER=dummy "$exe"
  end_run "without any display" $pid "$work/nodisplay.log" 1
  check "without any display the program says why ($(head -n 1 "$work/nodisplay.log"))" \
    $(grep -q "no display to open (DISPLAY and WAYLAND_DISPLAY are unset)" "$work/nodisplay.log"; echo $?)
  if ! unshare --mount --net --pid --fork --kill-child --mount-proc true 2>/dev/null &&
    ! unshare --mount --net --pid --fork --kill-child --mount-proc --map-root-user true 2>/dev/null; then
    echo "skipped: cannot make the namespaces the compositor runs in ($(unshare --mount true 2>&1))"
    [ "$failed" -eq 0 ] || exit 1
    exit 77
  fi
  maproot=()
  unshare --mount true 2>/dev/null || maproot=(--map-root-user)
  case $compositor in
    mutter)
      # mutter ends when the command it was given ends.
      start=(mutter --headless --wayland --virtual-monitor 1280x800 --wayland-display tickwell-test --)
      ;;
    kwin)
      # Debian's kwin_wayland carries a file capability (to raise its own
      # limits) that a process whose bounding set lacks it, as in many
      # containers, cannot start at all; a copy without it runs the same.
      cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
      start=("$work/kwin_wayland" --virtual --xwayland --width 1280 --height 800 --socket tickwell-test
             --no-lockscreen --no-global-shortcuts --exit-with-session)
      ;;
  esac
  # KWin runs the session command without arguments and with output of its
  # own: the command is a small script that calls this one back.
  printf '#!/bin/bash\nexec bash %q --inside %q %q %q %q %q %q %q >>%q 2>&1\n' "$0" "$compositor" "$work" \
    "$exe" "$built" "$probe" "$input" "$shots" "$work/inside.log" >"$work/inside.sh"
  chmod +x "$work/inside.sh"
  # The compositor's settings (mutter keeps the number of workspaces there)
  # stay in the scratch folder, away from the user's.
  export XDG_CONFIG_HOME=$work/config
  unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
  # The time limit ends the whole process tree of the namespace in any case.
  timeout -k 5 200 unshare --mount --net --pid --fork --kill-child --mount-proc --propagation private "${maproot[@]}" \
    bash -c 'mount -t tmpfs -o mode=1777 tmpfs /tmp/.X11-unix && exec dbus-run-session -- "$@"' \
    bash "${start[@]}" "$work/inside.sh" >"$work/compositor.log" 2>&1 &
  wait $!
  status=$?
  cat "$work/inside.log" 2>/dev/null
  if [ -f "$work/counts" ]; then
    read -r p f <"$work/counts"
    passed=$((passed + p)) failed=$((failed + f))
  else
    failed=$((failed + 1))
    echo "FAILED: the session did not run to its end (status $status)"
  fi
  if [ "$failed" -ne 0 ]; then
    echo "--- compositor log"; grep -v -E "ALSA|xkbcomp|keycodes above|^$" "$work/compositor.log" | tail -40
    echo "--- program log"; cat "$work/log" 2>/dev/null
  fi
  summary "$compositor-session"
  exit
fi

# --- Inside the session: DISPLAY names XWayland's display, WAYLAND_DISPLAY
# the compositor's socket.
rm -rf "$work"
compositor=$2 work=$3 exe=$4 built=$5 probe=$6 input=$7 shots=$8
export XDG_RUNTIME_DIR=$work/run
export TICKWELL_LOCK_DIR=$XDG_RUNTIME_DIR
prog=$work/prog
out=$work/windows.out  # what the test windows report
pids=()
finish() {
  for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null; done
  echo "$passed $failed" >"$work/counts"
}
trap finish EXIT

# Input through the compositor under mutter: one session for the whole test
# (its end would take the seat's keyboard away).
if [ "$compositor" = mutter ]; then
  coproc INPUT { "$input"; }
  pids+=($INPUT_PID)
fi
ci() {  # ci STEP...: the steps taken; false with the reason printed otherwise
  local reply
  [ "$compositor" = mutter ] || return 1
  echo "$*" >&"${INPUT[1]}"
  read -r reply <&"${INPUT[0]}" || reply="error: no answer"
  [ "$reply" = ok ] || { echo "compositor input: $reply"; return 1; }
}
if [ "$compositor" = mutter ]; then
  ci sleep 0
  check "input through the compositor (mutter's remote-desktop session)" $?
  hows=(compositor xdotool)
else
  hows=(xdotool)
fi

reported() { grep -q -x -F "$1" "$out"; }  # reported LINE: a test window printed it
lines() { wc -l <"$out"; }

: >"$out"
# --- 1. The native Wayland window is active.
QT_QPA_PLATFORM=wayland "$probe" wayland-window 500 300 >>"$out" 2>"$work/probe.log" &
pids+=($!)
waitfor 20 reported "wayland-window active"
check "a native Wayland window is active ($(head -n 1 "$out"))" $?

# --- 2. The program, started as from a terminal of the session: it takes
# XWayland itself.
copy_program "$exe" "$built" "$prog"
launch "$work/log" "$prog" -u QT_QPA_PLATFORM SDL_AUDIODRIVER=dummy ./tickwell
program=$pid
pids+=($program)
waitfor 60 program_window 47x47
check "the button shows on XWayland's display" $?
button=$(program_window 47x47)
eval "$(xdotool getwindowgeometry --shell "$button")"
bx=$X by=$Y
cx=$((bx + 23)) cy=$((by + 23))
check "the button stays above ($(xprop -id "$button" _NET_WM_STATE))" \
  $(xprop -id "$button" _NET_WM_STATE | grep -q _NET_WM_STATE_ABOVE; echo $?)
check "the button never takes the focus ($(xprop -id "$button" WM_HINTS WM_PROTOCOLS | tr -s '\n\t' ' '))" \
  $(xprop -id "$button" WM_HINTS | grep -q "accepts input or input focus: False" &&
    ! xprop -id "$button" WM_PROTOCOLS | grep -q WM_TAKE_FOCUS; echo $?)
check "the Wayland window is still active" $(reported "wayland-window active" && ! reported "wayland-window inactive"; echo $?)
if ! import -window root "$work/root.png" 2>"$work/import.log"; then
  echo "note: no picture of the whole screen from XWayland's root window ($(head -n 1 "$work/import.log"))"
fi

# press WINDOW HOW BUTTON [shift] KEY: press-and-hold on the centre, the
# clock opens and closes again, and WINDOW keeps the focus: it reports no
# change of state, and (with input through the compositor) the key typed
# after the release reaches it.
n=0
press() {
  local window=$1 how=$2 b=$3 shift=$4 key=$5 from clock
  from=$(lines)
  n=$((n + 1))
  if [ "$how" = compositor ]; then
    ci move $cx $cy sleep 200
    [ "$shift" = shift ] && ci keydown ffe1
    ci down "$b" sleep 300
  else
    xdotool mousemove $cx $cy sleep 0.2
    [ "$shift" = shift ] && xdotool keydown shift
    xdotool mousedown "$b" sleep 0.3
  fi
  waitfor 15 program_window 400x400
  clock=$?
  if [ -n "$shots" ] && [ $clock -eq 0 ]; then
    import -window "$(program_window 400x400)" "$shots/wayland-clock-$n.png"
    import -window "$button" "$shots/wayland-button-$n.png"
  fi
  if [ "$how" = compositor ]; then
    ci up "$b" sleep 300
    [ "$shift" = shift ] && ci keyup ffe1
  else
    xdotool mouseup "$b" sleep 0.3
    [ "$shift" = shift ] && xdotool keyup shift
  fi
  waitfor 15 bash -c '! program_window 400x400'
  clock=$((clock + $?))
  local typed=0 typed_text=""
  if [ "$compositor" = mutter ]; then
    ci key "$(printf '%x' "'$key")" sleep 300
    waitfor 10 bash -c "tail -n +$((from + 1)) '$out' | grep -q -x '$window key $key'"
    typed=$?
    typed_text=", the next key reached it ($typed)"
  fi
  local changes
  changes=$(tail -n +$((from + 1)) "$out" | grep -c -x -E "$window (in)?active")
  check "$window, press through $how with button $b${shift:+ and SHIFT}: the clock opened and closed ($clock), the window stayed active ($changes changes)$typed_text" \
    $([ $clock -eq 0 ] && [ "$changes" -eq 0 ] && [ $typed -eq 0 ]; echo $?)
}

# --- 3. Presses with the native Wayland window active.
for how in "${hows[@]}"; do
  press wayland-window $how 1 "" a
  press wayland-window $how 2 "" b
  press wayland-window $how 1 shift c
done

# --- 4. An X11 window active instead.
QT_QPA_PLATFORM=xcb "$probe" x11-window 400 240 >>"$out" 2>>"$work/probe.log" &
pids+=($!)
waitfor 20 xdotool search --onlyvisible --name '^x11-window$'
x11=$(xdotool search --onlyvisible --name '^x11-window$' | head -n 1)
# mutter does not hand the focus to a new window of another program by
# itself; the user clicks into it (under KWin, which has no input for the
# test, a pager's request does it).
eval "$(xdotool getwindowgeometry --shell "$x11")"
ci move $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) sleep 100 down 1 up 1 ||
  xdotool windowactivate "$x11"
waitfor 10 reported "x11-window active"
check "an X11 window is active" $?
for how in "${hows[@]}"; do
  press x11-window $how 1 "" d
  press x11-window $how 2 "" e
  press x11-window $how 1 shift f
done
check "the button still shows after the focus moved between other programs" $(program_window 47x47 >/dev/null; echo $?)
check "the X11 window is XWayland's active window" \
  $([ "$(xprop -root _NET_ACTIVE_WINDOW | awk '{print $NF}')" = "$(printf '0x%x' "$x11")" ]; echo $?)

# --- 4b. Workspaces (GNOME's workspaces under mutter, Plasma's virtual
# desktops under KWin, both asked through EWMH as a pager does). The button
# is on every workspace and in no task list or pager as the compositor has
# it, shows on another workspace and opens the clock there, and stays when
# workspaces are removed and added.
iconic() { xprop -id "$1" WM_STATE | grep -q Iconic; }
# A window the window manager has taken in: shown, or hidden with its
# workspace (withdrawn, it has no WM_STATE or a withdrawn one).
open_window() { xprop -id "$1" WM_STATE 2>/dev/null | grep -q -E 'state: (Normal|Iconic)'; }
closed() { ! open_window "$1"; }
# dialog_here WINDOW DESKTOP: on that workspace and shown there.
dialog_here() { xprop -id "$1" _NET_WM_DESKTOP | grep -q "= $2\$" && ! iconic "$1"; }
wnck_close() {  # asks the window manager to close the window, as a task list does
  GDK_BACKEND=x11 /usr/bin/python3 - "$1" 2>/dev/null <<'PY'
import sys
import gi
gi.require_version("Wnck", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Wnck
screen = Wnck.Screen.get_default()
screen.force_update()
window = Wnck.Window.get(int(sys.argv[1]))
if window is None:
    sys.exit(1)
window.close(0)
Gdk.Display.get_default().flush()
PY
}
# hold: a press-and-hold on the centre (through the compositor where it
# can); status: the clock opened. Right after a change of workspaces the
# compositor may not hand a press to the button yet (mutter still busy with
# the switch), so the press is made again while the clock does not open, up
# to a deadline; holds counts the presses made.
hold() {
  local opened=1
  holds=0
  while [ $opened -ne 0 ] && [ $holds -lt 5 ]; do
    holds=$((holds + 1))
    if [ "$compositor" = mutter ]; then ci move $cx $cy sleep 200 down 1 sleep 300; else
      xdotool mousemove $cx $cy sleep 0.2 mousedown 1 sleep 0.3; fi
    waitfor 3 program_window 400x400
    opened=$?
    if [ "$compositor" = mutter ]; then ci up 1 sleep 300; else xdotool mouseup 1 sleep 0.3; fi
    waitfor 15 bash -c '! program_window 400x400'
  done
  return $opened
}
set_desktops 3
check "$compositor has three workspaces" $?
check "the button is on every workspace ($(desktop_of "$button")) and in no task list or pager, as $compositor has it" \
  $([ "$(desktop_of "$button")" = 4294967295 ] && skips "$button"; echo $?)
view=$(wnck_view $program)
check "libwnck lists none of the program's windows ($view)" $(wnck_view $program >/dev/null && [ -n "$view" ]; echo $?)
switch_to 1
check "workspace 2 in view" $?
if [ "$compositor" = mutter ]; then
  # mutter marks the windows of other workspaces iconic: the X11 window left
  # on the first one is, the button is not.
  check "on workspace 2 the button shows, the X11 window of workspace 1 does not" \
    $(waitfor 15 iconic "$x11" && ! iconic "$button"; echo $?)
fi
hold
check "a press on workspace 2 opens the clock there ($holds presses)" $?
check "the button is still on every workspace ($(desktop_of "$button"))" $([ "$(desktop_of "$button")" = 4294967295 ]; echo $?)
if [ "$compositor" = mutter ]; then
  # The alarm dialog from the menu opens on the workspace in view, in no
  # task list and no pager (mutter keeps a dialog without a parent window in
  # its task lists, so under mutter the dialogs are ordinary windows to it),
  # modal, and takes the keys (Escape closes it below).
  ci move $cx $cy sleep 200 down 3 up 3 sleep 800 key ff54 sleep 100 key ff0d
  waitfor 10 xdotool search --onlyvisible --name '^タイマー設定'
  dialog=$(xdotool search --onlyvisible --name '^タイマー設定' | head -n 1)
  waitfor 15 skips "$dialog"
  check "the alarm dialog opens on workspace 2 ($(desktop_of "$dialog")), in no task list or pager ($(xprop -id "$dialog" _NET_WM_STATE))" \
    $([ "$(desktop_of "$dialog")" = 1 ] && skips "$dialog"; echo $?)
  check "the dialog is modal ($(xprop -id "$dialog" _NET_WM_STATE))" \
    $(xprop -id "$dialog" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL; echo $?)
  view=$(wnck_view $program)
  check "libwnck lists none of the program's windows with the dialog open ($view)" \
    $(wnck_view $program >/dev/null && [ -n "$view" ]; echo $?)
  # Left there while workspace 3 shows: a press on the button brings it over.
  # mutter may still be busy with the switch when the press comes (the
  # dialog not hidden yet, the press meeting the button before mutter has
  # settled): the press is made again while the dialog has not come, up to
  # a deadline.
  switch_to 2
  waitfor 15 iconic "$dialog"
  before="desktop $(desktop_of "$dialog"), $(xprop -id "$dialog" WM_STATE | grep -o 'state: .*')"
  presses=0
  while [ $presses -lt 6 ]; do
    presses=$((presses + 1))
    ci move $cx $cy sleep 200 down 1 up 1 sleep 300
    waitfor 3 dialog_here "$dialog" 2 && break
  done
  check "a press on workspace 3 brings the dialog from workspace 2 here (before: $before; after $presses presses: desktop $(desktop_of "$dialog"))" \
    $(dialog_here "$dialog" 2; echo $?)
  if [ -n "$shots" ]; then import -window "$dialog" "$shots/wayland-workspace-dialog.png"; fi
  ci key ff1b
  waitfor 15 closed "$dialog"
  check "Escape closes the dialog" $?
  # Whatever happened above, the dialog must not block what follows: it is
  # closed as a task list closes a window (the window manager asks the
  # program), also where it is hidden on another workspace.
  if open_window "$dialog"; then
    wnck_close "$dialog"
    check "the dialog left open is closed" $(waitfor 10 closed "$dialog"; echo $?)
  fi
fi
if [ "$compositor" = kwin ]; then
  # The alarm dialog, opened with the mouse (a right press on the centre,
  # then the menu's first entry) on desktop 2: shown there, in no task list
  # or pager as KWin has it, modal; KWin closes it as a task list asks.
  menu_window() {  # the open menu: a shown window of the program taller than a tooltip
    local w
    for w in $(xdotool search --onlyvisible --pid "$program" 2>/dev/null); do
      xwininfo -id "$w" | awk '/Height:/ {h=$NF} /Width:/ {wd=$NF} END {exit !(h > 100 && wd < 400)}' &&
        { echo "$w"; return 0; }
    done
    return 1
  }
  export -f menu_window
  export program
  xdotool mousemove $cx $cy sleep 0.2 click 3
  if waitfor 10 menu_window; then
    read -r mx my < <(xwininfo -id "$(menu_window)" |
      awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}')
    xdotool mousemove $((mx + 40)) $((my + 12)) sleep 0.3 click 1
  fi
  dialog=$(wait_window 100 --onlyvisible --name '^タイマー設定')
  check "the alarm dialog opens from the menu (${dialog:-none})" $([ -n "$dialog" ]; echo $?)
  if [ -n "$dialog" ]; then
    waitfor 15 skips "$dialog"
    # (KWin keeps a dialog on the desktops of the program's main window, the
    # button: every one.)
    on=$(desktop_of "$dialog")
    check "the alarm dialog shows on desktop 2 ($on), in no task list or pager ($(xprop -id "$dialog" _NET_WM_STATE))" \
      $({ [ "$on" = 1 ] || [ "$on" = 4294967295 ]; } && ! iconic "$dialog" && skips "$dialog"; echo $?)
    check "the dialog is modal" $(xprop -id "$dialog" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL; echo $?)
    view=$(wnck_view $program)
    check "libwnck lists none of the program's windows with the dialog open ($view)" \
      $(wnck_view $program >/dev/null && [ -n "$view" ]; echo $?)
    wnck_close "$dialog"
    check "the dialog closes" $(waitfor 10 closed "$dialog"; echo $?)
  fi
fi
# Workspaces removed (the one in view among them) and added again.
set_desktops 1
check "one workspace left: the button is in view ($(desktop_of "$button"))" \
  $([ "$(desktop_of "$button")" = 4294967295 ] && ! iconic "$button"; echo $?)
set_desktops 3
switch_to 2
hold
check "three again, the third in view: a press opens the clock ($holds presses)" $?
switch_to 0
set_desktops 1
check "back to one workspace, the button still on every one" $([ "$(desktop_of "$button")" = 4294967295 ]; echo $?)
# The presses that follow wait until the compositor is done with the change.
hold
check "then a press opens the clock ($holds presses)" $?

if [ "$compositor" != mutter ]; then
  stop_run "the program, at SIGTERM" $program "$work/log"
  exit
fi

# --- 5. The menu from a right press takes the keyboard: Down six times and
# Return choose "バージョン情報...", whose box Escape closes.
ci move $cx $cy sleep 200 down 3 up 3 sleep 800 key ff54 key ff54 key ff54 key ff54 key ff54 key ff54 \
  sleep 100 key ff0d
waitfor 10 xdotool search --onlyvisible --name '^バージョン情報'
check "the menu took the keyboard: its entry opened the About box" $?
ci key ff1b
waitfor 15 bash -c "! xdotool search --onlyvisible --name '^バージョン情報'"
check "the About box took the keyboard: Escape closed it" $?

# --- 6. Dragged by its ring through the compositor, the button moves.
ci move $cx $((cy - 20)) sleep 200 down 1 sleep 200 move $((cx + 50)) $((cy + 5)) sleep 200 \
  move $((cx + 100)) $((cy + 30)) sleep 300 up 1 sleep 500
eval "$(xdotool getwindowgeometry --shell "$button")"
check "dragged by the ring by (100, 50), the button moved from ($bx, $by) to ($X, $Y)" \
  $([ "$X" -eq $((bx + 100)) ] && [ "$Y" -eq $((by + 50)) ]; echo $?)

# --- 7. Bad input. The program ends (SIGTERM), then starts again with a
# WAYLAND_DISPLAY naming no socket: X11 is there, so it runs on X11.
stop_run "the program, at SIGTERM" $program "$work/log"
launch "$work/log" "$prog" -u QT_QPA_PLATFORM WAYLAND_DISPLAY=no-such-socket SDL_AUDIODRIVER=dummy ./tickwell
program=$pid
pids+=($program)
waitfor 60 program_window 47x47
check "with WAYLAND_DISPLAY naming no socket the button shows on X11" $?
stop_run "WAYLAND_DISPLAY naming no socket" $program "$work/log"
# XWayland's display without its authority file: it does not open, so the
# program shows as a native Wayland window, and says so. (A lock folder of
# its own keeps it from handing over to a copy still ending.)
# As a Wayland window the toolkit loads EGL at the first showing (its
# window decorations are drawn only where its EGL buffer integration loads), and
# with it mesa's driver, which the toolkit unloads again at the end. On AMD
# processors the driver keeps a table of the L3 caches in one of its globals
# for the whole process; once unloaded, nothing points at it any more and the
# leak checker reports it (from an unknown module, which no suppression by
# library name can match). Kept loaded for this run, the driver's table stays
# reachable, and the leak checker still sees every allocation of the program.
mkdir -m 700 "$work/run2"
keep_driver=()
driver=$(dirname "$(ldd "$prog/tickwell" | awk '$1 == "libEGL.so.1" {print $3}')")/dri/swrast_dri.so
[ -f "$driver" ] && keep_driver=(ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
  LD_PRELOAD="$driver")
launch "$work/noauth.log" "$prog" -u QT_QPA_PLATFORM XAUTHORITY="$work/no-such-file" "${keep_driver[@]}" \
  XDG_RUNTIME_DIR="$work/run2" TICKWELL_LOCK_DIR="$work/run2" WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" SDL_AUDIODRIVER=dummy ./tickwell
program=$pid
pids+=($program)
waitfor 60 grep -q 'the button shows as a Wayland window' "$work/noauth.log"
check "without XWayland's authority file the program runs as a Wayland window and says so ($(grep -m 1 tickwell: "$work/noauth.log"))" \
  $(kill -0 $program 2>/dev/null && grep -q 'cannot open the X display ".*"; the button shows as a Wayland window' "$work/noauth.log" &&
    ! program_window 47x47 >/dev/null; echo $?)
stop_run "without XWayland's authority file" $program "$work/noauth.log"
[ "$failed" -eq 0 ] || cat "$work/noauth.log"

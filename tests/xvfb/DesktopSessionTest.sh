#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program in the X11 desktop sessions people run, one session per run:
# the desktop's own window manager and panel as Debian ships them, a D-Bus
# session bus of the run's own, and a scratch home (HOME and the XDG folders
# in the run's scratch folder), so that no desktop reads or writes the
# user's settings. The same checks under each desktop:
#  1. the button shows where its settings put it (700, 120), from its first
#     showing, on every workspace, and still after the number of workspaces
#     changes while the program runs;
#  2. a window opened and raised over the button, and over the clock while it
#     shows, covers neither while 常に最前面に表示 is on, and covers the
#     button when it is off (and not once it is on again);
#  3. a press shows the clock, the release hides it, and the window that had
#     the keyboard (a Qt window beside the button, an xmessage, a GTK window)
#     has it again afterwards;
#  4. the tray icon docks in the panel's notification area and shows the
#     program's picture there; a right press opens the menu at the mouse,
#     a left press stops a ring (under a faked clock).
# And what goes wrong in real sessions: a panel that aborts at start (MATE's
# without its settings schemas), the window manager replaced while the
# program runs (openbox --replace after xfwm4), no window manager at all
# (nothing on the standard error).
#   DesktopSessionTest.sh DESKTOP TICKWELL BUILT_EXE_DIR FOCUS_PROBE [SCREENSHOT_DIR]
# DESKTOP: xfce, mate, lxqt, plasma, icewm, fluxbox, tint2 or bare (no window
# manager). Run under an X server of its own (xserver.sh) with a 1024x768
# screen.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
desktop=$1 exe=$2 built=$3 probe=$4 shots=${5:-}
prog=$work/prog
pid=""
helpers=()
bus_pid=""
cleanup() {
  [ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null
  for h in "${helpers[@]}"; do kill -TERM "$h" 2>/dev/null; done
  # What the bus started for the desktop (xfconfd, dconf, applets), then
  # the bus.
  if [ -n "$bus_pid" ]; then
    for h in $(ps -o pid= --ppid "$bus_pid"); do kill -TERM "$h" 2>/dev/null; done
    kill -TERM "$bus_pid" 2>/dev/null
  fi
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# --- The desktops: what starts the window manager and the panel, where the
# panel's notification area is (the screen's top or bottom strip, "" for
# none), what the session calls itself, and how the number of workspaces is
# changed ("" where the window manager has none to change).
wm=() panel=() tray="" session="" workspaces=ewmh
case $desktop in
  xfce) wm=(xfwm4 --compositor=off --sm-client-disable) panel=(xfce4-panel --sm-client-disable)
        tray=top session=XFCE workspaces=xfconf ;;
  mate) wm=(marco --no-composite --sm-disable) panel=(mate-panel) tray=top session=MATE ;;
  lxqt) wm=(openbox --sm-disable) panel=(lxqt-panel) tray=bottom session=LXQt ;;
  plasma) wm=(kwin_x11) session=KDE ;;
  icewm) wm=(icewm) tray=bottom session=ICEWM ;;
  fluxbox) wm=(fluxbox) tray=bottom session=fluxbox ;;
  tint2) wm=(openbox --sm-disable) panel=(tint2) tray=bottom session=openbox ;;
  bare) workspaces="" ;;
  *) echo "FAILED: no desktop called \"$desktop\""; exit 1 ;;
esac
for tool in "${wm[@]:0:1}" "${panel[@]:0:1}" dbus-daemon xlogo xdotool xprop; do
  command -v "$tool" >/dev/null || { echo "FAILED: $tool is not installed (scripts/deps)"; exit 1; }
done

# A scratch home: the desktop's settings (xfconf, dconf, kwinrc, ~/.icewm...)
# are made there from the desktop's defaults.
export HOME=$work/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache \
  XDG_STATE_HOME=$HOME/.local/state
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
[ -n "$session" ] && export XDG_CURRENT_DESKTOP=$session XDG_SESSION_TYPE=x11
# LXQt's session looks for its programs' default settings in /usr/share too.
[ "$desktop" = lxqt ] && export XDG_CONFIG_DIRS=/etc:/etc/xdg:/usr/share
# fluxbox draws its background through fbsetbg, which says in a message box
# that it found no program to set it with: the style's background is left off.
if [ "$desktop" = fluxbox ]; then
  mkdir -p "$HOME/.fluxbox"
  echo "background: none" >"$HOME/.fluxbox/overlay"
  printf 'session.styleOverlay: %s\n' "$HOME/.fluxbox/overlay" >"$HOME/.fluxbox/init"
fi
# The session bus, which also starts what the desktop asks of it (xfconfd,
# dconf, MATE's applets).
if [ -n "$session" ]; then
  dbus-daemon --session --fork --print-address=3 --print-pid=4 3>"$work/bus.address" 4>"$work/bus.pid"
  bus_pid=$(cat "$work/bus.pid")
  DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
  export DBUS_SESSION_BUS_ADDRESS
else
  unset DBUS_SESSION_BUS_ADDRESS
fi

log_of() { echo "$work/$1.log"; }
start_helper() {  # start_helper NAME COMMAND...: in the background, its output in NAME.log
  "${@:2}" >>"$(log_of "$1")" 2>&1 &
  helpers+=($!)
}
openbox_runs() { wm_name | grep -q Openbox; }
wm_name() { xprop -id "$(xprop -root _NET_SUPPORTING_WM_CHECK | awk '{print $NF}')" _NET_WM_NAME 2>/dev/null; }

# --- The program's settings: the button at (700, 120), an alarm at 07:30
# that the faked clock reaches only in the run started just before it.
button_x=700 button_y=120
bx=$((button_x + 23)) by=$((button_y + 23))  # the button's centre
copy_program "$exe" "$built" "$prog"
settings() {  # settings ONFRONT
  printf '[pos]\nleft=%s\ntop=%s\nonfront=%s\n[timer]\nonset=1\nhh=7\nmm=30\n' \
    "$button_x" "$button_y" "$1" >"$prog/tickwell.ini"
}
# The button's window, shown or not (a window manager may keep it on
# another workspace than the one in view).
button_any() {
  local w
  for w in $(xdotool search --pid "$pid" 2>/dev/null); do
    if xdotool getwindowgeometry "$w" 2>/dev/null | grep -q "Geometry: 47x47\$" &&
      xprop -id "$w" WM_STATE 2>/dev/null | grep -q 'state: '; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
start() {  # start [TIME]: the program, its clock started at TIME (06:00:00); sets button
  launch "$work/log" "$prog" ASAN_OPTIONS=verify_asan_link_order=0 LD_PRELOAD="$libfaketime" \
    FAKETIME="@2026-12-15 ${1:-06:00:00}" FAKETIME_DONT_FAKE_MONOTONIC=1 ./tickwell
  # Taken in by the window manager (or, without one, shown).
  if [ -n "${wm[*]}" ]; then waitfor 60 button_any; else waitfor 60 button_window; fi
  button=$(button_any || button_window) && return 0
  echo "no button after 60 s; the program's windows:"
  report_windows "$pid"
  return 1
}
# The button in view: its window shown on the workspace in view, at its
# place, and its centre drawn on the screen as at its first showing.
button_in_view() {  # button_in_view NAME
  local b=$button
  shown "$b" && [ "$(screen_origin "$b")" = "$button_x $button_y" ] && shot_until 5 "$1" lit "$1" $bx $by
}

# Windows laid over the program's: xlogo in one colour throughout, where
# the colour's pixels show on the screen.
cover_colour="#ff7f00"
covered_pixels() {  # covered_pixels PICTURE REGION: how many of the box show the cover's colour
  count "$1" "$2" "$cover_colour"
}
# The window manager may put the window's frame where it was asked and the
# window inside it: cover_x and cover_y are where the window itself shows.
open_cover() {  # open_cover GEOMETRY: opened, and raised over the others; sets cover (its id), cover_pid
  xlogo -geometry "$1" -bg "$cover_colour" -fg "$cover_colour" -name cover >>"$(log_of cover)" 2>&1 &
  cover_pid=$!
  helpers+=($cover_pid)
  cover=$(wait_window 100 --onlyvisible '^cover$') || { cover=""; return 1; }
  raise "$cover"
  read -r cover_x cover_y < <(screen_origin "$cover")
}
raise() {  # raise WINDOW: as a click on it does (the window manager's focus and stacking)
  if [ -n "${wm[*]}" ]; then xdotool windowactivate --sync "$1"; else xdotool windowraise "$1" windowfocus "$1"; fi
  sleep 0.5
}
close_cover() {
  kill -TERM "$cover_pid" 2>/dev/null
  wait "$cover_pid" 2>/dev/null
}
# 2. A window over the button's place: the button shows through it
# (ONFRONT 1) or is covered (0). The cover reaches past the button, where
# it must show, so that the check sees it there.
check_cover_button() {  # check_cover_button ONFRONT WHEN
  local over around
  open_cover 200x200+$((button_x - 70))+$((button_y - 70))
  shot_until 5 cover lit cover $((cover_x + 5)) $((cover_y + 5))
  over=$(covered_pixels "$work/cover.png" 21x21+$((bx - 10))+$((by - 10)))
  around=$(covered_pixels "$work/cover.png" 10x10+$((cover_x + 5))+$((cover_y + 5)))
  if [ "$1" = 1 ]; then
    check "$2: a window opened over the button shows around it ($around of 100 pixels) and not over it ($over of 441)" \
      $([ "$around" -eq 100 ] && [ "$over" -eq 0 ]; echo $?)
    # Raised again once shown (as a click on it does): the button stays over it.
    raise "$cover"
    shot cover2
    over=$(covered_pixels "$work/cover2.png" 21x21+$((bx - 10))+$((by - 10)))
    check "$2: raised again, it does not cover the button ($over of 441)" $([ "$over" -eq 0 ]; echo $?)
  else
    check "$2: with 常に最前面に表示 off a window opened over the button covers it ($over of 441, $around of 100 around)" \
      $([ "$around" -eq 100 ] && [ "$over" -eq 441 ]; echo $?)
  fi
  [ -n "$shots" ] && cp "$work/cover.png" "$shots/$desktop-cover-$1.png"
  close_cover
}

# The window the user was typing in: a Qt window beside the button that
# reports when it becomes active or inactive.
probe_out=$work/probe.out
: >"$probe_out"
open_probe() {
  QT_QPA_PLATFORM=xcb "$probe" typing 300 200 >>"$probe_out" 2>>"$(log_of probe)" &
  helpers+=($!)
  typing=$(wait_window 200 --onlyvisible '^typing$') || { typing=""; return 1; }
  xdotool windowmove --sync "$typing" 300 100
  raise "$typing"
  waitfor 5 has_keyboard
}
focus_window() {  # the window with the keyboard (XGetInputFocus), as a decimal id
  xdotool getwindowfocus 2>/dev/null
}
active_window() {  # _NET_ACTIVE_WINDOW, as a decimal id
  local w
  w=$(xprop -root _NET_ACTIVE_WINDOW | sed -n 's/.*# \(0x[0-9a-fA-F]*\).*/\1/p')
  printf '%d' "${w:-0}"
}
has_keyboard() {  # the probe (or WINDOW) has the keyboard (and is the active window, under a window manager)
  local w=${1:-$typing}
  [ "$(focus_window)" = "$w" ] || return 1
  [ -z "${wm[*]}" ] || [ "$(active_window)" = "$w" ]
}

# The mouse comes onto the button's centre from (X, Y), to another pixel of
# it each time: the program sees nothing of the mouse while it is over other
# windows, and the toolkit takes a move to the place where it last saw the
# mouse for no move at all.
landing=0
come_to_centre() {  # come_to_centre X Y
  landing=$((landing % 3 + 1))
  xdotool mousemove "$1" "$2" sleep 0.3 mousemove $((bx + landing)) $((by - landing))
  sleep 0.5
}

# A GTK window with a text entry, where the user types: prints its pid.
open_gtk() {  # open_gtk TITLE X Y
  NO_AT_BRIDGE=1 GDK_BACKEND=x11 /usr/bin/python3 - "$@" >>"$(log_of gtk)" 2>&1 <<'PY' &
import sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gtk
window = Gtk.Window(title=sys.argv[1])
window.set_default_size(200, 60)
window.move(int(sys.argv[2]), int(sys.argv[3]))
window.add(Gtk.Entry())
window.connect("destroy", Gtk.main_quit)
window.show_all()
Gtk.main()
PY
  echo $!
}

# 3. Press and hold on the button: the clock shows (the top of its dial is
# drawn), is not covered by a window raised meanwhile (2.), closes on the
# release, and the keyboard is back with the probe. With "resting", the
# mouse came to rest on the button while another window was active, and the
# keyboard went to another window after that, the mouse not moving (a
# window activated from the keyboard): an xmessage, which, unlike the Qt
# probe, leaves a window manager that prevents focus stealing no reason to
# refuse the keyboard to the window the mouse came from. With "closed", the
# last window of a workspace closes first, and the window manager gives the
# keyboard to a window of its choice (marco: its bottom panel); the mouse
# comes onto the button from elsewhere, and then a GTK window opens and
# takes the keyboard, the mouse resting on the button.
check_press() {  # check_press WHEN [resting | closed]
  local from opened over around target=$typing message=""
  if [ "${2:-}" = resting ]; then
    open_cover 100x100+40+400
    come_to_centre $((cover_x + 50)) $((cover_y + 50))
    xmessage -geometry +300+330 "typing here" >>"$(log_of xmessage)" 2>&1 &
    message=$!
    helpers+=($message)
    target=$(wait_window 100 --onlyvisible '^xmessage$')
    raise "$target"
  elif [ "${2:-}" = closed ]; then
    # (On a workspace of its own, as the last window there.)
    [ -n "$workspaces" ] && switch_to 1
    open_cover 100x100+40+400
    close_cover
    sleep 1
    come_to_centre 100 600
    local before
    before=$(active_window)
    message=$(open_gtk gtk-typing 300 330)
    helpers+=($message)
    target=$(wait_window 200 --onlyvisible '^gtk-typing$')
    # (Without a window manager nothing gives it the keyboard.)
    [ -n "${wm[*]}" ] || raise "$target"
    check "$1: the GTK window has the keyboard (active at the move: $before$(xprop -id "$before" WM_CLASS 2>/dev/null | sed -n 's/.*= / /p'))" \
      $(waitfor 5 has_keyboard "$target"; echo $?)
  fi
  from=$(wc -l <"$probe_out")
  # (Onto the centre; where the mouse is there already, this tells nothing.)
  [ -z "$message" ] && xdotool mousemove $bx $by sleep 0.2
  xdotool mousedown 1
  waitfor 10 window_shown 400x400
  shot_until 10 clock lit clock 512 200
  opened=$?
  [ -n "$shots" ] && cp "$work/clock.png" "$shots/$desktop-clock.png"
  check "$1: a press shows the clock" $opened
  if [ "$1" = first ]; then
    # A window opened over the clock's place while it shows, reaching past it.
    open_cover 600x200+212+290
    shot_until 5 cover3 lit cover3 $((cover_x + 5)) $((cover_y + 5))
    over=$(covered_pixels "$work/cover3.png" 61x61+482+354)
    around=$(covered_pixels "$work/cover3.png" 10x10+$((cover_x + 5))+$((cover_y + 5)))
    check "$1: a window opened over the clock shows beside it ($around of 100 pixels) and not over it ($over of 3721)" \
      $([ "$around" -eq 100 ] && [ "$over" -eq 0 ]; echo $?)
    [ -n "$shots" ] && cp "$work/cover3.png" "$shots/$desktop-clock-covered.png"
    close_cover
    raise "$typing"
  fi
  xdotool mouseup 1
  waitfor 10 clock_closed
  check "$1: the release hides the clock" $?
  sleep 0.5
  changes=$(tail -n +$((from + 1)) "$probe_out" | grep -c -x 'typing inactive')
  check "$1: the window that had the keyboard has it again (focus $(focus_window), active $(active_window), that window ${target:-none}; the probe lost it $changes times)" \
    $(waitfor 5 has_keyboard "$target"; echo $?)
  # (The window active when the mouse came, left open until now: the
  # keyboard could not have gone to it once closed.)
  if [ -n "$message" ]; then
    close_cover
    kill -TERM "$message" 2>/dev/null
    wait "$message" 2>/dev/null
    [ "${2:-}" = closed ] && [ -n "$workspaces" ] && switch_to 0
    raise "$typing"
  fi
  return 0
}

# 4. The tray icon, found by its picture: the program's clock picture (a
# white face in a blue rim, a red hand) in the panel's strip of the screen.
# Its centre is the red pixel with the most of the face and the rim around
# it (other red things, such as a window's icon in a task list on a light
# panel, lack the rim); prints that place and how many pixels of face, rim
# and hand lie around it; status 1 where no red pixel has both around it.
strip() {  # the panel's strip of the screen, as a crop region
  if [ "$tray" = top ]; then echo 1024x48+0+0; else echo 1024x48+0+720; fi
}
icon_in() {  # icon_in PICTURE: "X Y FACE RIM HAND" on the screen
  local region=$(strip)
  local oy=${region##*+}
  convert "$1" -crop "$region" +repage -depth 8 txt:- | awk -F'[ ,:()]+' -v oy="$oy" '
    function kind(c,  v) {
      split(c, v, " ")
      if (v[1] > 200 && v[2] > 210 && v[3] > 225 && v[3] >= v[1]) return "face"
      if (v[3] > 120 && v[3] > v[1] + 50) return "rim"
      if (v[1] > 150 && v[2] < 110 && v[3] < 110) return "hand"
      return ""
    }
    function around(x, y, r, what,  dx, dy, n) {
      for (dx = -r; dx <= r; dx++) for (dy = -r; dy <= r; dy++)
        if (kind(px[(x + dx) "," (y + dy)]) == what) n++
      return n + 0
    }
    NR > 1 { px[$1 "," $2] = $3 " " $4 " " $5; if (kind($3 " " $4 " " $5) == "hand") red[$1 "," $2] = 1 }
    END {
      best = 0
      for (p in red) {
        split(p, q, ",")
        f = around(q[1], q[2], 8, "face"); r = around(q[1], q[2], 12, "rim")
        if (f >= 15 && r >= 10 && f + r > best) { best = f + r; cx = q[1]; cy = q[2] }
      }
      if (best == 0) exit 1
      print cx, cy + oy, around(cx, cy, 12, "face"), around(cx, cy, 12, "rim"), around(cx, cy, 12, "hand") }'
}
tray_icon() {  # tray_icon: the icon shows (face, rim and hand); prints "X Y FACE RIM HAND"
  local found
  shot tray
  found=$(icon_in "$work/tray.png") || return 1
  echo "$found"
  set -- $found
  [ "$3" -ge 15 ] && [ "$4" -ge 10 ] && [ "$5" -ge 1 ]
}
# The windows straight on the root that show (menus among them), one id a line.
top_windows() {
  local w
  for w in $(xwininfo -root -children | awk '/^ +0x/ {print $1}'); do
    xwininfo -id "$w" 2>/dev/null | grep -q IsViewable && echo "$w"
  done
}
# A window shown since the list BEFORE was made, larger than a tooltip, that
# reaches within 40 pixels of (X, Y); prints its geometry.
new_menu_near() {  # new_menu_near BEFORE-FILE X Y
  local w g
  for w in $(top_windows); do
    grep -q -x "$w" "$1" && continue
    g=$(xwininfo -id "$w" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
      /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w, h, x, y}')
    set -- "$1" "$2" "$3" $g
    [ "$5" -gt 60 ] || continue
    if [ "$2" -ge $(($6 - 40)) ] && [ "$2" -le $(($6 + $4 + 40)) ] &&
      [ "$3" -ge $(($7 - 40)) ] && [ "$3" -le $(($7 + $5 + 40)) ]; then
      echo "${4}x${5}+${6}+${7}"
      return 0
    fi
  done
  return 1
}

no_menu_near() { ! new_menu_near "$@"; }

# ================================ the session
[ "$desktop" = mate ] && {
  # The panel aborts at start (its settings schemas missing): the program
  # starts as without a panel.
  mkdir "$work/no-schemas"
  GSETTINGS_SCHEMA_DIR=$work/no-schemas timeout 30 "${panel[@]}" >"$(log_of broken-panel)" 2>&1
  broken=$?
  check "a panel without its settings schemas ends at start (status $broken)" $([ $broken -ne 0 ]; echo $?)
}
if [ -n "${wm[*]}" ]; then
  start_helper wm "${wm[@]}"
  wait_wm
  ran=$?
  check "the window manager runs ($(wm_name | cut -d= -f2))" $ran
fi
# The panel before the program, as at login; under MATE after it, once the
# program runs without one.
if [ ${#panel[@]} -gt 0 ] && [ "$desktop" != mate ]; then
  start_helper panel "${panel[@]}"
fi
[ -n "$tray" ] && [ "$desktop" != mate ] && sleep 3
if [ -n "$tray" ]; then
  shot tray-before
  check "before the program the panel's strip shows no picture of it" $(! icon_in "$work/tray-before.png" >/dev/null; echo $?)
fi

settings 1
start
check "the button starts" $?
waitfor 10 shown "$button"
shot_until 10 first lit first $bx $by
check "from its first showing the button is at ($(screen_origin "$button")) and drawn on the workspace in view (centre $(pixel "$work/first.png" $bx $by), desktop $(desktop_of "$button"))" \
  $([ "$(screen_origin "$button")" = "$button_x $button_y" ] && shown "$button" && lit first $bx $by; echo $?)
[ -n "$shots" ] && cp "$work/first.png" "$shots/$desktop-first.png"

if [ "$desktop" = mate ]; then
  start_helper panel "${panel[@]}"
  check "the panel started after the program" $(waitfor 20 tray_icon; echo $?)
fi

# --- 1. Workspaces: four, each in view in turn, then two and six while
# the program runs.
workspace_count() {  # workspace_count N
  if [ "$workspaces" = xfconf ]; then
    xfconf-query -c xfwm4 -p /general/workspace_count -n -t int -s "$1"
    waitfor 15 bash -c "xprop -root _NET_NUMBER_OF_DESKTOPS | grep -q '= $1\$'"
  else
    set_desktops "$1"
  fi
}
if [ -n "$workspaces" ]; then
  workspace_count 4
  check "four workspaces" $?
  for d in 0 1 2 3; do
    switch_to "$d"
    check "on workspace $((d + 1)) of 4 the button shows (desktop $(desktop_of "$button"))" \
      $(waitfor 10 button_in_view ws$d; echo $?)
  done
  switch_to 0
  for n in 2 6; do
    workspace_count "$n"
    check "$n workspaces while the program runs" $?
    for d in 0 $((n - 1)); do
      switch_to "$d"
      check "$n workspaces: on workspace $((d + 1)) the button shows (desktop $(desktop_of "$button"))" \
        $(waitfor 10 button_in_view ws$n-$d; echo $?)
    done
  done
  switch_to 0
fi

# --- 2. and 3. Windows over the button and the clock; the press.
open_probe
check "a Qt window beside the button has the keyboard (focus $(focus_window), active $(active_window), the probe ${typing:-none})" $?
check_cover_button 1 "always on top"
raise "$typing"
check_press first
check_press again
check_press "the mouse resting on the button" resting
check_press "a window closed, the mouse on the button, a GTK window opened" closed

# --- 4. The tray icon.
if [ -n "$tray" ]; then
  waitfor 20 tray_icon
  check "the tray icon shows the program's picture in the panel ($(tray_icon))" $?
  [ -n "$shots" ] && cp "$work/tray.png" "$shots/$desktop-tray.png"
  read -r ix iy _ < <(tray_icon)
  if [ -n "${ix:-}" ]; then
    top_windows >"$work/before-menu"
    xdotool mousemove "$ix" "$iy" sleep 0.3 click 3
    waitfor 10 new_menu_near "$work/before-menu" "$ix" "$iy"
    check "a right press on the tray icon opens the menu at the mouse ($(new_menu_near "$work/before-menu" "$ix" "$iy"))" $?
    shot tray-menu
    [ -n "$shots" ] && cp "$work/tray-menu.png" "$shots/$desktop-tray-menu.png"
    xdotool key Escape
    check "Escape closes it" $(waitfor 10 no_menu_near "$work/before-menu" "$ix" "$iy"; echo $?)
  fi
fi

# --- The window manager replaced while the program runs.
if [ "$desktop" = xfce ]; then
  start_helper openbox openbox --replace --sm-disable
  check "openbox replaces xfwm4" $(waitfor 20 openbox_runs; echo $?)
  check "after the window manager was replaced the button shows" $(waitfor 15 button_in_view replaced; echo $?)
  check_cover_button 1 "after the window manager was replaced"
fi
stop_run "the program" $pid "$work/log"
pid=""

# --- 4. A ring stopped from the tray icon: the program started shortly
# before the alarm.
if [ -n "$tray" ]; then
  start 07:29:48
  waitfor 20 tray_icon
  read -r ix iy _ < <(tray_icon)
  if [ -n "${ix:-}" ]; then
    waitfor 40 window_shown 400x400
    check "the alarm rings (the clock opens)" $?
    rang=$SECONDS
    blink_colours 20 $bx $by
    check "the button blinks ($seen)" $([ "$kinds" -ge 2 ]; echo $?)
    # A press stops a ring only after its first two seconds.
    while [ $((SECONDS - rang)) -lt 3 ]; do nap 0.2; done
    xdotool mousemove "$ix" "$iy" sleep 0.3 click 1
    waitfor 10 clock_closed
    blinking_ended $bx $by
    status=$?
    check "a left press on the tray icon stops the ring: the clock closes, the button stops blinking ($seen)" \
      $(clock_closed && [ "$status" -eq 0 ]; echo $?)
  else
    check "the tray icon shows for the ring" 1
  fi
  stop_run "the program, the ring" $pid "$work/log"
  pid=""
fi

# --- 2. with 常に最前面に表示 off: an ordinary window once the first
# press has applied the setting (until then it starts above the others).
settings 0
start
waitfor 10 shown "$button" && shot_until 10 off lit off $bx $by
check "with 常に最前面に表示 off the button shows" $?
raise "$typing"
check_press "always on top off"
check_cover_button 0 "always on top off"
# Turned on again from the button's menu (its fourth entry).
menu_keys $bx $by Down Down Down Down Return
check "常に最前面に表示 on again from the menu" \
  $(waitfor 10 grep -q -x 'onfront=1' "$prog/tickwell.ini"; echo $?)
check_cover_button 1 "always on top on again"
stop_run "the program, always on top off" $pid "$work/log"
pid=""

if [ -z "${wm[*]}" ]; then
  # Without a window manager nothing should be said on the standard error.
  check "without a window manager the program says nothing ($(head -c 300 "$work/log"))" \
    $([ ! -s "$work/log" ]; echo $?)
fi
if [ "$failed" -ne 0 ]; then
  echo "--- the program's log"; cat "$work/log"
  for f in "$work"/wm.log "$work"/panel.log; do
    [ -f "$f" ] && { echo "--- $f"; grep -v -E "ALSA|^$" "$f" | tail -20; }
  done
fi
summary "$desktop-session"

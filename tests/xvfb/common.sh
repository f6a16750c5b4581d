# What every script under tests/xvfb shares: a scratch folder with a runtime
# directory of its own, the check counter, screenshots and their pixels,
# waiting for a window, the program copied beside its default files, and the
# closing summary. Sourced by each script:
#   source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
# Each script sets its own trap, which removes "$work" at the end.
set -u

work=$(mktemp -d)
# A runtime directory of this run's own: the program's one-copy-per-user
# lock lives there, so test runs beside each other do not meet.
export XDG_RUNTIME_DIR=$work/run
mkdir -m 700 "$XDG_RUNTIME_DIR"

# A folder where shot keeps a copy of every screenshot; a script that takes
# one on its command line sets it.
shots=""

passed=0
failed=0
check() {  # check NAME CONDITION-EXIT-STATUS
  if [ "$2" -eq 0 ]; then
    passed=$((passed + 1)); echo "ok: $1"
  else
    failed=$((failed + 1)); echo "FAILED: $1"
  fi
}
# The last line: "NAME: N passed, M failed" (without NAME, only the counts),
# and the status of the whole script.
summary() {  # summary [NAME]
  echo "${1:+$1: }$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# The colour of one pixel of a picture as "r,g,b" (0..255).
pixel() {  # pixel PICTURE X Y
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# The whole screen into $work/NAME.png (and into $shots when set).
shot() {  # shot NAME
  import -window root "$work/$1.png"
  if [ -n "$shots" ]; then cp "$work/$1.png" "$shots/$1.png"; fi
}
# How many pixels of a colour lie in the box WxH+X+Y of a picture. Options
# for convert (such as -fuzz 2%) come before the colour is matched.
count() {  # count PICTURE REGION COLOUR [CONVERT-OPTION...]
  convert "$1" -crop "$2" +repage "${@:4}" -fill black +opaque "$3" -fill white -opaque "$3" \
    -format "%[fx:int(mean*w*h+0.5)]" info:
}

# Waits for a window whose name matches, looking up to TRIES times 0.1 s
# apart; prints its id.
wait_window() {  # wait_window TRIES [XDOTOOL-SEARCH-OPTION...] NAME
  local tries=$1 found
  shift
  local name=${*: -1}
  local options=("${@:1:$#-1}")
  for _ in $(seq "$tries"); do
    found=$(xdotool search "${options[@]}" --name "$name" 2>/dev/null | head -n 1)
    if [ -n "$found" ]; then echo "$found"; return 0; fi
    sleep 0.1
  done
  return 1
}

# Runs a command every 0.1 s until it succeeds, for up to SECONDS.
waitfor() {  # waitfor SECONDS COMMAND...
  local n=$(($1 * 10))
  shift
  for _ in $(seq $n); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# A visible window of the program with the size given (WxH, such as 47x47
# for the button at its default size); prints its id. Exported, for the
# conditions that waitfor runs in a shell of their own.
program_window() {  # program_window WxH
  local w
  for w in $(xdotool search --onlyvisible --class tickwell 2>/dev/null); do
    if xdotool getwindowgeometry "$w" | grep -q "Geometry: $1\$"; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
export -f program_window

# The program copied into a folder with the default files it loads beside it
# (settings are written there too).
copy_program() {  # copy_program EXECUTABLE DEFAULT_FILES_DIR FOLDER [EXTRA-FILE...]
  local f
  mkdir -p "$3"
  cp "$1" "$3/tickwell"
  for f in "ボタンSoucer.bmp" "ボタンsozai#2.bmp" "ボタンAlarm.bmp" "文字盤Clock#1.bmp" "1#Alarm.wav" "${@:4}"; do
    cp "$2/$f" "$3/"
  done
}

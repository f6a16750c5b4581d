# SPDX-License-Identifier: GPL-3.0-or-later
# What the whole-program measurements share: a scratch folder "$work",
# removed at the end, with a runtime directory of its own (the program's
# one-copy-per-user lock lives there: TICKWELL_LOCK_DIR), and the program copied into it beside
# its sound engine module and default files. The programs show on the X
# server the measurement starts, whatever platform the caller chose for the
# toolkit.
#   source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
#   scratch_program BUILD_DIR
scratch_program() {
  unset QT_QPA_PLATFORM
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  export XDG_RUNTIME_DIR=$work/run
  export TICKWELL_LOCK_DIR=$XDG_RUNTIME_DIR
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  cp "$1/tickwell" "$1/tickwell_audio.so" "$1"/*.bmp "$1"/*.wav "$work/"
}

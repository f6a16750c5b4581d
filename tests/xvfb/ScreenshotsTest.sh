#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/screenshots run into a scratch folder: it ends well and writes
# every picture as a PNG of the size it crops to (the dialogs' pictures take
# the size of the dialog and its frame). What the pictures show is looked
# at by a person; pixels are not compared.
#   ScreenshotsTest.sh SCREENSHOTS_SCRIPT BUILT_EXE_DIR
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
script=$1
built=$2
trap 'rm -rf "$work"' EXIT

env -u TICKWELL_SHOTS_SCREEN "$script" --out "$work/shots" "$built" >"$work/out" 2>"$work/err"
status=$?
check "scripts/screenshots ends well (status $status)" $status
[ "$status" -eq 0 ] || cat "$work/err"

# name and size: an exact WxH, or "dialog" for at least 250 x 150.
for want in clock:720x500 menu:300x300 clock-scale2:1080x880 \
            alarm-dialog:dialog countdown-dialog:dialog settings-dialog:dialog; do
  name=${want%%:*}
  size=${want#*:}
  f=$work/shots/$name.png
  got=$(identify -format '%m %wx%h' "$f" 2>/dev/null)
  if [ "$size" = dialog ]; then
    ok=$(awk -v g="$got" 'BEGIN { split(g, a, /[ x]/); exit !(a[1] == "PNG" && a[2] >= 250 && a[3] >= 150) }'; echo $?)
  else
    ok=$([ "$got" = "PNG $size" ]; echo $?)
  fi
  check "$name.png written (${got:-missing})" "$ok"
done

summary screenshots

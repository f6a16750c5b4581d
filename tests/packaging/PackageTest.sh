#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package made from an existing build tree (scripts/package
# --from): its control fields, its file list, the desktop entry and the
# AppStream metadata it carries, and lintian's verdict.
#   PackageTest.sh PACKAGE_SCRIPT BUILD_DIR
# The check counter and the scratch folder come from the Xvfb tests' preamble.
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb/common.sh"
package=$1
build=$2
trap 'rm -rf "$work"' EXIT

"$package" --from "$build" --out "$work" >"$work/out" 2>"$work/err"
check "scripts/package ends well" $?
deb=$(tail -n 1 "$work/out")
check "the last line names the package ($deb)" $([ -f "$deb" ] && [ "$(dirname "$deb")" = "$work" ]; echo $?)
[ -f "$deb" ] || { cat "$work/err"; summary package; exit 1; }

field() { dpkg-deb -f "$deb" "$1"; }
check "Package: tickwell" $([ "$(field Package)" = tickwell ]; echo $?)
check "built for this machine ($(field Architecture))" \
  $([ "$(field Architecture)" = "$(dpkg --print-architecture)" ]; echo $?)
check "the file is named after package, version and architecture" \
  $([ "$(basename "$deb")" = "tickwell_$(field Version)_$(field Architecture).deb" ]; echo $?)
depends=$(field Depends)
echo "  Depends: $depends"
for dep in libqt6widgets6 libqt6gui6 libqt6core6 libsdl2 libfluidsynth libx11-6 libc6 \
           qt6-qpa-plugins fonts-ipafont-gothic; do
  check "depends on $dep" $(printf '%s' "$depends" | grep -Eq "(^|, )$dep[^,]* *(\(|,|$)"; echo $?)
done
check "the Qt libraries carry the versions their symbols need" \
  $(printf '%s' "$depends" | grep -Eq 'libqt6core6 \(>= [0-9.]+'; echo $?)
check "a description with a long part" $([ "$(field Description | wc -l)" -gt 3 ]; echo $?)

dpkg-deb -c "$deb" | awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' >"$work/list"
for f in ./usr/bin/tickwell \
         "./usr/share/tickwell/ボタンSoucer.bmp" "./usr/share/tickwell/ボタンsozai#2.bmp" \
         "./usr/share/tickwell/ボタンAlarm.bmp" "./usr/share/tickwell/文字盤Clock#1.bmp" \
         "./usr/share/tickwell/1#Alarm.wav" ./usr/share/tickwell/tickwell.html \
         ./usr/share/applications/io.github.tickwell.tickwell.desktop \
         ./usr/share/metainfo/io.github.tickwell.tickwell.metainfo.xml \
         ./usr/share/icons/hicolor/256x256/apps/tickwell.png \
         ./usr/share/icons/hicolor/512x512/apps/tickwell.png \
         ./usr/share/man/man1/tickwell.1.gz \
         ./usr/share/doc/tickwell/copyright ./usr/share/doc/tickwell/changelog.gz; do
  check "installs $f" $(grep -qxF "$f" "$work/list"; echo $?)
done
check "nothing is installed outside /usr" $(! grep -v '^\./$' "$work/list" | grep -qv '^\./usr/'; echo $?)
check "no settings file is shipped" $(! grep -q 'tickwell.ini' "$work/list"; echo $?)
check "the sound module is at ../lib/tickwell/ from the executable" \
  $(grep -qxF ./usr/lib/tickwell/tickwell_audio.so "$work/list"; echo $?)

dpkg-deb -x "$deb" "$work/root"
check "the program is executable" $([ -x "$work/root/usr/bin/tickwell" ]; echo $?)
# Waking the machine (CAP_WAKE_ALARM) is the administrator's choice: no
# maintainer script grants a capability (and a package cannot carry one).
dpkg-deb -e "$deb" "$work/control"
check "no maintainer script grants a capability" \
  $(! grep -rqs -e setcap -e cap_ "$work/control"; echo $?)
for size in 256 512; do
  check "the icon is a $size x $size PNG" \
    $(file -b "$work/root/usr/share/icons/hicolor/${size}x${size}/apps/tickwell.png" | grep -q "PNG image data, $size x $size"; echo $?)
done
desktop-file-validate "$work/root/usr/share/applications/io.github.tickwell.tickwell.desktop"
check "desktop-file-validate accepts the entry" $?
check "the entry starts the program on PATH" \
  $(grep -qx 'Exec=tickwell' "$work/root/usr/share/applications/io.github.tickwell.tickwell.desktop"; echo $?)
appstreamcli validate --no-net "$work/root/usr/share/metainfo/io.github.tickwell.tickwell.metainfo.xml"
check "appstreamcli validates the metadata" $?
metainfo=$work/root/usr/share/metainfo/io.github.tickwell.tickwell.metainfo.xml
check "the metadata has a description and the project's licence" \
  $(grep -q '<description>' "$metainfo" &&
    grep -qx '  <project_license>GPL-3.0-or-later</project_license>' "$metainfo"; echo $?)
# The project has no web site: an address in the metadata would be made up.
check "the metadata names no web address" $(! grep -Eq 'https?://' "$metainfo"; echo $?)
copyright=$work/root/usr/share/doc/tickwell/copyright
check "the copyright file is machine-readable (format 1.0)" \
  $([ "$(head -n 1 "$copyright")" = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]; echo $?)
check "the copyright file licenses everything under GPL-3+ and points to its text" \
  $(! grep '^License:' "$copyright" | grep -vqx 'License: GPL-3+' &&
    grep -q '/usr/share/common-licenses/GPL-3' "$copyright"; echo $?)
zcat "$work/root/usr/share/man/man1/tickwell.1.gz" | man -l - >/dev/null 2>"$work/man"
check "the manual page formats without complaint" $([ ! -s "$work/man" ]; echo $?)

# lintian: no error (warnings and notes are shown for the record).
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian" 2>&1
status=$?
cat "$work/lintian"
check "lintian reports no error" $status
check "lintian has nothing to say about the copyright file" \
  $(! grep -Eq 'copyright|dep5' "$work/lintian"; echo $?)

summary package

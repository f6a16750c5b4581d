#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# scripts/check-spdx on a scratch tree: which files it asks the licence
# line of, and what its --add mode writes (the comment syntax of each kind
# of file, after a shebang, modes kept, nothing added twice).
#   SpdxToolTest.sh CHECK_SPDX_SCRIPT
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb/common.sh"
tool=$1
trap 'rm -rf "$work"' EXIT
tree=$work/tree
line='SPDX-License-Identifier: GPL-3.0-or-later'
mkdir -p "$tree/src" "$tree/scripts" "$tree/.ci" "$tree/build-x" "$tree/docs"
printf 'int main() { return 0; }\n' >"$tree/src/main.cpp"
printf '// %s\n#pragma once\n' "$line" >"$tree/src/done.h"
printf '#pragma once\n' >"$tree/src/todo.h"
printf '#!/usr/bin/env bash\necho run\n' >"$tree/src/run.sh"
printf 'cmake_minimum_required(VERSION 3.25)\n' >"$tree/CMakeLists.txt"
printf '#!/usr/bin/env bash\n# Usage: tool\nsed -n '"'"'2p'"'"' "$0"\n' >"$tree/scripts/tool"
printf '#!/usr/bin/env bash\nexec scripts/test\n' >"$tree/.ci/run"
chmod 755 "$tree/src/run.sh" "$tree/scripts/tool" "$tree/.ci/run"
printf 'int x;\n' >"$tree/build-x/generated.cpp"
printf '# Notes\n' >"$tree/docs/notes.md"

"$tool" --root "$tree" >"$work/before"
status=$?
check "a tree with files lacking the line fails (status $status)" $([ "$status" -eq 1 ]; echo $?)
listed=$(sed -n 's/^no licence line: //p' "$work/before" | sort | tr '\n' ' ')
check "the files without it are listed ($listed)" \
  $([ "$listed" = ".ci/run CMakeLists.txt scripts/tool src/main.cpp src/run.sh src/todo.h " ]; echo $?)

"$tool" --root "$tree" --add src/main.cpp >/dev/null
check "--add FILE adds the line to that file alone" \
  $([ "$(head -n 1 "$tree/src/main.cpp")" = "// $line" ] && ! grep -q SPDX "$tree/src/todo.h"; echo $?)
"$tool" --root "$tree" --add >"$work/added"
check "--add warns of a script that prints its own lines by number, and of no other" \
  $([ "$(grep -c 'note:' "$work/added")" -eq 1 ] && grep -q 'note: scripts/tool' "$work/added"; echo $?)
cp -r "$tree" "$work/once"
"$tool" --root "$tree" --add >/dev/null
"$tool" --root "$tree" >"$work/after"
check "after --add the tree passes" $?
# file, the line it must hold, at which line
for want in "src/main.cpp|// $line|1" "src/todo.h|// $line|1" "CMakeLists.txt|# $line|1" \
            "src/run.sh|# $line|2" "scripts/tool|# $line|2" ".ci/run|# $line|2"; do
  IFS='|' read -r f text at <<<"$want"
  check "$f: \"$text\" at line $at" $([ "$(sed -n "${at}p" "$tree/$f")" = "$text" ]; echo $?)
done
check "a shebang stays the first line, the rest follows the licence line" \
  $([ "$(head -n 1 "$tree/src/run.sh")" = '#!/usr/bin/env bash' ] &&
    [ "$(tail -n +3 "$tree/src/run.sh")" = 'echo run' ]; echo $?)
check "scripts stay executable" $([ -x "$tree/scripts/tool" ] && [ -x "$tree/.ci/run" ]; echo $?)
check "a second --add changes nothing" $(diff -r "$work/once" "$tree" >/dev/null; echo $?)
check "files of no covered kind, and build trees, are left alone" \
  $(! grep -q SPDX "$tree/docs/notes.md" "$tree/build-x/generated.cpp"; echo $?)

summary spdx-tool

#!/bin/sh
# The Windows ZIP as a new user meets it: built with the README's cpack command, unpacked
# to C:\TARNWICK (in a wine prefix of this test's own), it holds at its top exactly the
# files of the README's table, every text file in it has CR LF line ends, and the README's
# commands for trying it run tarnwick.exe -M on the sample board.
#
#   zip_test.sh BUILD_DIR SOURCE_DIR WINE WINESERVER
set -eu
build=$1 source=$2 wine=$3 wineserver=$4
work=$(mktemp -d)
export WINEPREFIX="$work/prefix" WINEDEBUG=-all
finish() {
  "$wineserver" -k >/dev/null 2>&1 || true
  "$wineserver" -w >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "zip test: $*" >&2
  exit 1
}

# The README's build command, into a folder of this test's own.
(cd "$build" && cpack -G ZIP -B "$work/pack" >"$work/cpack.log" 2>&1) ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
zip=$(ls "$work"/pack/*.zip)
"$wine" wineboot -i </dev/null >/dev/null 2>&1
unpacked="$WINEPREFIX/drive_c/TARNWICK"
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")

# The README's table of what the ZIP holds: the first column of the table that follows
# "... holds:".
listed=$(awk '/-win64\.zip` holds:$/ { on = 1; next }
  on && /^\| `/ { print; seen = 1; next } on && seen { exit }' "$source/README.md" |
  sed 's/^| `\([^`]*\)` |.*/\1/')
[ -n "$listed" ] || fail "no table of the ZIP's files in the README"
for name in $listed; do
  path=$(printf '%s' "$name" | tr '\\' '/')
  [ -e "$unpacked/$path" ] || fail "the README lists $name; the ZIP has no $path at its top"
done
for entry in "$unpacked"/*; do
  top=$(basename "$entry")
  found=no
  for name in $listed; do
    [ "$(printf '%s' "$name" | tr '\\' '/' | cut -d/ -f1)" = "$top" ] && found=yes
  done
  # Built without groff, the manual's source goes along with its rougher text.
  [ "$found" = yes ] || [ "$top" = tarnwick.1 ] || fail "the ZIP has $top at its top, which the README does not list"
done

# Every line of every text file ends in CR LF.
find "$unpacked" -type f ! -name '*.exe' | while read -r file; do
  lines=$(tr -cd '\n' <"$file" | wc -c)
  crlf=$(grep -c "$(printf '\r')\$" "$file" || true)
  [ "$lines" -eq "$crlf" ] || fail "${file#"$unpacked"/}: $crlf of its $lines lines end in CR LF"
done

# The README's commands for trying it, the block after "To try it on the sample board:",
# as typed at the prompt of a console.
awk '/-win64\.zip` holds:$/ { on = 1 } on && /sample board: *$/ { ready = 1; next }
  ready && /^```$/ { if (inside) exit; inside = 1; next } inside { print }' "$source/README.md" |
  sed 's/$/\r/' >"$work/try.bat"
grep -q 'tarnwick.exe -M' "$work/try.bat" || fail "no tarnwick.exe -M among the README's commands"
status=0
(cd "$work" && "$wine" cmd /c try.bat >"$work/out" 2>&1) || status=$?
[ "$status" = 0 ] || { cat "$work/out" >&2; fail "the README's commands ended with status $status"; }
board="$unpacked/examples/board"
[ -f "$board/DUPES.IDX" ] || fail "the sample board's index was not built"
grep -q "End TARNWICK.LOG" "$board/TARNWICK.LOG" || fail "the sample board's log has no End line"
grep -q "Duplicate Upload = " "$work/out" || { cat "$work/out" >&2; fail "the run found no duplicate"; }
echo "zip test: $(basename "$zip") unpacks and runs as the README says"

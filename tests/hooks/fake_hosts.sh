#!/bin/sh
# The wrappers of examples/hooks, each called by a fake board host the way the real one
# calls its upload check, the host then acting on the result as the real one does: the
# status hosts delete (Synchronet) or flag (Mystic) an upload whose check did not pass, the
# presence hosts (WWIV, Maximus) reject one whose file is gone.
#
# Usage: fake_hosts.sh sh TARNWICK             the .sh wrappers, with the Linux build
#        fake_hosts.sh bat TARNWICK.EXE WINE   the .bat ones under wine's cmd, WINE being
#                                              the build's wine-run.sh
set -u
kind=$1
tarnwick=$(realpath "$2")
wine_run=${3:+$(realpath "$3")}
hooks=$(cd "$(dirname "$0")/../../examples/hooks" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The Windows name of a path of this machine: wine's drive Z: is its root.
windows() { printf 'Z:%s' "$1" | tr / '\\'; }

# hook WRAPPER ARGUMENT...: runs the wrapper as a host does, from the host's own folder
# (the current one), and gives its exit status.
hook() {
  wrapper=$1
  shift
  if [ "$kind" = sh ]; then
    TARNWICK=$tarnwick TARNWICK_DIR=$board "$hooks/$wrapper.sh" "$@" 2>>"$work/stderr"
  else
    TARNWICK=$(windows "$tarnwick") TARNWICK_DIR=$(windows "$board") \
      "$wine_run" cmd /c "$(windows "$hooks/$wrapper.bat")" "$@" >/dev/null 2>>"$work/stderr"
  fi
}

# A path as the host names it: a path of this machine, or under wine its Windows name.
host_path() { if [ "$kind" = sh ]; then printf '%s' "$1"; else windows "$1"; fi; }

# new_board [SETTING...]: a board in $board whose one area lists DOOM and DOOM TWO, its index
# built, its upload folder holding a duplicate and a new file (each name with a space, as
# a long-name upload has), and a quarantine folder.
new_board() {
  board=$work/board$((boards = ${boards:-0} + 1))
  mkdir -p "$board/games" "$board/upload" "$board/rejected" "$work/host/node"
  printf '%s\r\n' 'DOOM.ZIP  the game' '"DOOM TWO.ZIP"  the sequel' >"$board/games/Files.bbs"
  printf 'x\r\n' >"$board/upload/Doom Two.Lzh"
  printf 'x\r\n' >"$board/upload/doom two.lzh.txt"
  printf 'x\r\n' >"$board/upload/Doom.Lzh"
  printf 'x\r\n' >"$board/upload/Doom.Arj"
  printf 'x\r\n' >"$board/upload/New Game.zip"
  printf '%s\r\n' 'FILE_AREA games/' 'FILE_INDEX dupes.idx' 'DUP_LOG tarnwick.log' \
    'MAX_LOG board.log' "$@" >"$board/TARNWICK.CFG"
  if [ "$kind" = sh ]; then
    (cd "$board" && "$tarnwick" -M >/dev/null) || fail "tarnwick -M for $board"
  else
    (cd "$board" && "$wine_run" "$tarnwick" -M >/dev/null) || fail "tarnwick.exe -M for $board"
  fi
  cd "$work/host/node" || exit 1
}

# Synchronet runs the command line with %f, the upload's path, and deletes the upload when
# the status is anything but 0.
synchronet() {
  upload=$board/upload/$1
  hook tarnwick-hook "$(host_path "$upload")"
  status=$?
  [ "$status" -eq 0 ] || rm -f "$upload"
  echo "$status"
}

# Mystic runs its test command with %3, the upload's path, and flags the upload as failed
# when the status is not the pass level (0 here).
mystic() {
  hook tarnwick-hook "$(host_path "$board/upload/$1")"
  status=$?
  if [ "$status" -ne 0 ]; then echo failed; else echo passed; fi
}

# WWIV runs its upload command with %2 the folder and %3 the name, and keeps the upload
# when its file is still there.
wwiv() {
  hook wwiv-upload "$(host_path "$board/upload$2")" "$1" >/dev/null
  if [ -f "$board/upload/$1" ]; then echo kept; else echo rejected; fi
}

# Maximus runs its batch file on the upload, here its whole path, and keeps the upload when
# its file is still there.
maximus() {
  hook maximus-upload "$(host_path "$board/upload/$1")" >/dev/null
  if [ -f "$board/upload/$1" ]; then echo kept; else echo rejected; fi
}

expect() {
  [ "$2" = "$3" ] || fail "$1: $2, not $3"
}

new_board
expect "Synchronet, a duplicate" "$(synchronet 'Doom Two.Lzh')" 3
[ -f "$board/upload/Doom Two.Lzh" ] && fail "Synchronet kept the duplicate"
expect "Synchronet, a new file" "$(synchronet 'New Game.zip')" 0
[ -f "$board/upload/New Game.zip" ] || fail "Synchronet deleted the new file"
expect "Synchronet, a name whose base name runs on" "$(synchronet 'doom two.lzh.txt')" 0
expect "Mystic, a duplicate" "$(mystic Doom.Lzh)" failed
expect "Mystic, a new file" "$(mystic 'New Game.zip')" passed
rm "$board/DUPES.IDX"
expect "Synchronet, no index" "$(synchronet Doom.Lzh)" 1
[ -f "$board/upload/Doom.Lzh" ] && fail "Synchronet kept the upload it could not check"
grep -q 'the index "DUPES.IDX"' "$work/stderr" || fail "no diagnostic of the missing index"

new_board 'HOOK_FAILURE ACCEPT'
rm "$board/DUPES.IDX"
expect "Synchronet, no index, HOOK_FAILURE ACCEPT" "$(synchronet Doom.Lzh)" 0
[ -f "$board/upload/Doom.Lzh" ] || fail "Synchronet deleted the upload with HOOK_FAILURE ACCEPT"

new_board 'QUARANTINE rejected'
expect "WWIV, a duplicate" "$(wwiv 'Doom Two.Lzh' '')" rejected
[ -f "$board/rejected/Doom Two.Lzh" ] || fail "WWIV's duplicate is not in the quarantine"
expect "WWIV, a folder with its separator" "$(wwiv Doom.Lzh /)" rejected
expect "WWIV, a new file" "$(wwiv 'New Game.zip' '')" kept
# A name relative to the host's folder, which the wrapper leaves for the board's.
relative=../../${board##*/}/upload/Doom.Arj
[ "$kind" = sh ] || relative=$(printf '%s' "$relative" | tr / '\\')
hook tarnwick-hook "$relative"
expect "a name relative to the host's folder" "$?" 3
[ -f "$board/rejected/Doom.Arj" ] || fail "a name relative to the host's folder was not moved"
new_board 'QUARANTINE rejected\'
expect "Maximus, a duplicate" "$(maximus 'Doom Two.Lzh')" rejected
[ -f "$board/rejected/Doom Two.Lzh" ] || fail "Maximus's duplicate is not in the quarantine"
expect "Maximus, a new file" "$(maximus 'New Game.zip')" kept
hook maximus-upload "$(host_path "$board/upload")" Doom.Lzh
[ -f "$board/upload/Doom.Lzh" ] && fail "Maximus, a folder and a name: the duplicate stayed"
[ -f "$board/rejected/Doom.Lzh" ] || fail "Maximus, a folder and a name: not in the quarantine"

if [ "$failures" -ne 0 ]; then
  echo "standard error of the runs:" >&2
  cat "$work/stderr" >&2
  exit 1
fi
echo "fake hosts ($kind): every wrapper acted as its host expects"

#!/usr/bin/env bash
# Makes the pictures of the screen in this folder from real runs: the sample board's "-M"
# run and the usage screen, each run in an 80x25 tmux pane, captured with capture-pane and
# drawn by render.py.
#
# Usage: doc/screens/make-screens.sh [path/to/tarnwick]   (default: build/default/tarnwick)
# Needs: tmux, python3-pil, fonts-dejavu-core (Debian packages).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tarnwick=$(realpath "${1:-$root/build/default/tarnwick}")
export LC_ALL=C.UTF-8

work=$(mktemp -d)
socket="tarnwick-screens-$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A fresh copy of the sample board, without the index and log of earlier runs.
(cd "$root/examples/board" && find . -name TARNWICK.CFG -o -name Files.bbs -o -name board.log) |
  while read -r f; do
    mkdir -p "$work/board/$(dirname "$f")"
    cp "$root/examples/board/$f" "$work/board/$f"
  done

# Runs tarnwick with $2 in the pane and draws what the pane shows when it is done.
shoot() {
  local name=$1 switch=$2
  tmux -u -L "$socket" -f /dev/null new-session -d -x 80 -y 25 -c "$work/board" \
    "'$tarnwick' $switch; tmux -L '$socket' wait-for -S ran; sleep 60"
  tmux -L "$socket" wait-for ran
  tmux -L "$socket" capture-pane -p -t 0 >"$work/$name.txt"
  read -r column row < <(tmux -L "$socket" display -p -t 0 '#{cursor_x} #{cursor_y}')
  tmux -L "$socket" kill-server
  "$here/render.py" "$work/$name.txt" "$column" "$row" "$here/$name.png"
  echo "wrote $here/$name.png"
}

shoot check-run -M
shoot usage ""

#!/bin/sh
# What a sysop would script instead of tarnwick -M, as the benchmark's yardstick: run in a
# board folder made by make_board, it indexes every area listing by first word, takes the
# base names of the uploads, and for every index line whose base name is an upload prints
# a report and greps the board log once for that name.
set -e
awk '/^[^ \f\r-]/ { sub(/ .*/, ""); print }' A[0-9][0-9][0-9]/Files.bbs > AWK.IDX
awk '/^[^ \f\r-]/ { sub(/ .*/, ""); sub(/\..*/, ""); print }' UPLOAD/Files.bbs > AWK.UPL
awk 'NR == FNR { upload[$0]; next } { key = $0; sub(/\..*/, "", key); if (key in upload) print key }' \
  AWK.UPL AWK.IDX |
  while IFS= read -r name; do
    echo "Duplicate Upload = $name"
    grep -F -- "$name" BOARD.LOG || true
  done > AWK.OUT

#!/usr/bin/env bash
# Runs every fuzz target of the "fuzz" build for a bounded time, starting from the
# committed corpus, and fails on the first finding. New inputs go to a scratch folder,
# never into the repository.
#   fuzz/run.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnwick-fuzz-XXXXXX")
trap 'rm -rf "$work"' EXIT
status=0
for target in line_reader config run; do
  program=build/fuzz/fuzz/${target}_fuzz
  mkdir -p "$work/$target"
  echo "+ $target: ${seconds}s"
  if ! "$program" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$work/$target-" "$work/$target" "fuzz/corpus/$target" \
      >"$work/$target.log" 2>&1; then
    status=1
    tail -n 40 "$work/$target.log"
    for finding in "$work/$target"-*; do
      [ -f "$finding" ] || continue
      echo "finding $(basename "$finding"), $(stat -c %s "$finding") bytes:"
      od -A d -c "$finding" | head -n 40
    done
  else
    grep -E '^(#[0-9]+.*DONE|stat::number_of_executed_units)' "$work/$target.log" || true
  fi
done
exit $status

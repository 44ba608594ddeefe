#!/usr/bin/env bash
# The benchmark: builds tarnwick (optimised), makes synthetic boards from a seed, and prints
# wall times (median of several runs), peak resident memory and their ratios. It measures
# and prints; it never fails on a figure. See bench/README.md.
#
#   bench/run.sh [--scratch DIR] [--runs N] [--seed N] [--binary PATH] [--no-x4]
#                [--profile]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
scratch=/tmp/tarnwick-bench
runs=5
seed=1
binary=
with_x4=1
profile=0
while [ $# -gt 0 ]; do
  case $1 in
    --scratch) scratch=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --binary) binary=$2; shift 2 ;;
    --no-x4) with_x4=0; shift ;;
    --profile) profile=1; shift ;;
    *) sed -n '6,7p' "$0" >&2; exit 2 ;;
  esac
done
if [ ! -x /usr/bin/time ]; then
  echo "peak memory is read with /usr/bin/time, which is missing: apt-get install time" >&2
  exit 2
fi
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
case $scratch/ in
  "$root"/*) echo "the scratch folder must lie outside the repository" >&2; exit 2 ;;
esac

if [ -z "$binary" ]; then
  echo "building tarnwick (preset default)..."
  (cd "$root" && cmake --preset default >/dev/null && cmake --build --preset default \
    --target tarnwick >/dev/null)
  binary=$root/build/default/tarnwick
fi
binary=$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")

# The board generator, built again whenever its source changes.
generator=$scratch/make_board
source_sum=$(cksum <"$root/bench/make_board.cc")
if [ ! -x "$generator" ] || [ "$(cat "$generator.sum" 2>/dev/null)" != "$source_sum" ]; then
  "${CXX:-c++}" -O2 -std=c++20 -o "$generator" "$root/bench/make_board.cc"
  echo "$source_sum" >"$generator.sum"
fi

# board FOLDER ARGS...: the board made by the generator with ARGS, kept between runs of
# the benchmark as long as the arguments and the generator stay the same.
board() {
  local folder=$1
  shift
  local made="$* / $source_sum"
  if [ "$(cat "$folder/.made" 2>/dev/null)" != "$made" ]; then
    echo "making board $folder: $*"
    rm -rf "$folder"
    "$generator" "$folder" "$@"
    echo "$made" >"$folder/.made"
  fi
}

standard=(--seed "$seed" --areas 100 --entries 10000 --uploads 200 --dups 20
  --log-lines 2000000 --mentions 10)
large=(--seed "$seed" --areas 100 --entries 40000 --uploads 200 --dups 20
  --log-lines 8000000 --mentions 10)
board "$scratch/std" "${standard[@]}"
# The same areas (and so the same index), with 1 and with 200 duplicate uploads.
board "$scratch/std/C1" "${standard[@]}" --dups 1 --no-areas
board "$scratch/std/C200" "${standard[@]}" --dups 200 --no-areas
ln -sf ../DUPES.IDX "$scratch/std/C1/DUPES.IDX"
ln -sf ../DUPES.IDX "$scratch/std/C200/DUPES.IDX"
# The same index against 10,000 uploads (MAX_UPLOADS 10000), 1,000 of them listed.
board "$scratch/std/U10K" "${standard[@]}" --uploads 10000 --dups 1000 --no-areas
ln -sf ../DUPES.IDX "$scratch/std/U10K/DUPES.IDX"
boards=(std)
if [ "$with_x4" = 1 ]; then
  board "$scratch/x4" "${large[@]}"
  boards+=(x4)
fi
sync

now_ns() { date +%s%N; }

# The commands measured, each run in its board folder; the activity log is removed before
# every run, so each run appends to a new one.
declare -A command
for b in "${boards[@]}"; do
  command[$b/read]="cat A[0-9][0-9][0-9]/Files.bbs UPLOAD/Files.bbs DUPES.IDX BOARD.LOG | wc -l >/dev/null"
  command[$b/awk]="sh '$root/bench/awk_check.sh'"
  command[$b/M]="'$binary' -M >OUT.M"
  command[$b/C]="'$binary' -C >OUT.C"
done
command[std/C1]="cd C1 && '$binary' -C >OUT.C"
command[std/C200]="cd C200 && '$binary' -C >OUT.C"
command[std/U10K]="cd U10K && '$binary' -C >OUT.C"

folder_of() { echo "$scratch/${1%%/*}"; }

run_once() {
  local key=$1 folder
  folder=$(folder_of "$key")
  (
    cd "$folder"
    rm -f TARNWICK.LOG C1/TARNWICK.LOG C200/TARNWICK.LOG U10K/TARNWICK.LOG
    sync  # what the last command wrote goes to disk now, not during this one
    local start end
    start=$(now_ns)
    eval "${command[$key]}"
    end=$(now_ns)
    echo $(((end - start) / 1000))
  )
}

# The same -M run with standard output on an 80x25 terminal: a tmux pane.
tmux_socket=tarnwick-bench-$$
tty_once() {
  local folder=$scratch/$1 result=$scratch/tty.us
  rm -f "$result" "$folder/TARNWICK.LOG"
  sync
  printf 'set -g status off\nset -g remain-on-exit off\n' >"$scratch/tmux.conf"
  tmux -L "$tmux_socket" -f "$scratch/tmux.conf" new-session -d -x 80 -y 25 \
    "cd '$folder' && stty size >'$scratch/tty.size' && s=\$(date +%s%N) && '$binary' -M; e=\$(date +%s%N); echo \$(((e - s) / 1000)) >'$result.part' && mv '$result.part' '$result'"
  while [ ! -f "$result" ]; do sleep 0.02; done
  cat "$result"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

keys=()
for b in "${boards[@]}"; do keys+=("$b/M" "$b/C" "$b/read" "$b/awk"); done
keys+=(std/C1 std/C200 std/U10K)
have_tmux=0
command -v tmux >/dev/null && have_tmux=1

echo "warming up (one run of each)..."
for key in "${keys[@]}"; do run_once "$key" >/dev/null; done
[ "$have_tmux" = 1 ] && tty_once std >/dev/null

declare -A samples
echo "measuring: $runs runs of each, taken in turn"
for ((i = 1; i <= runs; i++)); do
  for key in "${keys[@]}"; do samples[$key]+=" $(run_once "$key")"; done
  [ "$have_tmux" = 1 ] && samples[std/tty]+=" $(tty_once std)"
done

declare -A wall
for key in "${!samples[@]}"; do
  # shellcheck disable=SC2086
  wall[$key]=$(median ${samples[$key]})
done

# Peak resident memory, in KiB, as /usr/bin/time -v reports it (Debian package "time").
peak_kib() {
  local folder=$1
  shift
  (cd "$folder" && rm -f TARNWICK.LOG && /usr/bin/time -v "$@" 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident set size/ { print $2 }')
}
declare -A rss
for b in "${boards[@]}"; do
  rss[$b/M]=$(peak_kib "$scratch/$b" "$binary" -M)
  rss[$b/C]=$(peak_kib "$scratch/$b" "$binary" -C)
done
rss[std/C200]=$(peak_kib "$scratch/std/C200" "$binary" -C)
rss[std/U10K]=$(peak_kib "$scratch/std/U10K" "$binary" -C)

mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
secs() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "met" : "MISSED" }'; }

echo
echo "tarnwick benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), seed $seed, median of $runs runs"
echo "machine: $(uname -srm), $(nproc) cores, $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "binary: $binary"
for b in "${boards[@]}"; do
  f=$scratch/$b
  echo
  echo "board $b: $(cat "$f/.made" | sed 's| / .*||')"
  listings=$(cat "$f"/A[0-9][0-9][0-9]/Files.bbs | wc -c)
  echo "  listings $(mib "$listings") MiB, index $(mib "$(wc -c <"$f/DUPES.IDX")") MiB," \
    "board log $(mib "$(wc -c <"$f/BOARD.LOG")") MiB ($(wc -l <"$f/BOARD.LOG") lines)"
  echo "  reports: tarnwick $(grep -c 'Duplicate Upload = ' "$f/OUT.M")," \
    "awk $(grep -c '^Duplicate Upload = ' "$f/AWK.OUT"); excerpts: tarnwick" \
    "$(grep -c ': + ' "$f/OUT.M"), awk $(grep -vc '^Duplicate Upload = ' "$f/AWK.OUT")"
  printf '  %-44s %9s\n' "read the input (cat ... | wc -l)" "$(secs "${wall[$b/read]}") s"
  printf '  %-44s %9s\n' "awk + grep pipeline" "$(secs "${wall[$b/awk]}") s"
  printf '  %-44s %9s   peak %s MiB\n' "tarnwick -M >file" "$(secs "${wall[$b/M]}") s" \
    "$(mib $((rss[$b/M] * 1024)))"
  printf '  %-44s %9s   peak %s MiB\n' "tarnwick -C >file" "$(secs "${wall[$b/C]}") s" \
    "$(mib $((rss[$b/C] * 1024)))"
  if [ "$b" = std ]; then
    printf '  %-44s %9s\n' "tarnwick -C >file, 1 duplicate" "$(secs "${wall[std/C1]}") s"
    printf '  %-44s %9s   peak %s MiB\n' "tarnwick -C >file, 200 duplicates" \
      "$(secs "${wall[std/C200]}") s" "$(mib $((rss[std/C200] * 1024)))"
    u=$scratch/std/U10K
    printf '  %-44s %9s   peak %s MiB\n' "tarnwick -C >file, 10,000 uploads" \
      "$(secs "${wall[std/U10K]}") s" "$(mib $((rss[std/U10K] * 1024)))"
    echo "    (10,000 uploads: $(grep -c 'Duplicate Upload = ' "$u/OUT.C") reports," \
      "$(grep -c ': + ' "$u/OUT.C") excerpts)"
    if [ "$have_tmux" = 1 ]; then
      printf '  %-44s %9s\n' "tarnwick -M on a tmux pane ($(cat "$scratch/tty.size"))" \
        "$(secs "${wall[std/tty]}") s"
    fi
  fi
done

echo
echo "targets (standard board)"
target() { printf '  %-44s %8s   target <= %-6s %s\n' "$1" "$2" "$3" "$(verdict "$2" "$3")"; }
target "-M / read the input" "$(ratio "${wall[std/M]}" "${wall[std/read]}")" 2.5
target "-M / awk + grep pipeline" "$(ratio "${wall[std/M]}" "${wall[std/awk]}")" 0.3
target "-C 200 duplicates / -C 1 duplicate" "$(ratio "${wall[std/C200]}" "${wall[std/C1]}")" 1.3
target "peak memory of -M, MiB" "$(mib $((rss[std/M] * 1024)))" 16
if [ "$with_x4" = 1 ]; then
  target "peak memory -M, 4x board / standard" "$(ratio "${rss[x4/M]}" "${rss[std/M]}")" 1.25
fi
if [ "$have_tmux" = 1 ]; then
  target "-M on a terminal / -M redirected" "$(ratio "${wall[std/tty]}" "${wall[std/M]}")" 1.5
else
  echo "  (no tmux: the terminal run was left out)"
fi
echo "10,000 uploads (MAX_UPLOADS 10000), standard board"
target "peak memory of -C, 10,000 uploads, MiB" "$(mib $((rss[std/U10K] * 1024)))" 16
printf '  %-44s %8s\n' "-C 10,000 uploads / -C 200 uploads" \
  "$(ratio "${wall[std/U10K]}" "${wall[std/C]}")"
printf '  %-44s %8s\n' "peak memory -C, 10,000 uploads / 200" \
  "$(ratio "${rss[std/U10K]}" "${rss[std/C]}")"
if [ "$with_x4" = 1 ]; then
  echo "for comparison (4x board)"
  printf '  %-44s %8s\n' "-M / read the input" "$(ratio "${wall[x4/M]}" "${wall[x4/read]}")"
  printf '  %-44s %8s\n' "-M / awk + grep pipeline" "$(ratio "${wall[x4/M]}" "${wall[x4/awk]}")"
  printf '  %-44s %8s\n' "-M, 4x board / standard board" "$(ratio "${wall[x4/M]}" "${wall[std/M]}")"
fi

echo
echo "every run, in ms, in the order taken"
for key in "${keys[@]}" std/tty; do
  [ -n "${samples[$key]:-}" ] || continue
  # shellcheck disable=SC2086
  printf '  %-10s %s\n' "$key" "$(for us in ${samples[$key]}; do printf '%d ' $((us / 1000)); done)"
done

if [ "$profile" = 1 ]; then
  echo
  echo "profile of tarnwick -M on the standard board"
  cd "$scratch/std" && rm -f TARNWICK.LOG
  if perf record -q -e cpu-clock -g -o "$scratch/perf.data" "$binary" -M >/dev/null 2>&1; then
    perf report -i "$scratch/perf.data" --no-children --stdio -g none --percent-limit 0.5 \
      2>/dev/null | grep '%' | cut -c1-110
  elif command -v valgrind >/dev/null; then
    valgrind --tool=callgrind --callgrind-out-file="$scratch/callgrind.out" "$binary" -M \
      >/dev/null 2>&1
    callgrind_annotate "$scratch/callgrind.out" 2>/dev/null | sed -n '1,40p'
  else
    echo "  (neither perf nor valgrind: no profile)"
  fi
fi

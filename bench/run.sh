#!/usr/bin/env bash
# The benchmark: builds tarnwick (optimised), makes synthetic boards from a seed, and prints
# wall times (median of several runs), peak resident memory and their ratios, beside
# ripgrep over the same files. It measures and prints; it never fails on a figure. See
# bench/README.md.
#
#   bench/run.sh [--scratch DIR] [--runs N] [--seed N] [--binary PATH] [--no-x4]
#                [--cores LIST] [--profile]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# --cores LIST: the whole benchmark again, held to those processors (taskset), so that
# tarnwick, ripgrep and the rest see only them.
for ((i = 1; i <= $#; i++)); do
  if [ "${!i}" = --cores ]; then
    j=$((i + 1))
    command -v taskset >/dev/null || { echo "--cores needs taskset (util-linux)" >&2; exit 2; }
    exec taskset -c "${!j}" "$0" "${@:1:i-1}" "${@:j+1}"
  fi
done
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
    *) sed -n '7,8p' "$0" >&2; exit 2 ;;
  esac
done
if [ ! -x /usr/bin/time ]; then
  echo "peak memory is read with /usr/bin/time, which is missing: apt-get install time" >&2
  exit 2
fi
# ripgrep is the yardstick of the search: installed when missing, where apt-get can.
if ! command -v rg >/dev/null && command -v apt-get >/dev/null; then
  sudo=
  [ "$(id -u)" = 0 ] || sudo=sudo
  echo "installing ripgrep (apt-get)..."
  $sudo apt-get install -y -qq ripgrep >/dev/null 2>&1 ||
    { $sudo apt-get update -qq >/dev/null 2>&1 &&
      $sudo apt-get install -y -qq ripgrep >/dev/null 2>&1; } || true
fi
command -v rg >/dev/null || echo "no ripgrep (apt-get install ripgrep): its lines are left out" >&2
have_rg=0
command -v rg >/dev/null && have_rg=1
core_count=$(nproc)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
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
# The same areas (and so the same index) with 200 duplicate uploads; and the same uploads
# and board log again against that index less the lines of all but the first upload, so
# that one is reported where 200 are (C1, its index made once the index is).
board "$scratch/std/C200" "${standard[@]}" --dups 200 --no-areas
ln -sf ../DUPES.IDX "$scratch/std/C200/DUPES.IDX"
# One upload, a duplicate: the board of the upload hook, which checks one name at a time.
board "$scratch/std/ONE" "${standard[@]}" --uploads 1 --dups 1 --no-areas
ln -sf ../DUPES.IDX "$scratch/std/ONE/DUPES.IDX"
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

# The base names of a board's upload listing, one a line, for ripgrep.
upload_names() {
  awk '{ sub(/\r$/, "") } /^[^ \t-]/ { sub(/\..*/, "", $1); print $1 }' "$1/UPLOAD/Files.bbs"
}
upload_names "$scratch/std" >"$scratch/std/NAMES.TXT"
one_name=$(upload_names "$scratch/std/ONE")
# The upload hook, where the build has it: a run that checks one named upload.
have_hook=0
if (cd "$scratch/std/ONE" && rm -f TARNWICK.LOG && "$binary" -F "$one_name.ZIP" >/dev/null 2>&1;
  [ $? -ne 2 ]); then
  have_hook=1
fi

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
command[std/one]="cd ONE && '$binary' -C >OUT.C"
command[std/hook]="cd ONE && '$binary' -F '$one_name.ZIP' >OUT.F"
# ripgrep writes to a file: with its output on /dev/null it would stop at the first match.
command[std/rg1]="cd ONE && rg -F '$one_name' DUPES.IDX BOARD.LOG >OUT.RG"
command[std/rg200]="rg -F -f NAMES.TXT DUPES.IDX BOARD.LOG >OUT.RG"

folder_of() { echo "$scratch/${1%%/*}"; }

run_once() {
  local key=$1 folder
  folder=$(folder_of "$key")
  (
    cd "$folder"
    rm -f TARNWICK.LOG C1/TARNWICK.LOG C200/TARNWICK.LOG U10K/TARNWICK.LOG ONE/TARNWICK.LOG
    sync  # what the last command wrote goes to disk now, not during this one
    local start end
    start=$(now_ns)
    eval "${command[$key]}" || true  # -F ends 3 when it reports an upload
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
keys+=(std/C1 std/C200 std/U10K std/one)
[ "$have_hook" = 1 ] && keys+=(std/hook)
[ "$have_rg" = 1 ] && keys+=(std/rg1 std/rg200)
have_tmux=0
command -v tmux >/dev/null && have_tmux=1

echo "warming up (one run of each)..."
run_once std/M >/dev/null
c1=$scratch/std/C1
c1_made="$(cat "$scratch/std/C200/.made") / index $(cksum <"$scratch/std/DUPES.IDX")"
if [ "$(cat "$c1/.made" 2>/dev/null)" != "$c1_made" ]; then
  rm -rf "$c1"
  mkdir -p "$c1"
  for f in TARNWICK.CFG BOARD.LOG UPLOAD; do ln -s "../C200/$f" "$c1/$f"; done
  upload_names "$scratch/std/C200" | tail -n +2 |
    awk 'NR == FNR { drop[$1]; next } { base = $0; sub(/[.\r].*/, "", base) } !(base in drop)' \
      - "$scratch/std/DUPES.IDX" >"$c1/DUPES.IDX"
  echo "$c1_made" >"$c1/.made"
fi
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
rss[std/one]=$(peak_kib "$scratch/std/ONE" "$binary" -C)

mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }
secs() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v t="$2" 'BEGIN { print (v <= t) ? "met" : "MISSED" }'; }

echo
echo "tarnwick benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), seed $seed, median of $runs runs"
echo "machine: $(uname -srm), $core_count cores of $(getconf _NPROCESSORS_ONLN)," \
  "$(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo)"
echo "load average: $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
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
    printf '  %-44s %9s\n' "tarnwick -C >file, 200 uploads, 1 listed" "$(secs "${wall[std/C1]}") s"
    printf '  %-44s %9s   peak %s MiB\n' "tarnwick -C >file, 200 uploads, all listed" \
      "$(secs "${wall[std/C200]}") s" "$(mib $((rss[std/C200] * 1024)))"
    u=$scratch/std/U10K
    printf '  %-44s %9s   peak %s MiB\n' "tarnwick -C >file, 10,000 uploads" \
      "$(secs "${wall[std/U10K]}") s" "$(mib $((rss[std/U10K] * 1024)))"
    echo "    (10,000 uploads: $(grep -c 'Duplicate Upload = ' "$u/OUT.C") reports," \
      "$(grep -c ': + ' "$u/OUT.C") excerpts)"
    printf '  %-44s %9s   peak %s MiB\n' "tarnwick -C >file, 1 upload ($one_name)" \
      "$(secs "${wall[std/one]}") s" "$(mib $((rss[std/one] * 1024)))"
    if [ "$have_hook" = 1 ]; then
      printf '  %-44s %9s\n' "tarnwick -F $one_name.ZIP >file" "$(secs "${wall[std/hook]}") s"
    fi
    if [ "$have_rg" = 1 ]; then
      printf '  %-44s %9s\n' "rg -F $one_name (index and board log)" "$(secs "${wall[std/rg1]}") s"
      printf '  %-44s %9s\n' "rg -F -f names, the 200 uploads' names" \
        "$(secs "${wall[std/rg200]}") s"
    fi
    if [ "$have_tmux" = 1 ]; then
      printf '  %-44s %9s\n' "tarnwick -M on a tmux pane ($(cat "$scratch/tty.size"))" \
        "$(secs "${wall[std/tty]}") s"
    fi
  fi
done

echo
echo "targets (standard board), $core_count cores"
target() {
  printf '  %-48s %8s   target <= %-6s %-6s (%s cores)\n' "$1" "$2" "$3" "$(verdict "$2" "$3")" \
    "$core_count"
}
if [ "$have_rg" = 1 ]; then
  target "-C 1 upload / rg -F NAME" "$(ratio "${wall[std/one]}" "${wall[std/rg1]}")" 1.0
  if [ "$have_hook" = 1 ]; then
    target "-F NAME / rg -F NAME" "$(ratio "${wall[std/hook]}" "${wall[std/rg1]}")" 1.0
  fi
  target "-C 200 uploads / rg -F -f names" "$(ratio "${wall[std/C]}" "${wall[std/rg200]}")" 0.8
else
  echo "  (no ripgrep: the ratios to it were left out)"
fi
target "-M / read the input" "$(ratio "${wall[std/M]}" "${wall[std/read]}")" 1.3
target "-C 200 reports / -C 1 report" "$(ratio "${wall[std/C200]}" "${wall[std/C1]}")" 1.1
target "peak memory of -M, MiB" "$(mib $((rss[std/M] * 1024)))" 24
target "peak memory of -C, MiB" "$(mib $((rss[std/C] * 1024)))" 24
target "peak memory of -C with 200 reports, MiB" "$(mib $((rss[std/C200] * 1024)))" 24
target "-M / awk + grep pipeline" "$(ratio "${wall[std/M]}" "${wall[std/awk]}")" 0.3
if [ "$with_x4" = 1 ]; then
  target "peak memory -M, 4x board / standard" "$(ratio "${rss[x4/M]}" "${rss[std/M]}")" 1.25
fi
if [ "$have_tmux" = 1 ]; then
  target "-M on a terminal / -M redirected" "$(ratio "${wall[std/tty]}" "${wall[std/M]}")" 1.5
else
  echo "  (no tmux: the terminal run was left out)"
fi
echo "10,000 uploads (MAX_UPLOADS 10000), standard board"
target "peak memory of -C, 10,000 uploads, MiB" "$(mib $((rss[std/U10K] * 1024)))" 24
printf '  %-48s %8s   (%s cores)\n' "-C 10,000 uploads / -C 200 uploads" \
  "$(ratio "${wall[std/U10K]}" "${wall[std/C]}")" "$core_count"
printf '  %-48s %8s   (%s cores)\n' "peak memory -C, 10,000 uploads / 200" \
  "$(ratio "${rss[std/U10K]}" "${rss[std/C]}")" "$core_count"
if [ "$with_x4" = 1 ]; then
  echo "for comparison (4x board)"
  printf '  %-48s %8s   (%s cores)\n' "-M / read the input" \
    "$(ratio "${wall[x4/M]}" "${wall[x4/read]}")" "$core_count"
  printf '  %-48s %8s   (%s cores)\n' "-M / awk + grep pipeline" \
    "$(ratio "${wall[x4/M]}" "${wall[x4/awk]}")" "$core_count"
  printf '  %-48s %8s   (%s cores)\n' "-M, 4x board / standard board" \
    "$(ratio "${wall[x4/M]}" "${wall[std/M]}")" "$core_count"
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

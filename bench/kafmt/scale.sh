#!/usr/bin/env bash
# How kafmt scales with its workers: lists the files not in standard layout
# over a tree of the corpus files (default 10,000 files) with -j 1, 2, 4, 8
# and 15 and prints the best wall time of three runs, the speed-up against
# one worker and the processor time (user plus system) of that run.
# Other load on the machine lowers the speed-up.
# usage: bench/kafmt/scale.sh [path/to/kafmt] [files] [workers...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
kafmt=${1:-$root/build/bin/kafmt}
files=${2:-10000}
shift $(($# > 2 ? 2 : $#))
workers=${*:-1 2 4 8 15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/tree.py" "$root/lib/ka/format/testdata" "$work/tree" "$files"
bytes=$(find "$work/tree" -name '*.ka' -exec cat {} + | wc -c)
"$kafmt" -l -j 1 "$work/tree" >"$work/one" 2>&1 || true
echo "$files files, $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB; load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%8s %10s %8s %9s %8s\n' workers wall/s MB/s speed-up cpu/s
TIMEFORMAT='%R %U %S'
base=
for j in $workers; do
  best=
  for _ in 1 2 3; do
    t=$( { time "$kafmt" -l -j "$j" "$work/tree" >"$work/out" 2>&1 || true; } 2>&1 )
    cmp -s "$work/one" "$work/out" || echo "-j $j: output differs from -j 1" >&2
    read -r wall user sys <<<"$t"
    if [ -z "$best" ] || awk -v a="$best" -v b="$wall" 'BEGIN { exit !(b < a) }'; then
      best=$wall
      cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
    fi
  done
  base=${base:-$best}
  awk -v j="$j" -v t="$best" -v b="$base" -v n="$bytes" -v cpu="$cpu" \
    'BEGIN { printf "%8d %10.3f %8.1f %9.2f %8.2f\n", j, t, n / 1e6 / t, b / t, cpu }'
done

#!/usr/bin/env bash
# How fix scales with the cores it may use: fix takes the machine's count
# of workers, so each run is held to 1, 2, 4, 8 and 15 cores with taskset.
# Runs over a fresh copy of the generated tree (default 10,000 files, 1%
# needing a fix) and prints the best wall time of three runs, the speed-up
# against one core and the processor time (user plus system) of that run.
# Other load on the machine lowers the speed-up.
# usage: bench/fix/scale.sh [path/to/fix] [files] [cores...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
fix=${1:-$here/../../build/bin/fix}
files=${2:-10000}
shift $(($# > 2 ? 2 : $#))
cores=${*:-1 2 4 8 15}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/gen.py" "$work/tree" "$files" 100
bytes=$(find "$work/tree" -name '*.ka' -exec cat {} + | wc -c)
echo "$files files, $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB; load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%8s %10s %8s %9s %8s\n' cores wall/s MB/s speed-up cpu/s
TIMEFORMAT='%R %U %S'
base=
for c in $cores; do
  best=
  for _ in 1 2 3; do
    rm -rf "$work/run"
    cp -r "$work/tree" "$work/run"
    t=$( { time taskset -c "0-$((c - 1))" "$fix" "$work/run" 2>"$work/log" || true; } 2>&1 )
    read -r wall user sys <<<"$t"
    if [ -z "$best" ] || awk -v a="$best" -v b="$wall" 'BEGIN { exit !(b < a) }'; then
      best=$wall
      cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')
    fi
  done
  base=${base:-$best}
  awk -v c="$c" -v t="$best" -v b="$base" -v n="$bytes" -v cpu="$cpu" \
    'BEGIN { printf "%8d %10.3f %8.1f %9.2f %8.2f\n", c, t, n / 1e6 / t, b / t, cpu }'
done

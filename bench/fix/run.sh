#!/usr/bin/env bash
# Times fix over a generated tree of Ka sources (default 10,000 files, 1% of
# them needing a fix) and prints files/s and MB/s of source read.
# usage: bench/fix/run.sh [path/to/fix] [files]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
fix=${1:-$here/../../build/bin/fix}
files=${2:-10000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 "$here/gen.py" "$work/tree" "$files" 100
bytes=$(cat "$work"/tree/*/*.ka | wc -c)
cp -r "$work/tree" "$work/run"

# Wall-clock time, and the processor time of the run (user plus system),
# which a busy machine disturbs less.
TIMEFORMAT='%R %U %S'
times=$( { time "$fix" "$work/run" 2>"$work/log"; } 2>&1 )

fixed=$(grep -c ': fixed ' "$work/log" || true)
echo "$times" | awk -v b="$bytes" -v n="$files" -v f="$fixed" '{
  wall = $1; cpu = $2 + $3
  printf "%d files (%.1f MB), %d fixed\n", n, b / 1e6, f
  printf "  wall %.3f s: %.0f files/s, %.1f MB/s\n", wall, n / wall, b / 1e6 / wall
  printf "  cpu  %.3f s: %.0f files/s, %.1f MB/s\n", cpu, n / cpu, b / 1e6 / cpu
}'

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

start=$(date +%s.%N)
"$fix" "$work/run" 2>"$work/log"
end=$(date +%s.%N)

fixed=$(grep -c ': fixed ' "$work/log" || true)
awk -v s="$start" -v e="$end" -v b="$bytes" -v n="$files" -v f="$fixed" 'BEGIN {
  t = e - s
  printf "%d files (%.1f MB), %d fixed, %.3f s: %.0f files/s, %.1f MB/s\n", n, b / 1e6, f, t, n / t, b / 1e6 / t
}'

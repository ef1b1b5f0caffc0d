#!/usr/bin/env bash
# Formatter throughput and memory: runs the parse-and-print benchmark
# (lib/ka/format/format_bench.cpp, built by `make bench`), then formats one
# large file made of the formatter's corpus with kafmt and reports its peak
# memory against the source size.
# usage: bench/kafmt/run.sh [path/to/kafmt] [MB]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$here/../..
kafmt=${1:-$root/build/bin/kafmt}
mb=${2:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -x "$root/build-bench/bench/format_bench" ]; then
  "$root/build-bench/bench/format_bench"
else
  echo "format_bench not built (make bench); skipping throughput" >&2
fi

python3 "$here/gen.py" "$root/lib/ka/format/testdata" "$mb" >"$work/big.ka"
bytes=$(wc -c <"$work/big.ka")
/usr/bin/time -f '%M %e' -o "$work/time" "$kafmt" "$work/big.ka" >"$work/out.ka"
cmp -s "$work/big.ka" "$work/out.ka" || echo "note: output differs from input" >&2
read -r kb secs <"$work/time"
awk -v b="$bytes" -v kb="$kb" -v s="$secs" 'BEGIN {
  printf "kafmt on %.1f MB: %.2f s (%.1f MB/s), peak %.0f MB (%.1f times the source)\n", b / 1e6, s, b / 1e6 / s, kb / 1024, kb * 1024 / b
}'

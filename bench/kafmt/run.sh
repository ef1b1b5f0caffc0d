#!/usr/bin/env bash
# Formatter throughput and memory: runs the parse-and-print benchmark
# (lib/ka/format/format_bench.cpp, built by `make bench`), then formats one
# large file made of the formatter's corpus with kafmt and reports its peak
# memory against the source size, and beyond what kafmt takes on an empty
# file. With CALLGRIND=1 it also counts the machine instructions kafmt runs
# per source byte on a 2 MB file (valgrind; slow).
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
printf 'package p\n' >"$work/empty.ka"
/usr/bin/time -f '%M' -o "$work/time0" "$kafmt" "$work/empty.ka" >/dev/null
read -r kb0 <"$work/time0"
awk -v b="$bytes" -v kb="$kb" -v kb0="$kb0" -v s="$secs" 'BEGIN {
  printf "kafmt on %.1f MB: %.2f s (%.1f MB/s), peak %.0f MB (%.1f times the source; %.1f times beyond start-up)\n",
    b / 1e6, s, b / 1e6 / s, kb / 1024, kb * 1024 / b, (kb - kb0) * 1024 / b
}'

if [ "${CALLGRIND:-0}" = 1 ]; then
  if ! command -v valgrind >/dev/null; then
    echo "valgrind not installed (Debian package valgrind); skipping instruction count" >&2
    exit 0
  fi
  python3 "$here/gen.py" "$root/lib/ka/format/testdata" 2 >"$work/two.ka"
  bytes=$(wc -c <"$work/two.ka")
  valgrind --tool=callgrind --callgrind-out-file="$work/cg" "$kafmt" "$work/two.ka" >/dev/null 2>"$work/cg.log"
  ir=$(sed -n 's/.*refs: *//p' "$work/cg.log" | tr -d ,)
  awk -v ir="$ir" -v b="$bytes" 'BEGIN { printf "kafmt on %.1f MB: %.0f instructions per byte\n", b / 1e6, ir / b }'
fi

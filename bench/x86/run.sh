#!/bin/sh
# Decoding speed of x86asm beside llvm-objdump on the same code: the code
# section of a large x86-64 executable of the machine, listed by
# llvm-objdump -d and decoded (alone, and with the assembler syntax) by the
# decoder benchmark, in one run.
# Usage: bench/x86/run.sh [executable]   (run from the repository root)
set -eu
file=${1:-}
if [ -z "$file" ]; then
  for f in /usr/bin/cmake /usr/bin/gdb /usr/bin/python3; do
    if [ -f "$f" ]; then file=$f; break; fi
  done
fi
[ -n "$file" ] || { echo "no x86-64 executable given or found" >&2; exit 1; }
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKA_BENCH=ON -DKA_TESTS=OFF >/dev/null
cmake --build build-bench --target x86asm_bench >/dev/null
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

start=$(date +%s.%N)
llvm-objdump -d --section=.text "$file" >"$tmp/listing"
end=$(date +%s.%N)
insts=$(grep -c '^ *[0-9a-f]*:' "$tmp/listing" || true)
echo "== $file: $insts instructions in .text"
echo "llvm-objdump -d: $(echo "$insts / ($end - $start)" | bc) instructions/s"
KA_X86_BENCH_FILE=$file build-bench/bench/x86asm_bench --benchmark_min_time=1 2>/dev/null |
  awk '/^BM_/ { for (i = 1; i <= NF; i++) if ($i ~ /items_per_second=/) { sub("items_per_second=", "", $i); sub("/s$", "", $i); print $1 ": " $i " instructions/s" } }'

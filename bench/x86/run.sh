#!/bin/sh
# Decoding speed of x86asm beside the x86 decoder libraries a user would pick
# instead, on the same bytes: the .text section of a large x86-64 executable
# of the machine. Decode only, and decode + format + print one line per
# instruction, in alternating rounds (medians); then the decoder benchmark,
# llvm-objdump on the same section, and the memory of a whole listing.
# Usage: bench/x86/run.sh [executable [rounds]]   (run from the repository root)
set -eu
file=${1:-}
rounds=${2:-9}
if [ -z "$file" ]; then
  for f in /usr/bin/cmake /usr/bin/gdb /usr/bin/python3; do
    if [ -f "$f" ]; then file=$f; break; fi
  done
fi
[ -n "$file" ] || { echo "no x86-64 executable given or found" >&2; exit 1; }

peers="libzydis-dev libcapstone-dev libdistorm3-dev"
missing=
for p in $peers; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "installing$missing"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
fi

cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKA_BENCH=ON -DKA_TESTS=OFF >/dev/null
cmake --build build-bench --target x86asm x86asm_bench disasm >/dev/null
c++ -std=c++20 -O2 -I. bench/x86/peers.cpp build-bench/arch/x86/x86asm/libx86asm.a \
  -lZydis -lZycore -lcapstone -ldistorm3 -o build-bench/bench/x86_peers
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

build-bench/bench/x86_peers "$file" "$rounds"

llvm-objcopy -O binary --only-section=.text "$file" "$tmp/text"
size=$(wc -c <"$tmp/text")
start=$(date +%s.%N)
llvm-objdump -d --section=.text "$file" >"$tmp/listing"
end=$(date +%s.%N)
insts=$(grep -c '^ *[0-9a-f]*:' "$tmp/listing" || true)
echo "llvm-objdump -d: $(echo "$insts / ($end - $start)" | bc) instructions/s"

KA_X86_BENCH_FILE=$file build-bench/bench/x86asm_bench --benchmark_min_time=1 2>/dev/null |
  awk '/^BM_/ { for (i = 1; i <= NF; i++) if ($i ~ /items_per_second=/) { sub("items_per_second=", "", $i); sub("/s$", "", $i); print $1 ": " $i " instructions/s" } }'

# The whole listing by the command, end to end: time and peak memory,
# against the size of the code listed and the command's memory on one byte.
/usr/bin/time -f "%e %M" -o "$tmp/rss" build-bench/bin/disasm -arch amd64 -raw "$tmp/text" >/dev/null
printf '\220' >"$tmp/one"
/usr/bin/time -f %M -o "$tmp/rss1" build-bench/bin/disasm -arch amd64 -raw "$tmp/one" >/dev/null
read -r secs kib <"$tmp/rss"
echo "disasm -arch amd64 -raw: $(echo "$insts / $secs" | bc) instructions/s, peak $kib KiB" \
  "for $((size / 1024)) KiB of code ($(cat "$tmp/rss1") KiB for one byte)"

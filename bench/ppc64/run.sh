#!/bin/sh
# Decoding speed of ppc64asm beside llvm-objdump on the same code: compiles
# the decoder's test sample many times over into one object per byte order,
# times llvm-objdump -d and disasm on it, and runs the decoder benchmark on
# its text.
# Usage: bench/ppc64/run.sh [copies]   (run from the repository root)
set -eu
copies=${1:-200}
root=$(pwd)
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DKA_BENCH=ON -DKA_TESTS=OFF >/dev/null
cmake --build build-bench --target ppc64asm_bench disasm >/dev/null
bench=$root/build-bench/bench/ppc64asm_bench
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One source holding the sample under many names, so the text is large.
i=0
while [ $i -lt "$copies" ]; do
  sed -E "s/\\b(node|sum_list|hash|divide|poly|mix|convert|saxpy|add_arrays|scale_doubles|vec_ops|vsx_ops|crypto|classify|counter|flag|bump|swap_flag|cas_flag|bytes|bump_byte|bits|mul128|sum_args|call_through|compare|copy_block|load_mix|store_mix)\\b/\\1_$i/g" \
    "$root/arch/ppc64/ppc64asm/testdata/sample.c" >"$tmp/c$i.c"
  i=$((i + 1))
done
cat "$tmp"/c*.c >"$tmp/all.c"

for order in be le; do
  triple=powerpc64-linux-gnu
  [ $order = le ] && triple=powerpc64le-linux-gnu
  clang --target=$triple -mcpu=pwr8 -ffreestanding -O2 -c "$tmp/all.c" -o "$tmp/all.$order.o"
  llvm-objcopy -O binary --only-section=.text "$tmp/all.$order.o" "$tmp/text.$order"
  words=$(( $(wc -c <"$tmp/text.$order") / 4 ))
  start=$(date +%s.%N)
  llvm-objdump -d --no-show-raw-insn "$tmp/all.$order.o" >/dev/null
  end=$(date +%s.%N)
  echo "== $order: $words words"
  echo "llvm-objdump -d: $(echo "$words / ($end - $start)" | bc) words/s"
  # The whole listing by disasm, end to end like llvm-objdump above.
  arch=ppc64
  [ $order = le ] && arch=ppc64le
  start=$(date +%s.%N)
  "$root/build-bench/bin/disasm" -arch $arch -raw "$tmp/text.$order" >/dev/null
  end=$(date +%s.%N)
  echo "disasm -arch $arch -raw: $(echo "$words / ($end - $start)" | bc) words/s"
  KA_PPC64_CODE="$tmp/text.$order" KA_PPC64_ORDER=$order "$bench" --benchmark_min_time=0.5 2>/dev/null |
    awk '/^BM_/ { for (i = 1; i <= NF; i++) if ($i ~ /items_per_second=/) { sub("items_per_second=", "", $i); sub("/s$", "", $i); print $1 ": " $i " words/s" } }'
done

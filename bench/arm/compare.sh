#!/usr/bin/env bash
# Times the ARM listing of disasm against llvm-objdump on the same code: the
# code section of a sample compiled for ARMv7-A, repeated to about 200000
# words. Usage: bench/arm/compare.sh [BIN_DIR] (default build-bench/bin).
set -eu
here=$(cd "$(dirname "$0")/../.." && pwd)
bin=${1:-$here/build-bench/bin}
for tool in clang llvm-objcopy llvm-mc llvm-objdump python3; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool not found" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

clang --target=armv7a-linux-gnueabihf -marm -mfpu=vfpv3-d16 -mfloat-abi=hard -O2 \
  -c "$here/arch/arm/armasm/testdata/compiled.c" -o "$work/c.o"
llvm-objcopy -O binary --only-section=.text "$work/c.o" "$work/c.bin"
python3 - "$work" <<'PY'
import struct, sys
w = sys.argv[1]
b = open(w + "/c.bin", "rb").read()
b = b * (200000 * 4 // len(b) + 1)
open(w + "/big.bin", "wb").write(b)
with open(w + "/big.s", "w") as f:
    f.write(".text\n.arm\n")
    for i in range(0, len(b) - 3, 4):
        f.write(".inst 0x%08x\n" % struct.unpack("<I", b[i:i + 4]))
PY
llvm-mc -triple=armv7a-linux-gnueabihf -mattr=+vfp3 -filetype=obj "$work/big.s" -o "$work/big.o"
words=$(( $(wc -c < "$work/big.bin") / 4 ))

best() {  # best wall time of five runs, in seconds
  local t b=
  for _ in 1 2 3 4 5; do
    /usr/bin/time -o "$work/time" -f %e "$@" >/dev/null 2>&1
    t=$(cat "$work/time")
    if [ -z "$b" ] || awk "BEGIN{exit !($t < $b)}"; then b=$t; fi
  done
  echo "$b"
}
ours=$(best "$bin/disasm" -arch arm -raw "$work/big.bin")
peer=$(best llvm-objdump -d --triple=armv7a --mattr=+vfp3 "$work/big.o")
awk -v n="$words" -v a="$ours" -v b="$peer" 'BEGIN {
  printf "%d words\n", n
  printf "disasm       %6.3f s  %10.0f words/s\n", a, (a > 0 ? n / a : 0)
  printf "llvm-objdump %6.3f s  %10.0f words/s\n", b, (b > 0 ? n / b : 0)
  if (a > 0) printf "ratio        %6.1f\n", b / a
}'

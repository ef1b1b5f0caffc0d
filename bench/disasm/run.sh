#!/usr/bin/env bash
# Times the whole-file listing of disasm against llvm-objdump -d, wall time
# and peak resident memory, on generated programs for ARM, big-endian and
# little-endian PPC64, and on an installed x86-64 program (default
# /usr/bin/cmake, stripped as installed). Also times the listing piped into
# head -1, which must end as soon as head does.
# Usage: bench/disasm/run.sh [path/to/disasm] [x86-64 program]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
disasm=${1:-$root/build/bin/disasm}
prog=${2:-/usr/bin/cmake}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -x "$disasm" ] || { echo "build disasm first (make)" >&2; exit 1; }
for tool in clang ld.lld llvm-objdump llvm-size python3; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool not found" >&2; exit 1; }
done

measure() {  # label, command...: best wall time of three runs and its peak memory
  local label=$1 best= mem= t m
  shift
  for _ in 1 2 3; do
    /usr/bin/time -o "$work/time" -f "%e %M" "$@" >/dev/null 2>&1 || true
    read -r t m < "$work/time"
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t mem=$m; fi
  done
  printf '%-34s %8s s %9s KB\n' "$label" "$best" "$mem"
}

python3 "$here/gen.py" "$work/big.c" "${FUNCS:-20000}"
for pair in arm:armv7-linux-gnueabihf ppc64:powerpc64-linux-gnu ppc64le:powerpc64le-linux-gnu; do
  arch=${pair%%:*}
  clang --target="${pair#*:}" -O2 -ffreestanding -fno-asynchronous-unwind-tables -c "$work/big.c" \
    -o "$work/$arch.o"
  # Division helpers stay unresolved: the code is listed, never run.
  ld.lld -static -e _start --unresolved-symbols=ignore-all -o "$work/$arch.exe" "$work/$arch.o"
  echo "$arch: $(llvm-size -A "$work/$arch.exe" | awk '$1 == ".text" {print $2}') bytes of code"
  measure "disasm $arch" "$disasm" "$work/$arch.exe"
  measure "llvm-objdump -d $arch" llvm-objdump -d "$work/$arch.exe"
done
if [ -f "$prog" ]; then
  echo "$prog: $(llvm-size -A "$prog" | awk '$1 == ".text" {print $2}') bytes of code"
  measure "disasm $(basename "$prog")" "$disasm" "$prog"
  measure "llvm-objdump -d $(basename "$prog")" llvm-objdump -d "$prog"
  measure "disasm $(basename "$prog") | head -1" sh -c "'$disasm' '$prog' | head -1"
fi

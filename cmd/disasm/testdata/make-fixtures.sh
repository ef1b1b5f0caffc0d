#!/bin/sh
# Regenerates the fixtures of this folder. Run by hand after changing a
# source; the outputs are committed so the tests need none of these tools.
set -eu
cd "$(dirname "$0")"

# Functions in several code sections of a relocatable object.
gcc -O1 -fno-asynchronous-unwind-tables -c sec.c -o sec.o
gcc -O2 -ffunction-sections -fno-asynchronous-unwind-tables -c sec.c -o sec-fs.o
# Thread-local data beside code.
gcc -O1 -fno-asynchronous-unwind-tables -c tls.c -o tls.o
# A symbol whose size cuts an instruction short.
clang --target=x86_64-linux-gnu -c trunc.s -o trunc.o
# A stripped program: section headers but no symbol table.
clang --target=x86_64-linux-gnu -O1 -fno-inline -fno-asynchronous-unwind-tables -c small.c -o small.tmp.o
ld.lld -static -e _start -o small-stripped.exe small.tmp.o
llvm-objcopy --strip-all small-stripped.exe
# Big-endian PPC64: function symbols on descriptors in .opd.
# In the object, the descriptors' code addresses are relocations.
clang --target=powerpc64-linux-gnu -O1 -fno-inline -fno-asynchronous-unwind-tables -c small.c -o small-ppc64.o
ld.lld -static -e _start -o small-ppc64.exe small-ppc64.o
rm -f small.tmp.o
# A Mach-O object whose immediate equals an address inside main.
clang --target=x86_64-apple-macos -O1 -fno-asynchronous-unwind-tables -c imm.c -o imm-macho.o

#!/bin/sh
# Regenerates the ELF fixtures of this folder. Run by hand after changing a
# source; the outputs are committed so the tests need none of these tools.
set -eu
cd "$(dirname "$0")"

# Relocatable objects and linked executables for each architecture.
for pair in amd64:x86_64-linux-gnu 386:i386-linux-gnu arm:armv7-linux-gnueabihf \
            arm64:aarch64-linux-gnu ppc64:powerpc64-linux-gnu ppc64le:powerpc64le-linux-gnu \
            s390x:s390x-linux-gnu; do
  arch=${pair%%:*}
  target=${pair#*:}
  clang --target="$target" -O1 -fcommon -fno-asynchronous-unwind-tables -c prog.c -o "prog-$arch.o"
  clang --target="$target" -O1 -fno-asynchronous-unwind-tables -c ext.c -o "ext-$arch.tmp.o"
  # The linker at hand cannot link for s390x; that architecture has an
  # object only.
  [ "$arch" = s390x ] || ld.lld -static -e _start -o "prog-$arch.exe" "prog-$arch.o" "ext-$arch.tmp.o"
  rm -f "ext-$arch.tmp.o"
done

# One object with debugging information.
clang --target=x86_64-linux-gnu -O1 -g -fcommon -c prog.c -o prog-amd64-debug.o

# Hand-made files for the cases compilers do not produce.
for y in *.yaml; do
  yaml2obj "$y" -o "${y%.yaml}.elf"
done

# fuzz-opd-code.elf is no output of this script: an input the ELF fuzz
# target once failed on (a PPC64 .opd section flagged as code), kept as a
# seed.

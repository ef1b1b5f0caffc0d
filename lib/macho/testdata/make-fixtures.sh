#!/bin/sh
# Regenerates the Mach-O fixtures of this folder. Run by hand after changing
# a source; the outputs are committed so the tests need none of these tools.
set -eu
cd "$(dirname "$0")"

flags="-O1 -fcommon -fno-asynchronous-unwind-tables"
for pair in amd64:x86_64 arm64:arm64 386:i386; do
  arch=${pair%%:*}
  target=${pair#*:}
  clang -target "$target-apple-macos11" $flags -c prog.c -o "prog-$arch.o"
  clang -target "$target-apple-macos11" $flags -c ext.c -o "ext-$arch.tmp.o"
  # The linker at hand has no 32-bit x86 support; that architecture has an
  # object only.
  if [ "$arch" != 386 ]; then
    ld64.lld-14 -arch "$target" -platform_version macos 11.0 11.0 -e _main \
      -o "prog-$arch.exe" "prog-$arch.o" "ext-$arch.tmp.o"
  fi
  rm -f "ext-$arch.tmp.o"
done

# One object with debugging information.
clang -target x86_64-apple-macos11 -O1 -g -c ext.c -o ext-amd64-debug.o

# Hand-made files for the cases compilers do not produce.
for y in *.yaml; do
  yaml2obj "$y" -o "${y%.yaml}.macho"
done

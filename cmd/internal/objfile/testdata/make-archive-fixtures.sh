#!/bin/sh
# Regenerates the archives of native objects in this folder. Run by hand
# after changing a source; the outputs are committed so the tests need
# none of these tools (clang, mingw-w64, GNU ar, llvm-ar).
set -eu
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Two members each: one with a short name, one whose name does not fit the
# sixteen bytes of a member header.
long=a_member_with_a_long_name

clang --target=x86_64-linux-gnu -O1 -fcommon -fno-asynchronous-unwind-tables -c prog.c -o "$tmp/prog.o"
clang --target=x86_64-linux-gnu -O1 -fno-asynchronous-unwind-tables -c ext.c -o "$tmp/$long.o"
rm -f ar-elf-gnu.a ar-elf-bsd.a ar-coff.a ar-macho.a
(cd "$tmp" && ar rcs ar-elf-gnu.a prog.o "$long.o" && llvm-ar --format=bsd rcs ar-elf-bsd.a prog.o "$long.o")
mv "$tmp/ar-elf-gnu.a" "$tmp/ar-elf-bsd.a" .

x86_64-w64-mingw32-gcc -O1 -fno-asynchronous-unwind-tables -DRT0='"_rt0_amd64_windows"' -c pe-prog.c -o "$tmp/pe-prog.obj"
x86_64-w64-mingw32-gcc -O1 -fno-asynchronous-unwind-tables -c ext.c -o "$tmp/$long.obj"
(cd "$tmp" && x86_64-w64-mingw32-ar rcs ar-coff.a pe-prog.obj "$long.obj")
mv "$tmp/ar-coff.a" .

clang --target=x86_64-apple-macos -O1 -fno-asynchronous-unwind-tables -c prog.c -o "$tmp/prog-macho.o"
clang --target=arm64-apple-macos -O1 -fno-asynchronous-unwind-tables -c ext.c -o "$tmp/$long-macho.o"
(cd "$tmp" && llvm-ar --format=darwin rcs ar-macho.a prog-macho.o "$long-macho.o")
mv "$tmp/ar-macho.a" .

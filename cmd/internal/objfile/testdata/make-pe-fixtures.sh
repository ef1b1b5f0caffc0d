#!/bin/sh
# Regenerates the PE and COFF fixtures of this folder. Run by hand after
# changing a source; the outputs are committed so the tests need none of
# these tools (mingw-w64, clang, lld-link, yaml2obj).
set -eu
cd "$(dirname "$0")"

# Images without the C run-time, so they stay small; the GNU linker keeps
# the COFF symbol table. The 64-bit one carries debugging sections, whose
# names are longer than eight bytes.
flags="-O1 -nostdlib -fno-asynchronous-unwind-tables"
i686-w64-mingw32-gcc $flags -DRT0='"_rt0_386_windows"' -Wl,-e,_rt0_386_windows pe-prog.c -o pe-386.exe
x86_64-w64-mingw32-gcc $flags -g -DRT0='"_rt0_amd64_windows"' -Wl,-e,_rt0_amd64_windows pe-prog.c -o pe-amd64.exe

# The same program through clang and lld-link, which writes a symbol table
# only when asked. For 32-bit x86 the linker adds the leading underscore to
# the entry point's name itself.
for pair in 386:i686 amd64:x86_64; do
  arch=${pair%%:*}
  entry=_rt0_${arch}_windows
  [ "$arch" = 386 ] && entry=${entry#_}
  clang --target="${pair#*:}-pc-windows-msvc" -O1 -fno-asynchronous-unwind-tables \
    -DRT0="\"_rt0_${arch}_windows\"" -c pe-prog.c -o "pe-lld-$arch.tmp.obj"
  lld-link /nologo /entry:$entry /subsystem:console /nodefaultlib /debug:symtab \
    /out:"pe-lld-$arch.exe" "pe-lld-$arch.tmp.obj"
  rm -f "pe-lld-$arch.tmp.obj"
done

# A COFF object: no optional header.
x86_64-w64-mingw32-gcc -O1 -fno-asynchronous-unwind-tables -DRT0='"_rt0_amd64_windows"' -c pe-prog.c -o pe-amd64.obj

# Hand-made images for the cases compilers do not produce.
for y in pe-*.yaml; do
  yaml2obj "$y" -o "${y%.yaml}.exe"
done

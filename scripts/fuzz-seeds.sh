#!/usr/bin/env bash
# Regenerates the committed seed corpora of the decoder and toolchain-object
# fuzz targets from the test fixtures: the code of the decoders' compiled
# samples cut into short pieces, and toolchain objects and archives written
# by the tests' encoder. (The ELF target seeds from its folder's fixtures
# as they stand.) Needs clang, llvm-objcopy and g++; run by hand after a
# fixture changes, and commit the result.
set -euo pipefail
cd "$(dirname "$0")/.."
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# code <dir> <name> <source> <clang flags...>: the .text of source, compiled
# with the flags, in 64-byte pieces named <name>-NNN.
code() {
  local dir=$1 name=$2 src=$3
  shift 3
  mkdir -p "$dir"
  clang "$@" -O2 -c "$src" -o "$tmp/$name.o"
  llvm-objcopy -O binary --only-section=.text "$tmp/$name.o" "$tmp/$name.bin"
  split -b 64 -d -a 3 "$tmp/$name.bin" "$dir/$name-"
}

arm=arch/arm/armasm/testdata/armasm_fuzz
rm -rf "$arm"
code "$arm" armv7 arch/arm/armasm/testdata/compiled.c --target=armv7a-linux-gnueabihf -marm -mfpu=vfpv3-d16 -mfloat-abi=hard -ffreestanding

ppc=arch/ppc64/ppc64asm/testdata/ppc64asm_fuzz
rm -rf "$ppc"
code "$ppc" be arch/ppc64/ppc64asm/testdata/sample.c --target=powerpc64-linux-gnu -mcpu=pwr8 -ffreestanding
code "$ppc" le arch/ppc64/ppc64asm/testdata/sample.c --target=powerpc64le-linux-gnu -mcpu=pwr9 -ffreestanding

kaobj=cmd/internal/kaobj/testdata/parse_fuzz
rm -rf "$kaobj"
mkdir -p "$kaobj"
cp samples/kaobj/hello.a "$kaobj/hello.a"
cat >"$tmp/seeds.cpp" <<'CPP'
#include <fstream>
#include "cmd/internal/kaobj/kaobjtest/encoder.h"
using namespace kaobjtest;
static void put(const std::string& path, const std::string& b) { std::ofstream(path, std::ios::binary) << b; }
int main(int, char** argv) {
  std::string dir = argv[1];
  ObjDesc empty;
  put(dir + "/empty.o", encodeObject(empty).bytes);
  ObjDesc d;
  d.imports = {"fmt", "os"};
  FuncDesc fn{.args = 16, .frame = 8, .vars = {{{"x", 0}, 8, 1, Ref{"type.int", 0}}}, .pcsp = 3, .pcfile = 2,
              .pcline = 4, .pcdata = {2, 1}, .funcdata = {{Ref{"gclocals", 0}, 4}}, .files = {{"a.ka", 0}}};
  d.syms.push_back({.kind = 1, .id = {"\"\".main", 0}, .size = 32, .dataLen = 32,
                    .relocs = {{.offset = 4, .size = 4, .type = 3, .sym = Ref{"fmt.Println", 0}},
                               {.offset = 12, .size = 4, .type = 7, .add = -4, .sym = Ref{"\"\".helper", 1}},
                               {.offset = 20, .size = 8, .type = 1}},
                    .fn = fn});
  d.syms.push_back({.kind = 1, .id = {"\"\".helper", 1}, .size = 8, .dataLen = 8, .fn = FuncDesc{}});
  d.syms.push_back({.kind = 30, .id = {"\"\".count", 0}, .size = 8, .type = Ref{"type.int", 0}, .dataLen = 8});
  d.syms.push_back({.kind = 31, .id = {"\"\".buf", 0}, .size = 4096});
  d.syms.push_back({.kind = 7, .id = {"gcbits", 2}, .dupok = true, .size = 2, .dataLen = 2});
  std::string obj = encodeObject(d).bytes;
  put(dir + "/funcs.o", obj);
  d.header = "ka object linux amd64 devel\n!\n";
  std::string other = encodeObject(d).bytes;
  put(dir + "/two.a", encodeArchive({{"__.PKGDEF", "package main\n"}, {"a.o", obj}, {"b.o", other}}));
  return 0;
}
CPP
g++ -std=c++20 -I. -o "$tmp/seeds" "$tmp/seeds.cpp"
"$tmp/seeds" "$kaobj"
ls "$arm" "$ppc" "$kaobj" | wc -l

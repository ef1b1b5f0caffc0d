// Decoding speed over the code section of a large x86-64 executable of the
// machine (KA_X86_BENCH_FILE, else the first of a few usual ones), alone and
// with the assembler syntax printed.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "arch/x86/x86asm/inst.h"

namespace {

uint64_t le(const std::string& d, size_t off, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; i++) v |= static_cast<uint64_t>(static_cast<uint8_t>(d[off + i])) << (8 * i);
  return v;
}

struct textSection {
  std::string path;
  std::vector<uint8_t> code;
  uint64_t addr = 0;
};

// The .text section of a little-endian ELF64 file, or nothing.
bool readText(const std::string& path, textSection* t) {
  std::ifstream in(path, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 64 || d.compare(0, 4, "\x7f" "ELF") != 0 || d[4] != 2 || d[5] != 1) return false;
  uint64_t shoff = le(d, 0x28, 8), shentsize = le(d, 0x3A, 2), shnum = le(d, 0x3C, 2);
  uint64_t shstrndx = le(d, 0x3E, 2);
  if (shentsize < 64 || shoff > d.size() || shnum > (d.size() - shoff) / shentsize || shstrndx >= shnum) {
    return false;
  }
  auto sh = [&](uint64_t i) { return shoff + i * shentsize; };
  uint64_t strOff = le(d, sh(shstrndx) + 0x18, 8);
  for (uint64_t i = 0; i < shnum; i++) {
    uint64_t name = le(d, sh(i), 4);
    if (strOff > d.size() || name >= d.size() - strOff) continue;
    if (std::strncmp(d.data() + strOff + name, ".text", 6) != 0) continue;
    uint64_t off = le(d, sh(i) + 0x18, 8), size = le(d, sh(i) + 0x20, 8);
    if (off > d.size() || size > d.size() - off) return false;
    t->path = path;
    t->addr = le(d, sh(i) + 0x10, 8);
    t->code.assign(d.begin() + static_cast<std::ptrdiff_t>(off),
                   d.begin() + static_cast<std::ptrdiff_t>(off + size));
    return true;
  }
  return false;
}

const textSection& text() {
  static const textSection t = [] {
    textSection t;
    std::vector<std::string> candidates;
    if (const char* f = std::getenv("KA_X86_BENCH_FILE")) candidates.push_back(f);
    for (const char* f : {"/usr/bin/cmake", "/usr/bin/gdb", "/usr/bin/python3"}) candidates.push_back(f);
    for (const std::string& f : candidates) {
      if (readText(f, &t)) break;
    }
    return t;
  }();
  return t;
}

void BM_Decode(benchmark::State& state) {
  const textSection& t = text();
  if (t.code.empty()) {
    state.SkipWithError("no x86-64 executable found");
    return;
  }
  int64_t insts = 0;
  for (auto _ : state) {
    std::span<const uint8_t> code(t.code);
    while (!code.empty()) {
      auto r = x86asm::Decode(code, 64);
      benchmark::DoNotOptimize(r.value.Op);
      code = code.subspan(static_cast<size_t>(r.value.Len > 0 ? r.value.Len : 1));
      insts++;
    }
  }
  state.SetItemsProcessed(insts);
  state.SetLabel(t.path);
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);

void BM_DecodeKaSyntax(benchmark::State& state) {
  const textSection& t = text();
  if (t.code.empty()) {
    state.SkipWithError("no x86-64 executable found");
    return;
  }
  x86asm::SymLookup none = [](uint64_t) { return std::pair<std::string, uint64_t>(); };
  int64_t insts = 0;
  for (auto _ : state) {
    std::span<const uint8_t> code(t.code);
    uint64_t pc = t.addr;
    while (!code.empty()) {
      auto r = x86asm::Decode(code, 64);
      int len = 1;
      if (!r.err && r.value.Op != 0) {
        std::string s = x86asm::KaSyntax(r.value, pc, none);
        benchmark::DoNotOptimize(s.data());
        len = r.value.Len;
      }
      code = code.subspan(static_cast<size_t>(len));
      pc += static_cast<uint64_t>(len);
      insts++;
    }
  }
  state.SetItemsProcessed(insts);
  state.SetLabel(t.path);
}
BENCHMARK(BM_DecodeKaSyntax)->Unit(benchmark::kMillisecond);

}  // namespace

// Guards the decoder's results against unintended change: a digest of every
// field and both text forms of the results for a fixed stream of random
// bytes, decoded at every offset in every mode. The digest was taken before
// the hint NOPs, ENDBR32/ENDBR64, FLDZ and FLDLN2 were added; inputs that
// start with those encodings (which decoded as unknown then) are left out,
// so any other change to what the decoder returns shows here.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "arch/x86/x86asm/inst.h"

namespace x86asm {
namespace {

struct fnv {
  uint64_t h = 0xcbf29ce484222325ull;
  void add(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; i++) h = (h ^ b[i]) * 0x100000001b3ull;
  }
  void add(int64_t v) { add(&v, sizeof v); }
  void add(const std::string& s) {
    add(static_cast<int64_t>(s.size()));
    add(s.data(), s.size());
  }
};

bool legacyPrefix(uint8_t b) {
  switch (b) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65: case 0x66: case 0x67:
    case 0xF0: case 0xF2: case 0xF3:
      return true;
  }
  return false;
}

// Whether src starts with one of the encodings added after the digest was
// taken: 0F 18 to 0F 1E, 0F 1F with a ModR/M reg field other than 0, and
// D9 ED and D9 EE, after any prefixes.
bool addedEncoding(std::span<const uint8_t> src, int mode) {
  size_t i = 0;
  while (i < src.size() && legacyPrefix(src[i])) i++;
  if (mode == 64 && i < src.size() && (src[i] & 0xF0) == 0x40) i++;
  if (i + 1 >= src.size()) return false;
  uint8_t a = src[i], b = src[i + 1];
  if (a == 0xD9) return b == 0xED || b == 0xEE;
  if (a != 0x0F || b < 0x18 || b > 0x1F) return false;
  if (b < 0x1F) return true;
  return i + 2 < src.size() && ((src[i + 2] >> 3) & 7) != 0;
}

std::pair<std::string, uint64_t> lookup(uint64_t addr) {
  if (addr >= 0x1000 && addr < 0x1100) return {"sym", 0x1000};
  return {"", 0};
}

void addResult(fnv& d, const errors::Result<Inst>& r, uint64_t pc) {
  const Inst& in = r.value;
  d.add(r.err.message());
  for (Prefix p : in.Prefix) d.add(p);
  d.add(in.Op);
  d.add(in.Opcode);
  for (const Arg& a : in.Args) d.add(String(a) + "/" + std::to_string(static_cast<int>(a.kind())));
  for (int v : {in.Mode, in.AddrSize, in.DataSize, in.MemBytes, in.Len, in.PCRel, in.PCRelOff}) d.add(v);
  d.add(in.String());
  d.add(KaSyntax(in, pc, lookup));
}

// Random bytes of two kinds: uniform, and biased towards prefixes, escape
// bytes and ModR/M shapes, which reach the engine's rarer rules.
std::vector<uint8_t> stream(uint32_t seed, bool biased) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> b(1 << 17);
  static const uint8_t common[] = {0x66, 0x67, 0xF2, 0xF3, 0xF0, 0x2E, 0x3E, 0x64, 0x48,
                                   0x41, 0x0F, 0x38, 0x3A, 0x04, 0x05, 0x25, 0xC0, 0x00};
  for (uint8_t& c : b) {
    uint32_t x = rng();
    c = biased && (x & 1) ? common[(x >> 8) % sizeof common] : static_cast<uint8_t>(x >> 16);
  }
  return b;
}

uint64_t digest() {
  fnv d;
  for (int mode : {16, 32, 64}) {
    for (bool biased : {false, true}) {
      std::vector<uint8_t> b = stream(static_cast<uint32_t>(mode * 2 + biased), biased);
      for (size_t off = 0; off < b.size(); off++) {
        std::span<const uint8_t> src(b.data() + off, b.size() - off);
        if (addedEncoding(src, mode)) continue;
        addResult(d, Decode(src, mode), 0x1000 + off);
      }
    }
  }
  return d.h;
}

TEST(Stability, RandomBytesDecodeAsBefore) {
  uint64_t got = digest();
  std::printf("digest %#llx\n", static_cast<unsigned long long>(got));
  EXPECT_EQ(got, 0xf7b862f53b1e7710ull);
}

}  // namespace
}  // namespace x86asm

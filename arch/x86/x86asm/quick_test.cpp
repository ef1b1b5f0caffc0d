// The quick path against the general engine: for every input the quick
// path takes, both must give the same record, field for field.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "arch/x86/x86asm/engine.h"
#include "arch/x86/x86asm/inst.h"
#include "lib/testutil/peer.h"

namespace x86asm {
namespace {

std::string hex(std::span<const uint8_t> b, int n) {
  std::string s;
  char buf[4];
  for (int i = 0; i < n && i < static_cast<int>(b.size()); i++) {
    std::snprintf(buf, sizeof buf, "%02x", b[i]);
    s += buf;
  }
  return s;
}

struct counts {
  int quick = 0, general = 0, differ = 0;
};

// Decodes src with both engines and records a disagreement.
void compareAt(std::span<const uint8_t> src, int mode, counts& c) {
  Inst q;
  if (!decodeQuick(src, mode, q)) {
    // What the quick path declines it must leave untouched.
    if (!(q == Inst{})) {
      ADD_FAILURE() << "declined but changed: " << hex(src, 15);
      c.differ++;
    }
    c.general++;
    return;
  }
  c.quick++;
  errors::Result<Inst> g = decodeGeneral(src, mode);
  if (g.err || !(g.value == q)) {
    if (c.differ++ < 20) {
      ADD_FAILURE() << "mode " << mode << " " << hex(src, 15) << ": quick \"" << q.String()
                    << "\" len " << q.Len << ", general \"" << g.value.String() << "\" len "
                    << g.value.Len << " " << g.err.message();
    }
  }
}

// Every offset of b, so that the bytes are also read out of step with the
// instructions, as a listing that starts in the middle of one would.
counts compareAll(const std::vector<uint8_t>& b, int mode) {
  counts c;
  for (size_t off = 0; off < b.size(); off++) {
    compareAt(std::span<const uint8_t>(b.data() + off, b.size() - off), mode, c);
  }
  return c;
}

TEST(Quick, RandomBytes) {
  static const uint8_t common[] = {0x66, 0x67, 0xF2, 0xF3, 0xF0, 0x2E, 0x64, 0x48, 0x4C, 0x41,
                                   0x0F, 0x38, 0x3A, 0x04, 0x05, 0x25, 0xC0, 0x90, 0xE8, 0xFF};
  for (int mode : {32, 64}) {
    for (bool biased : {false, true}) {
      std::mt19937 rng(static_cast<uint32_t>(7 * mode + biased));
      std::vector<uint8_t> b(1 << 18);
      for (uint8_t& x : b) {
        uint32_t r = rng();
        x = biased && (r & 1) ? common[(r >> 8) % sizeof common] : static_cast<uint8_t>(r >> 16);
      }
      counts c = compareAll(b, mode);
      EXPECT_EQ(c.differ, 0);
      EXPECT_GT(c.quick, 0);
    }
  }
}

TEST(Quick, MachineLibraries) {
  const struct {
    int mode;
    const char* path;
  } libs[] = {
      {64, "/usr/lib/x86_64-linux-gnu/libc.so.6"},
      {32, "/usr/lib32/libc.so.6"},
  };
  int checked = 0;
  for (const auto& lib : libs) {
    std::ifstream in(lib.path, std::ios::binary);
    if (!in) continue;
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The whole file, its code among the rest.
    counts c = compareAll(b, lib.mode);
    std::printf("%s: %d on the quick path, %d general, %d differ\n", lib.path, c.quick, c.general,
                c.differ);
    EXPECT_EQ(c.differ, 0) << lib.path;
    EXPECT_GT(c.quick, 0) << lib.path;
    checked++;
  }
  KA_PEER_UNAVAILABLE(checked > 0 ? "" : "no x86 C library found (Debian package libc6 on amd64, or libc6-i386)");
}

}  // namespace
}  // namespace x86asm

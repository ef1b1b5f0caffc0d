#include <gtest/gtest.h>

#include "cmd/internal/objfile/disasm.h"

namespace objfile {
namespace {

using binary::ByteOrder;

TEST(DisasmPPC64, BothByteOrders) {
  struct Case {
    std::vector<uint8_t> code;
    ByteOrder order;
    const char* text;
    int size;
  };
  const Case cases[] = {
      {{0x38, 0x60, 0x00, 0x05}, ByteOrder::BigEndian, "MOVD $5, R3", 4},
      {{0x05, 0x00, 0x60, 0x38}, ByteOrder::LittleEndian, "MOVD $5, R3", 4},
      {{0xe8, 0x61, 0x00, 0x08, 0xff}, ByteOrder::BigEndian, "MOVD 8(R1), R3", 4},
      // Failures: too short, no such instruction, the wrong byte order.
      {{0x38, 0x60, 0x00}, ByteOrder::BigEndian, "?", 4},
      {{}, ByteOrder::LittleEndian, "?", 4},
      {{0x00, 0x00, 0x00, 0x00}, ByteOrder::BigEndian, "?", 4},
      {{0x38, 0x60, 0x00, 0x05}, ByteOrder::LittleEndian, "?", 4},
  };
  for (const Case& c : cases) {
    DisasmResult r = disasm_ppc64(c.code, 0x1000, nullptr, c.order);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.size, c.size);
  }
}

TEST(DisasmPPC64, SymbolLookup) {
  lookupFunc lookup = [](uint64_t addr) -> std::pair<std::string, uint64_t> {
    if (addr >= 0x2000 && addr < 0x2100) return {"f", 0x2000};
    return {"", 0};
  };
  const uint8_t call[4] = {0x48, 0x00, 0x10, 0x01};    // bl +0x1000
  const uint8_t inside[4] = {0x48, 0x00, 0x10, 0x05};  // bl +0x1004
  EXPECT_EQ(disasm_ppc64(call, 0x1000, lookup, ByteOrder::BigEndian).text, "CALL f(SB)");
  EXPECT_EQ(disasm_ppc64(inside, 0x1000, lookup, ByteOrder::BigEndian).text, "CALL 0x2004");
}

}  // namespace
}  // namespace objfile

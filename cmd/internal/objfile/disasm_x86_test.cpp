#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cmd/internal/objfile/disasm.h"

namespace objfile {
namespace {

using binary::ByteOrder;

struct x86Case {
  disasmFunc fn;
  std::vector<uint8_t> code;
  uint64_t pc;
  std::string text;
  int size;
};

TEST(DisasmX86, Wrappers) {
  const x86Case cases[] = {
      {disasm_386, {0x8B, 0x45, 0xF8}, 0, "MOVL -0x8(BP), AX", 3},
      {disasm_386, {0x0F, 0x05}, 0, "?", 1},  // SYSCALL exists only in 64-bit mode
      {disasm_amd64, {0x0F, 0x05}, 0, "SYSCALL", 2},
      {disasm_386, {0x66}, 0, "?", 1},        // a prefix alone
      {disasm_386, {0xE8, 0x00}, 0, "?", 1},  // a call cut short
      {disasm_386, {0x82, 0xC0, 0x01}, 0, "?", 1},
      {disasm_amd64, {0x48, 0x8B, 0x05, 0x10, 0x00, 0x00, 0x00}, 0, "MOVQ 0x10(IP), AX", 7},
      {disasm_386, {0xE8, 0xFB, 0x0F, 0x00, 0x00}, 0x400000, "CALL 0x401000", 5},
  };
  for (const x86Case& c : cases) {
    DisasmResult r = c.fn(c.code, c.pc, lookupFunc(), ByteOrder::BigEndian);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.size, c.size) << c.text;
  }
}

TEST(DisasmX86, LookupPassesThrough) {
  lookupFunc lookup = [](uint64_t addr) -> std::pair<std::string, uint64_t> {
    if (addr >= 0x401000 && addr < 0x401100) return {"start", 0x401000};
    return {"", 0};
  };
  std::vector<uint8_t> call = {0xE8, 0xFB, 0x0F, 0x00, 0x00};
  EXPECT_EQ(disasm_386(call, 0x400000, lookup, ByteOrder::LittleEndian).text, "CALL start(SB)");
  EXPECT_EQ(disasm_x86(call, 0x400000, lookup, 64).text, "CALL start(SB)");
  // An unknown mode is a failure, not a crash.
  EXPECT_EQ(disasm_x86(call, 0, lookup, 8).text, "?");
  EXPECT_EQ(disasm_x86(call, 0, lookup, 8).size, 1);
}

}  // namespace
}  // namespace objfile

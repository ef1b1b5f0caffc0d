#include <gtest/gtest.h>

#include <vector>

#include "arch/x86/x86asm/inst.h"

namespace x86asm {
namespace {

TEST(Text, Prefix) {
  const struct {
    uint16_t p;
    const char* want;
  } cases[] = {
      {0x8166, "DATA16"},  // flags are not part of the name
      {0x40, "REX"},          {0x4D, "REX.WRB"},   {0x48, "REX.W"},
      {0x4F, "REX.WRXB"},     {0xE8, "Prefix(0xe8)"}, {0x6026, "ES"},
      {0x2F2, "BND"},         {0x1F3, "XRELEASE"}, {0x13E, "PT"},
      {0x267, "ADDR32"},      {0x66, "DATASIZE"},  {0xF2, "REPN"},
      {0x20F0, "LOCK"},       {0x1234, "Prefix(0x1234)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(String(static_cast<Prefix>(c.p)), c.want) << std::hex << c.p;
  }
}

TEST(Text, OpAndReg) {
  EXPECT_EQ(String(static_cast<Op>(0)), "Op(0)");
  EXPECT_EQ(String(static_cast<Op>(numOps)), "Op(" + std::to_string(numOps) + ")");
  EXPECT_EQ(String(XTEST), "XTEST");
  EXPECT_EQ(String(AAA), "AAA");
  EXPECT_EQ(String(MOVSD_XMM), "MOVSD_XMM");
  EXPECT_EQ(String(static_cast<Reg>(0)), "Reg(0)");
  EXPECT_EQ(String(SPB), "SPB");
  EXPECT_EQ(String(R15L), "R15L");
  EXPECT_EQ(String(TR7), "TR7");
  EXPECT_EQ(String(static_cast<Reg>(155)), "Reg(155)");
}

// The decoder's tables and the operation list agree: each encoding comes
// back as its operation, under that operation's name.
TEST(Text, DecodedOperations) {
  const struct {
    int mode;
    std::vector<uint8_t> code;
    Op op;
    const char* name;
  } cases[] = {
      {32, {0x11, 0xC0}, ADC, "ADC"},
      {32, {0xE8, 0x00, 0x00, 0x00, 0x00}, CALL, "CALL"},
      {32, {0xA7}, CMPSD, "CMPSD"},
      {32, {0x67, 0xE3, 0x00}, JCXZ, "JCXZ"},
      {32, {0x89, 0xC0}, MOV, "MOV"},
      {32, {0xA5}, MOVSD, "MOVSD"},
      {32, {0x90}, NOP, "NOP"},
      {32, {0xF3, 0x90}, PAUSE, "PAUSE"},
      {32, {0xC3}, RET, "RET"},
      {32, {0x66, 0xAB}, STOSW, "STOSW"},
      {32, {0x31, 0xC0}, XOR, "XOR"},
      {64, {0x0F, 0x01, 0xD6}, XTEST, "XTEST"},
  };
  for (const auto& c : cases) {
    auto r = Decode(c.code, c.mode);
    ASSERT_FALSE(r.err) << c.name << ": " << r.err.message();
    EXPECT_EQ(r.value.Op, c.op) << c.name << " came back as " << String(r.value.Op);
    EXPECT_EQ(String(c.op), c.name);
  }
}

TEST(Text, Operands) {
  EXPECT_EQ(String(Rel{5}), ".+5");
  EXPECT_EQ(String(Rel{-3}), ".-3");
  EXPECT_EQ(String(Rel{0}), ".+0");
  EXPECT_EQ(String(Imm{16}), "0x10");
  EXPECT_EQ(String(Imm{-16}), "-0x10");
  EXPECT_EQ(String(Imm{INT64_MIN}), "-0x8000000000000000");

  const struct {
    Mem m;
    const char* want;
  } mems[] = {
      {{Reg{}, EBP, 0, Reg{}, -8}, "[EBP-0x8]"},
      {{Reg{}, EAX, 4, ECX, 16}, "[EAX+4*ECX+0x10]"},
      {{Reg{}, Reg{}, 1, ESI, 0}, "[ESI]"},
      {{Reg{}, ESP, 1, Reg{}, 0}, "[ESP]"},  // an SIB byte without index
      {{}, "[+0x0]"},
      {{FS, Reg{}, 0, Reg{}, 0x14}, "[+0x14]"},  // the segment is not shown
      {{Reg{}, Reg{}, 2, EDI, -1}, "[2*EDI-0x1]"},
      {{Reg{}, Reg{}, 0, EDI, 4}, "[+0x4]"},  // an index without scale is no index
  };
  for (const auto& c : mems) EXPECT_EQ(String(c.m), c.want);
  EXPECT_EQ(String(Arg{}), "");
}

TEST(Text, Inst) {
  Inst inst;
  inst.Prefix[0] = PrefixLOCK;
  inst.Prefix[1] = static_cast<Prefix>(0x8166);
  inst.Op = ADD;
  inst.Args[0] = Mem{Reg{}, EAX, 0, Reg{}, 0};
  inst.Args[1] = ECX;
  EXPECT_EQ(inst.String(), "LOCK ADD [EAX], ECX");

  // Ignored and invalid prefixes are printed; only implicit ones are hidden.
  inst.Prefix[0] = static_cast<Prefix>(PrefixLOCK | PrefixInvalid);
  inst.Prefix[1] = static_cast<Prefix>(0x26 | PrefixIgnored);
  EXPECT_EQ(inst.String(), "LOCK ES ADD [EAX], ECX");

  // The operand list ends at the first empty slot.
  inst.Args[1] = Arg{};
  inst.Args[2] = EDX;
  EXPECT_EQ(inst.String(), "LOCK ES ADD [EAX]");

  EXPECT_EQ(Inst{}.String(), "Op(0)");
}

}  // namespace
}  // namespace x86asm

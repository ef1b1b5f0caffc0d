#include <gtest/gtest.h>

#include "arch/ppc64/ppc64asm/inst.h"

namespace ppc64asm {
namespace {

Inst decode(uint32_t w) {
  uint8_t b[4];
  binary::PutUint32(b, w, binary::ByteOrder::BigEndian);
  auto r = Decode(b, binary::ByteOrder::BigEndian);
  EXPECT_FALSE(r.err) << std::hex << w << ": " << r.err.message();
  return r.value;
}

// A symbol table holding f at 0x2000 to 0x2100.
std::pair<std::string, uint64_t> symbols(uint64_t addr) {
  if (addr >= 0x2000 && addr < 0x2100) return {"f", 0x2000};
  return {"", 0};
}

TEST(KaSyntax, Instructions) {
  struct Case {
    uint32_t word;
    const char* ka;
    const char* plain;
  };
  const Case cases[] = {
      {0x38600005, "MOVD $5, R3", "li r3, 5"},
      {0x38640008, "ADD R4, $8, R3", "addi r3, r4, 8"},
      {0x3c60ffff, "ADDIS $-1, R3", "lis r3, -1"},
      // Memory operands absorb their base; the destination moves to the end
      // except for the fixed-point stores.
      {0xe8610008, "MOVD 8(R1), R3", "ld r3, +8, r1"},
      {0xf8610008, "MOVD R3, 8(R1)", "std r3, +8, r1"},
      {0xf861fff9, "MOVDU R3, -8(R1)", "stdu r3, -8, r1"},
      {0xd8210008, "STFD 8(R1), F1", "stfd f1, +8, r1"},
      {0x90610010, "MOVW R3, 16(R1)", "stw r3, +16, r1"},
      {0x7c6021ae, "STBX R3, 0, R4", "stbx r3, r0, r4"},
      {0x7d4c492a, "STDX R10, R12, R9", "stdx r10, r12, r9"},
      // r0 as a load's base register reads as zero; r30 is g.
      {0x7c6020ae, "LBZX 0, R4, R3", "lbzx r3, r0, r4"},
      {0x7c60252c, "STWBRX R3, 0, R4", "stwbrx r3, r0, r4"},
      // ... but not for the loads and stores past the byte-reversed ones.
      {0x7c602428, "LDBRX R0, R4, R3", "ldbrx r3, r0, r4"},
      {0x7c2024ae, "LFDX R0, R4, F1", "lfdx f1, r0, r4"},
      {0xe8600000, "MOVD 0(0), R3", "ld r3, +0, r0"},
      {0xebc10008, "MOVD 8(R1), g", "ld r30, +8, r1"},
      {0x7fc3f378, "OR g, g, R3", "or r3, r30, r30"},
      {0x7c001000, "CMPW R2, R0", "cmpw CR0, r0, r2"},
      // Conditional branches and returns.
      {0x4e800020, "RET", "bclr 20, Cond0LT, 0"},
      {0x4e800420, "BR (CTR)", "bcctr 20, Cond0LT, 0"},
      {0x4e800421, "BL (CTR)", "bcctrl 20, Cond0LT, 0"},
      {0x4d820020, "BCLR $12, EQ, $0", "bclr 12, Cond0EQ, 0"},
      {0x4e800021, "BCLRL $20, LT, $0", "bclrl 20, Cond0LT, 0"},
      {0x41820010, "BEQ 0x1010", "bc 12, Cond0EQ, PC+0x10"},
      {0x40820010, "BNE 0x1010", "bc 4, Cond0EQ, PC+0x10"},
      {0x41800010, "BLT 0x1010", "bc 12, Cond0LT, PC+0x10"},
      {0x40810010, "BLE 0x1010", "bc 4, Cond0GT, PC+0x10"},
      {0x40800010, "BGE 0x1010", "bc 4, Cond0LT, PC+0x10"},
      {0x40830010, "BC $4, SO, 0x1010", "bc 4, Cond0SO, PC+0x10"},
      {0x41860010, "B4*CR1+EQ 0x1010", "bc 12, Cond1EQ, PC+0x10"},
      {0x40860010, "BC $4, 4*CR1+EQ, 0x1010", "bc 4, Cond1EQ, PC+0x10"},
      {0x4200fff0, "BC $16, LT, 0xff0", "bc 16, Cond0LT, PC-0x10"},
      {0x41820013, "BCLA $12, EQ, 0x10", "bcla 12, Cond0EQ, 0x10"},
      // Direct branches and calls, named when they land on a symbol's start.
      {0x48001001, "CALL f(SB)", "bl PC+0x1000"},
      {0x48001005, "CALL 0x2004", "bl PC+0x1004"},
      {0x4bfffffc, "BR 0xffc", "b PC-0x4"},
      {0x4bfffff2, "BA -0x10", "ba 0xfffffff0"},
      // Compares drop CR0.
      {0x7c032000, "CMPW R4, R3", "cmpw CR0, r3, r4"},
      {0x7c832000, "CMPW R3, R4, CR1", "cmpw CR1, r3, r4"},
      {0x7c232040, "CMPU R4, R3", "cmpld CR0, r3, r4"},
      {0x2c030000, "CMPWI $0, R3", "cmpwi CR0, r3, 0"},
      {0xfc011000, "FCMPU F1, F2, CR0", "fcmpu CR0, f1, f2"},
      // Special registers.
      {0x7c0802a6, "MOVD LR, R0", "mfspr r0, SpReg(8)"},
      {0x7c0903a6, "MOVD R0, CTR", "mtspr SpReg(9), r0"},
      {0x7c6042a6, "MOVD SPR(256), R3", "mfspr r3, SpReg(256)"},
      {0x60000000, "ORI R0, $0, R0", "ori r0, r0, 0"},
      // Other classes of register, condition bits and record forms.
      {0x7c001699, "LXVD2X R0, R2, VS32", "lxvd2x vs32, r0, r2"},
      {0x1003200c, "VMRGHB V3, V4, V0", "vmrghb v0, v3, v4"},
      {0x4c421182, "CRXOR EQ, EQ, EQ", "crxor Cond0EQ, Cond0EQ, Cond0EQ"},
      {0x4dc71382, "CROR 4*CR1+SO, EQ, 4*CR3+EQ", "cror Cond3EQ, Cond1SO, Cond0EQ"},
      {0x7c642215, "ADDCC R4, R4, R3", "add. r3, r4, r4"},
      // Conditional stores are not in the operand-order list.
      {0x7c64292d, "STWCCC R4, R5, R3", "stwcx. r3, r4, r5"},
      {0x7c642028, "LWAR R4, R4, R3", "lwarx r3, r4, r4"},
      {0x7c0004ac, "SYNC $0", "sync 0"},
      {0x4c00012c, "ISYNC", "isync"},
      // Renamed operations, and the first and last of the operation list.
      {0x88610008, "MOVBZ 8(R1), R3", "lbz r3, +8, r1"},
      {0x7c830034, "CNTLZW R4, R3", "cntlzw r3, r4"},
      {0x7c00039c, "MTPMR R0, SPR(0)", "mtpmr SpReg(0), r0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    Inst inst = decode(c.word);
    EXPECT_EQ(KaSyntax(inst, 0x1000, symbols), c.ka);
    EXPECT_EQ(String(inst), c.plain);
  }
}

TEST(KaSyntax, EdgeCases) {
  EXPECT_EQ(KaSyntax(Inst{}, 0, nullptr), "?");
  // Without a symbol table targets print as addresses.
  EXPECT_EQ(KaSyntax(decode(0x48001001), 0x1000, nullptr), "CALL 0x2000");
  // The caller's record is left alone.
  Inst ld = decode(0xe8610008);
  Inst copy = ld;
  KaSyntax(ld, 0, nullptr);
  EXPECT_EQ(ld.Args, copy.Args);
}

TEST(KaSyntax, RemoveArg) {
  Inst inst;
  inst.Args = {R1, R2, R3, R4, R5};
  removeArg(&inst, 1);
  EXPECT_EQ(inst.Args, (Args{R1, R3, R4, R5, std::monostate{}}));
  removeArg(&inst, 4);
  EXPECT_EQ(inst.Args, (Args{R1, R3, R4, R5, std::monostate{}}));
}

TEST(KaSyntaxDeathTest, OffsetWithoutBase) {
  Inst inst;
  inst.Op = LD;
  inst.Args = {R3, Offset(8)};
  EXPECT_DEATH(KaSyntax(inst, 0, nullptr), "wrong table: offset not followed by register");
  inst.Args = {R3, Offset(8), Imm(1)};
  EXPECT_DEATH(KaSyntax(inst, 0, nullptr), "offset not followed by register");
}

TEST(PlainText, Kinds) {
  struct Case {
    Arg arg;
    const char* text;
  };
  const Case cases[] = {
      {R0, "r0"},          {R31, "r31"},          {F0, "f0"},       {V31, "v31"},
      {VS63, "vs63"},      {RegNone, "Reg(0)"},   {Reg(161), "Reg(161)"},
      {Cond0LT, "Cond0LT"}, {Cond7SO, "Cond7SO"}, {CR7, "CR7"},     {CondRegNone, "CondReg(0)"},
      {SpReg(8), "SpReg(8)"}, {Imm(-3), "-3"},    {PCRel(0), "PC+0x0"}, {PCRel(-16), "PC-0x10"},
      {Label(0), "0x0"},   {Label(0x80000000u), "0x80000000"},
      {Offset(0), "+0"},   {Offset(-8), "-8"},    {std::monostate{}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(String(c.arg), c.text);

  EXPECT_EQ(String(TypeUnknown), "Unknown");
  EXPECT_EQ(String(TypeVecSReg), "VecSReg");
  EXPECT_EQ(KaString(TypeUnknown), "Unknown");
  EXPECT_EQ(KaString(TypeOffset), "TypeOffset");
  EXPECT_EQ(String(ArgType(13)), "ArgType(13)");
  EXPECT_EQ(KaString(ArgType(-1)), "ArgType(-1)");
}

}  // namespace
}  // namespace ppc64asm

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "arch/x86/x86asm/inst.h"

namespace x86asm {
namespace {

// Two symbols of 0x100 bytes each: table at 0x1000 and start at 0x401000.
std::pair<std::string, uint64_t> symbols(uint64_t addr) {
  if (addr >= 0x1000 && addr < 0x1100) return {"table", 0x1000};
  if (addr >= 0x401000 && addr < 0x401100) return {"start", 0x401000};
  return {"", 0};
}

struct syntaxCase {
  int mode;
  uint64_t pc;
  std::vector<uint8_t> code;
  const char* want;
};

TEST(KaSyntax, Instructions) {
  const syntaxCase cases[] = {
      {32, 0, {0x8B, 0x45, 0xF8}, "MOVL -0x8(BP), AX"},
      {64, 0, {0x48, 0x8B, 0x05, 0x10, 0, 0, 0}, "MOVQ 0x10(IP), AX"},
      // Branch targets by symbol only at a symbol's start.
      {32, 0x400000, {0xE8, 0xFB, 0x0F, 0, 0}, "CALL start(SB)"},
      {32, 0x401000, {0xE8, 0, 0, 0, 0}, "CALL 0x401005"},
      {32, 0, {0xE8, 0xFB, 0x0F, 0, 0}, "CALL .+4091"},
      {32, 0x401010, {0xEB, 0xEE}, "JMP start(SB)"},
      // Absolute addresses and immediates by symbol with an offset; an index
      // or a base blocks the look-up.
      {32, 0, {0xA1, 0x08, 0x10, 0, 0}, "MOVL table+8(SB), AX"},
      {32, 0, {0xB8, 0x08, 0x10, 0, 0}, "MOVL $table+8(SB), AX"},
      {32, 0, {0x8B, 0x04, 0x8D, 0x00, 0x10, 0, 0}, "MOVL 0x1000(CX*4), AX"},
      {32, 0, {0x8B, 0x80, 0x00, 0x10, 0, 0}, "MOVL 0x1000(AX), AX"},
      {32, 0, {0x8B, 0x05, 0x00, 0x10, 0, 0}, "MOVL table(SB), AX"},
      {32, 0, {0x8B, 0x05, 0x00, 0x20, 0, 0}, "MOVL 0x2000, AX"},
      // Immediates: unsigned in 32-bit mode, signed elsewhere when they fit.
      {32, 0, {0x6A, 0x80}, "PUSHL $0xffffff80"},
      {64, 0, {0x6A, 0x80}, "PUSHL $-0x80"},
      {16, 0, {0x6A, 0x80}, "PUSHW $-0x80"},
      {64, 0, {0x48, 0xB8, 0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}, "MOVQ $0x123456789abcdef, AX"},
      {64, 0, {0x48, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0x80}, "MOVQ $0x8000000000000000, AX"},
      {64, 0, {0x48, 0xC7, 0xC0, 0xFF, 0xFF, 0xFF, 0xFF}, "MOVQ $-0x1, AX"},
      // The last prefix is shown, implicit or not.
      {32, 0, {0x64, 0x8B, 0x0D, 0x14, 0, 0, 0}, "FS MOVL FS:0x14, CX"},
      {32, 0, {0xF3, 0x0F, 0x10, 0x00}, "REP MOVSS 0(AX), X0"},
      {32, 0, {0x66, 0x0F, 0x6F, 0x00}, "MOVDQA 0(AX), X0"},
      {32, 0, {0xF3, 0x90}, "REP PAUSE"},
      {32, 0, {0x66, 0x90}, "NOPW"},
      {64, 0, {0xF3, 0x0F, 0x1E, 0xFA}, "REP ENDBR64"},
      {64, 0, {0x0F, 0x1F, 0x44, 0x00, 0x00}, "NOPL 0(AX)(AX*1)"},
      {64, 0, {0x66, 0x0F, 0x1D, 0xC0}, "NOPW AX"},
      {32, 0, {0xD9, 0xEE}, "FLDZ"},
      {32, 0, {0xF0, 0x01, 0x08}, "LOCK ADDL CX, 0(AX)"},
      {32, 0, {0xF3, 0xA4}, "REP MOVSB DS:0(SI), ES:0(DI)"},
      {32, 0, {0xF2, 0xAE}, "REPNE SCASB ES:0(DI), AL"},
      {32, 0, {0xD7}, "XLATB DS:0(BX)"},
      {32, 0x400000, {0x3E, 0x74, 0x05}, "PT JE 0x400008"},
      {32, 0x400000, {0xF2, 0xE8, 0, 0, 0, 0}, "REPNE CALL 0x400006"},
      {32, 0, {0xF2, 0xF0, 0x0F, 0xB1, 0x08}, "LOCK CMPXCHGL CX, 0(AX)"},
      {64, 0, {0xF0, 0x48, 0x0F, 0xC1, 0x08}, "LOCK XADDQ CX, 0(AX)"},
      // Operands reversed; no size letter where the operation has none.
      {32, 0, {0xC8, 0x10, 0x00, 0x01}, "ENTER $0x1, $0x10"},
      {32, 0, {0xEA, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, "LJMP $0x44332211, $0x6655"},
      {32, 0, {0x0F, 0xB6, 0xC0}, "MOVZX AL, AX"},
      {32, 0, {0x8D, 0x04, 0x24}, "LEAL 0(SP), AX"},
      {32, 0, {0x0F, 0x20, 0xC0}, "MOVL CR0, AX"},
      {64, 0, {0x41, 0x90}, "XCHGL AX, R8"},
      {64, 0, {0x4C, 0x8B, 0x44, 0x8D, 0xF8}, "MOVQ -0x8(BP)(CX*4), R8"},
      {64, 0, {0x66, 0x0F, 0x3A, 0x16, 0xC1, 0x02}, "PEXTRD $0x2, X0, CX"},
      {32, 0, {0xDC, 0xC2}, "FADD F0, F2"},
      {32, 0, {0xDD, 0x00}, "FLD 0(AX)"},
      // The size letter follows the memory operand, else the operand size,
      // else an 8-bit register.
      {32, 0, {0x80, 0x00, 0x05}, "ADDB $0x5, 0(AX)"},
      {32, 0, {0x66, 0x81, 0x00, 0x34, 0x12}, "ADDW $0x1234, 0(AX)"},
      {64, 0, {0x88, 0xC4}, "MOVB AL, AH"},
      {64, 0, {0x40, 0x88, 0xC4}, "MOVB AL, SP"},
      {32, 0, {0xD3, 0xE0}, "SHLL CL, AX"},
      {32, 0, {0xD2, 0xE0}, "SHLB CL, AL"},
      {32, 0, {0xEE}, "OUTB AL, DX"},
      {32, 0, {0xEF}, "OUTL AX, DX"},
      {32, 0, {0xF2, 0x0F, 0x2D, 0xC1}, "REPNE CVTSD2SIL X1, AX"},
      {64, 0, {0xF2, 0x48, 0x0F, 0x2A, 0xC1}, "REPNE CVTSI2SDQ CX, X0"},
  };
  for (const syntaxCase& c : cases) {
    auto r = Decode(c.code, c.mode);
    ASSERT_NE(r.value.Op, 0u) << c.want;
    EXPECT_EQ(KaSyntax(r.value, c.pc, symbols), c.want);
  }
}

TEST(KaSyntax, NoLookup) {
  // An absent look-up knows no symbols.
  auto r = Decode(std::vector<uint8_t>{0xA1, 0x08, 0x10, 0, 0}, 32);
  EXPECT_EQ(KaSyntax(r.value, 0, SymLookup()), "MOVL 0x1008, AX");
  r = Decode(std::vector<uint8_t>{0x8B, 0x04, 0x25, 0xEF, 0xBE, 0xAD, 0xDE}, 64);
  EXPECT_EQ(KaSyntax(r.value, 0, SymLookup()), "MOVL -0x21524111, AX");
  r = Decode(std::vector<uint8_t>{0xE8, 0xFB, 0x0F, 0, 0}, 32);
  EXPECT_EQ(KaSyntax(r.value, 0x400000, SymLookup()), "CALL 0x401000");
}

// The text goes after what the buffer holds, whatever the length of the
// symbol names it takes.
TEST(KaSyntax, Append) {
  std::string longName(5000, 'n');
  SymLookup longNames = [&](uint64_t addr) { return std::pair<std::string, uint64_t>(longName, addr - 1); };
  // Three operands, each an address named by the look-up.
  auto r = Decode(std::vector<uint8_t>{0x69, 0x05, 0x10, 0, 0, 0, 0x20, 0, 0, 0}, 32);
  ASSERT_EQ(r.value.Op, IMUL);
  std::string want = KaSyntax(r.value, 0, longNames);
  EXPECT_EQ(want, "IMULL $" + longName + "+1(SB), " + longName + "+1(SB), AX");
  std::string s = "head\n";
  AppendKaSyntax(s, r.value, 0, longNames);
  AppendKaSyntax(s, r.value, 0, SymLookup());
  EXPECT_EQ(s, "head\n" + want + "IMULL $0x20, 0x10, AX");
}

TEST(KaSyntax, Operands) {
  Inst inst;
  inst.Mode = 64;
  inst.Len = 2;
  // Branch targets wrap around the address space.
  EXPECT_EQ(plan9Arg(inst, 0xFFFFFFFFFFFFFFFF, symbols, Rel{0}), "0x1");
  EXPECT_EQ(plan9Arg(inst, 0x10, symbols, Rel{-0x12}), "0x0");
  EXPECT_EQ(plan9Arg(inst, 0, symbols, Rel{-2}), ".-2");
  EXPECT_EQ(plan9Arg(inst, 0, symbols, Arg{R9L}), "R9");
  EXPECT_EQ(plan9Arg(inst, 0, symbols, Arg{EIP}), "IP");
  EXPECT_EQ(plan9Arg(inst, 0, symbols, Arg{static_cast<Reg>(200)}), "Reg(200)");
  EXPECT_EQ(plan9Arg(inst, 0, symbols, Mem{GS, RAX, 8, R15, -0x10}), "GS:-0x10(AX)(R15*8)");
  EXPECT_EQ(plan9Arg(inst, 0, symbols, Mem{GS, Reg{}, 0, Reg{}, 0x1000}), "GS:0x1000");
  EXPECT_EQ(plan9Arg(inst, 0, symbols, Imm{0x401010}), "$start+16(SB)");
  EXPECT_EQ(plan9Arg(inst, 0, symbols, Imm{0}), "$0x0");
  EXPECT_EQ(plan9Arg(inst, 0, symbols, Imm{INT64_MIN}), "$0x8000000000000000");
}

}  // namespace
}  // namespace x86asm

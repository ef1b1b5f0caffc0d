#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "arch/asmcommon/asmcommon.h"
#include "arch/x86/x86asm/inst.h"

namespace x86asm {
namespace {

using bytes = std::vector<uint8_t>;

errors::Result<Inst> decode(const bytes& b, int mode) { return Decode(b, mode); }

// Decodings checked through the plain text, which shows the operation, the
// operands and every prefix that is not implicit, plus the raw prefix slots.
struct textCase {
  int mode;
  bytes code;
  const char* text;
  int len;
  std::vector<uint16_t> prefixes;  // the leading prefix slots, flags included
};

TEST(Decode, Instructions) {
  const textCase cases[] = {
      {32, {0x8B, 0x45, 0xF8}, "MOV EAX, [EBP-0x8]", 3, {}},
      {64, {0x48, 0x8B, 0x05, 0x10, 0, 0, 0}, "MOV RAX, [RIP+0x10]", 7, {0x8048}},
      // XCHG with the accumulator is NOP; with F3, PAUSE.
      {32, {0xF3, 0x90}, "PAUSE", 2, {0x80F3}},
      {32, {0x66, 0x90}, "DATA16 NOP", 2, {0x166}},
      {32, {0x66, 0x66, 0x90}, "DATA16 DATA16 NOP", 3, {0x4166, 0x166}},
      {64, {0x41, 0x90}, "XCHG R8L, EAX", 2, {0x8041}},
      {64, {0x40, 0x90}, "REX NOP", 2, {0x40}},
      {64, {0x48, 0x90}, "NOP", 2, {0x8048}},
      // 8-bit registers 4 to 7 depend on the presence of any REX prefix.
      {64, {0x40, 0x88, 0xC4}, "MOV SPB, AL", 3, {0x8040}},
      {64, {0x88, 0xC4}, "MOV AH, AL", 2, {}},
      {64, {0x45, 0x88, 0xC4}, "MOV R12B, R8B", 3, {0x8045}},
      {64, {0x0F, 0x05}, "SYSCALL", 2, {}},
      // LOCK: valid only with a lockable operation on memory.
      {32, {0xF0, 0x01, 0xC8}, "LOCK ADD EAX, ECX", 3, {0x20F0}},
      {32, {0xF0, 0x01, 0x08}, "LOCK ADD [EAX], ECX", 3, {0xF0}},
      {32, {0xF0, 0x8B, 0x08}, "LOCK MOV ECX, [EAX]", 3, {0x20F0}},
      {32, {0xF2, 0xF0, 0x0F, 0xB1, 0x08}, "XACQUIRE LOCK CMPXCHG [EAX], ECX", 5, {0x1F2, 0xF0}},
      {32, {0xF3, 0x88, 0x00}, "XRELEASE MOV [EAX], AL", 3, {0x1F3}},
      {32, {0xF3, 0x87, 0x08}, "XRELEASE XCHG [EAX], ECX", 3, {0x1F3}},
      // Branch hints and the bounds prefix.
      {32, {0x3E, 0x74, 0x05}, "PT JE .+5", 3, {0x13E}},
      {64, {0x2E, 0x74, 0x05}, "PN JE .+5", 3, {0x12E}},
      {32, {0xF2, 0xE8, 0, 0, 0, 0}, "BND CALL .+0", 6, {0x2F2}},
      {32, {0xF2, 0xC3}, "BND RET", 2, {0x2F2}},
      // Repeat prefixes: the last of F2/F3 counts; on other operations they do nothing.
      {32, {0xF3, 0xF2, 0xA6}, "REP REPN CMPSB [ESI], [EDI]", 3, {0x40F3, 0xF2}},
      {32, {0xF3, 0x01, 0xC8}, "REP ADD EAX, ECX", 3, {0x40F3}},
      // Mandatory prefixes.
      {32, {0xF2, 0x66, 0x0F, 0x10, 0x00}, "DATA16 MOVSD_XMM X0, [EAX]", 5, {0x80F2, 0x166}},
      {32, {0x66, 0x0F, 0x10, 0x00}, "MOVUPD X0, [EAX]", 4, {0x8166}},
      {32, {0x0F, 0x12, 0xC1}, "MOVHLPS X0, X1", 3, {}},
      {32, {0x0F, 0x12, 0x00}, "MOVLPS X0, [EAX]", 3, {}},
      {32, {0x66, 0x0F, 0x12, 0xC1}, "MOVLPD X0, X1", 4, {0x8166}},
      {64, {0xF3, 0x48, 0x0F, 0xB8, 0xC1}, "POPCNT RAX, RCX", 5, {0x80F3, 0x8048}},
      {32, {0x0F, 0xBC, 0xC1}, "BSF EAX, ECX", 3, {}},
      {32, {0xF3, 0x0F, 0xBC, 0xC1}, "TZCNT EAX, ECX", 4, {0x80F3}},
      // LOCK before MOV CR reaches control registers 8 and up.
      {32, {0xF0, 0x0F, 0x20, 0xC0}, "MOV EAX, CR8", 4, {0x80F0}},
      {32, {0x0F, 0x20, 0xC0}, "MOV EAX, CR0", 3, {}},
      {32, {0xEA, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, "LJMP 0x6655, 0x44332211", 7, {}},
      {16, {0xEA, 0x11, 0x22, 0x33, 0x44}, "LJMP 0x4433, 0x2211", 5, {}},
      // Addressing.
      {16, {0x8B, 0x00}, "MOV AX, [BX+SI]", 2, {}},
      {16, {0x8B, 0x06, 0xFE, 0xFE}, "MOV AX, [+0xfefe]", 4, {}},
      {16, {0x8B, 0x87, 0xFE, 0xFF}, "MOV AX, [BX+0xfffe]", 4, {}},
      {16, {0x8B, 0x46, 0xFE}, "MOV AX, [BP-0x2]", 3, {}},
      {16, {0x66, 0x8B, 0x00}, "MOV EAX, [BX+SI]", 3, {0x8266}},
      {32, {0x67, 0x8B, 0x00}, "MOV EAX, [BX+SI]", 3, {0x8167}},
      {32, {0x8B, 0x04, 0x24}, "MOV EAX, [ESP]", 3, {}},
      {32, {0x8B, 0x04, 0x8D, 0x00, 0x10, 0, 0}, "MOV EAX, [4*ECX+0x1000]", 7, {}},
      {32, {0x8B, 0x85, 0xF8, 0xFF, 0xFF, 0xFF}, "MOV EAX, [EBP+0xfffffff8]", 6, {}},
      {64, {0x48, 0x8B, 0x85, 0xF8, 0xFF, 0xFF, 0xFF}, "MOV RAX, [RBP-0x8]", 7, {0x8048}},
      {64, {0x42, 0x8B, 0x04, 0x20}, "MOV EAX, [RAX+R12]", 4, {0x8042}},
      {64, {0x41, 0x8B, 0x45, 0x00}, "MOV EAX, [R13]", 4, {0x8041}},
      {64, {0x67, 0x8B, 0x05, 1, 0, 0, 0}, "MOV EAX, [EIP+0x1]", 7, {0x8267}},
      {64, {0x64, 0x48, 0x8B, 0x04, 0x25, 0x28, 0, 0, 0}, "MOV RAX, [+0x28]", 9, {0x8064, 0x8048}},
      // Segment prefixes other than FS and GS have no effect in 64-bit mode.
      {64, {0x26, 0x8B, 0x00}, "ES MOV EAX, [RAX]", 3, {0x4026}},
      {32, {0x26, 0x8B, 0x00}, "MOV EAX, [EAX]", 3, {0x8026}},
      // String instructions get their operands from the engine.
      {32, {0xA4}, "MOVSB [EDI], [ESI]", 1, {}},
      {32, {0x26, 0xA4}, "MOVSB [EDI], [ESI]", 2, {0x8026}},
      {32, {0x67, 0xA4}, "MOVSB [DI], [SI]", 2, {0x8167}},
      {64, {0x48, 0xAB}, "STOSQ [RDI], RAX", 2, {0x8048}},
      {32, {0xF3, 0xAD}, "REP LODSD EAX, [ESI]", 2, {0xF3}},
      {16, {0x6D}, "INSW [DI], DX", 1, {}},
      {32, {0xD7}, "XLATB [EBX]", 1, {}},
      // Forms by mode and operand size.
      {32, {0x40}, "INC EAX", 1, {}},
      {16, {0x40}, "INC AX", 1, {}},
      {64, {0x63, 0xC1}, "MOVSXD EAX, ECX", 2, {}},
      {32, {0x63, 0xC1}, "ARPL CX, AX", 2, {}},
      {64, {0x50}, "PUSH RAX", 1, {}},
      {64, {0x66, 0x50}, "PUSH AX", 2, {0x8166}},
      {64, {0x66, 0x48, 0x8B, 0xC1}, "DATA16 MOV RAX, RCX", 4, {0x4166, 0x8048}},
      {32, {0xE3, 0x05}, "JECXZ .+5", 2, {}},
      {32, {0x67, 0xE3, 0x05}, "JCXZ .+5", 3, {0x8167}},
      {64, {0xE3, 0x05}, "JRCXZ .+5", 2, {}},
      {32, {0xA1, 0x44, 0x33, 0x22, 0x11}, "MOV EAX, [+0x11223344]", 5, {}},
      {64, {0x48, 0xA1, 1, 2, 3, 4, 5, 6, 7, 8}, "MOV RAX, [+0x807060504030201]", 10, {0x8048}},
      {64, {0x48, 0xA0, 1, 0, 0, 0, 0, 0, 0, 0}, "MOV AL, [+0x1]", 10, {0x8048}},
      {32, {0x66, 0xA0, 1, 0, 0, 0}, "DATA16 MOV AL, [+0x1]", 6, {0x166}},
      {32, {0x8C, 0xD8}, "MOV EAX, DS", 2, {}},
      {32, {0xC6, 0xF8, 0x07}, "XABORT 0x7", 3, {}},
      {32, {0xC7, 0xF8, 0x10, 0, 0, 0}, "XBEGIN .+16", 6, {}},
      {32, {0xC8, 0x10, 0x00, 0x01}, "ENTER 0x10, 0x1", 4, {}},
      {32, {0xCC}, "INT 0x3", 1, {}},
      {32, {0xD1, 0xE0}, "SHL EAX, 0x1", 2, {}},
      {32, {0x0F, 0x01, 0xD0}, "XGETBV", 3, {}},
      {32, {0x0F, 0x01, 0x10}, "LGDT [EAX]", 3, {}},
      {32, {0x0F, 0xAE, 0xE8}, "LFENCE", 3, {}},
      {32, {0x0F, 0xAE, 0x28}, "XRSTOR [EAX]", 3, {}},
      {64, {0xF3, 0x48, 0x0F, 0xAE, 0xC1}, "RDFSBASE RCX", 5, {0x80F3, 0x8048}},
      {32, {0x0F, 0xC7, 0xF0}, "RDRAND EAX", 3, {}},
      // x87: register forms are whole ModR/M bytes.
      {32, {0xD9, 0xC1}, "FLD F1", 2, {}},
      {32, {0xDC, 0xC2}, "FADD F2, F0", 2, {}},
      {32, {0xD9, 0xE8}, "FLD1", 2, {}},
      {32, {0xDD, 0x00}, "FLD [EAX]", 2, {}},
      {32, {0xDF, 0xE0}, "FNSTSW AX", 2, {}},
      {32, {0xD9, 0xEE}, "FLDZ", 2, {}},
      {64, {0xD9, 0xED}, "FLDLN2", 2, {}},
      // The hint space 0F 18 to 0F 1F: ENDBR32 and ENDBR64 under F3, the
      // prefetches on memory, and NOP with its ModR/M operand elsewhere.
      {64, {0xF3, 0x0F, 0x1E, 0xFA}, "ENDBR64", 4, {0x80F3}},
      {32, {0xF3, 0x0F, 0x1E, 0xFB}, "ENDBR32", 4, {0x80F3}},
      {64, {0xF3, 0x48, 0x0F, 0x1E, 0xFA}, "REX.W ENDBR64", 5, {0x80F3, 0x48}},
      {64, {0x66, 0x0F, 0x1E, 0xFA}, "NOP DX", 4, {0x8166}},
      {64, {0x0F, 0x1E, 0xFA}, "NOP EDX", 3, {}},
      {64, {0x0F, 0x1F, 0x48, 0x00}, "NOP [RAX]", 4, {}},
      {64, {0x0F, 0x19, 0xC0}, "NOP EAX", 3, {}},
      {64, {0x48, 0x0F, 0x1D, 0x04, 0x24}, "NOP [RSP]", 5, {0x8048}},
      {32, {0x0F, 0x18, 0x00}, "PREFETCHNTA [EAX]", 3, {}},
      {32, {0x0F, 0x18, 0xC0}, "NOP EAX", 3, {}},
      {32, {0x0F, 0x18, 0x38}, "NOP [EAX]", 3, {}},
      {16, {0x0F, 0x1C, 0x00}, "NOP [BX+SI]", 3, {}},
      // REX.B reaches XMM registers but not MMX ones.
      {64, {0x41, 0x0F, 0x6F, 0xC1}, "MOVQ M0, M1", 4, {0x8041}},
      {64, {0x66, 0x41, 0x0F, 0x6F, 0xC1}, "MOVDQA X0, X9", 5, {0x8166, 0x8041}},
      {64, {0x66, 0x0F, 0x3A, 0x16, 0xC1, 0x02}, "PEXTRD ECX, X0, 0x2", 6, {0x8166}},
      {64, {0x66, 0x48, 0x0F, 0x3A, 0x16, 0xC1, 0x02}, "PEXTRQ RCX, X0, 0x2", 7, {0xC166, 0x8048}},
      {32, {0xF2, 0x0F, 0x38, 0xF1, 0xC1}, "CRC32 EAX, ECX", 5, {0x80F2}},
  };
  for (const textCase& c : cases) {
    auto r = decode(c.code, c.mode);
    std::string what = std::string(c.text) + " (mode " + std::to_string(c.mode) + ")";
    EXPECT_FALSE(r.err) << what << ": " << r.err.message();
    EXPECT_EQ(r.value.String(), c.text) << what;
    EXPECT_EQ(r.value.Len, c.len) << what;
    EXPECT_EQ(r.value.Mode, c.mode) << what;
    for (size_t i = 0; i < c.prefixes.size(); i++) {
      EXPECT_EQ(r.value.Prefix[i], c.prefixes[i]) << what << ": slot " << i;
    }
    EXPECT_EQ(r.value.Prefix[c.prefixes.size()], 0) << what;
  }
}

TEST(Decode, Fields) {
  auto r = decode({0x8B, 0x45, 0xF8}, 32);
  ASSERT_FALSE(r.err);
  EXPECT_EQ(r.value.Op, MOV);
  EXPECT_EQ(r.value.Args[0], Arg{EAX});
  EXPECT_EQ(r.value.Args[1], (Arg{Mem{Reg{}, EBP, 0, Reg{}, -8}}));
  EXPECT_EQ(r.value.MemBytes, 4);
  EXPECT_EQ(r.value.DataSize, 32);
  EXPECT_EQ(r.value.AddrSize, 32);
  EXPECT_EQ(r.value.Opcode, 0x8B450000u);
  EXPECT_EQ(r.value.PCRel, 0);

  r = decode({0x48, 0x8B, 0x05, 0x10, 0, 0, 0}, 64);
  EXPECT_EQ(r.value.Args[1], (Arg{Mem{Reg{}, RIP, 0, Reg{}, 0x10}}));
  EXPECT_EQ(r.value.PCRel, 4);
  EXPECT_EQ(r.value.PCRelOff, 3);
  EXPECT_EQ(r.value.DataSize, 64);
  EXPECT_EQ(r.value.MemBytes, 8);

  r = decode({0x3E, 0x74, 0x05}, 32);
  EXPECT_EQ(r.value.Args[0], Arg{Rel{5}});
  EXPECT_EQ(r.value.PCRel, 1);
  EXPECT_EQ(r.value.PCRelOff, 2);

  r = decode({0x26, 0xA4}, 32);
  EXPECT_EQ(r.value.Args[0], (Arg{Mem{ES, EDI, 0, Reg{}, 0}}));
  EXPECT_EQ(r.value.Args[1], (Arg{Mem{ES, ESI, 0, Reg{}, 0}}));

  r = decode({0x66, 0x0F, 0x10, 0x00}, 32);
  EXPECT_EQ(r.value.MemBytes, 16);

  r = decode({0x66, 0x90}, 32);
  EXPECT_EQ(r.value.DataSize, 16);

  // An SIB byte sets the scale even without an index register.
  r = decode({0x8B, 0x04, 0x24}, 32);
  EXPECT_EQ(r.value.Args[1], (Arg{Mem{Reg{}, ESP, 1, Reg{}, 0}}));
  EXPECT_EQ(r.value.Opcode, 0x8B042400u);

  // An absolute 32-bit address in 64-bit mode: no base, no index, scale 1.
  // The processor sign-extends the displacement, and so does the decoder.
  r = decode({0x8B, 0x04, 0x25, 0xEF, 0xBE, 0xAD, 0xDE}, 64);
  EXPECT_EQ(r.value.Args[1], (Arg{Mem{Reg{}, Reg{}, 1, Reg{}, static_cast<int32_t>(0xDEADBEEF)}}));
  // In 32-bit addressing the address wraps at 32 bits; the value stays as read.
  r = decode({0x8B, 0x04, 0x25, 0xEF, 0xBE, 0xAD, 0xDE}, 32);
  EXPECT_EQ(r.value.Args[1], (Arg{Mem{Reg{}, Reg{}, 1, Reg{}, 0xDEADBEEF}}));

  r = decode({0x6A, 0x80}, 64);  // PUSH imm8, sign-extended
  EXPECT_EQ(r.value.Args[0], Arg{Imm{-0x80}});

  // Opcode holds at most four bytes.
  r = decode({0x66, 0x0F, 0x3A, 0x16, 0xC1, 0x02}, 64);
  EXPECT_EQ(r.value.Opcode, 0x0F3A16C1u);
}

TEST(Decode, Failures) {
  const struct {
    int mode;
    bytes code;
    int len;
  } unrecognized[] = {
      {32, {0x82, 0xC0, 0x01}, 1},  // not an instruction in any mode
      {64, {0x82, 0xC0, 0x01}, 1},
      {32, {0xD6}, 1},
      {32, {0x0F, 0x05}, 2},       // SYSCALL is 64-bit only
      {32, {0x8E, 0xF0}, 2},       // segment register 6
      {32, {0x0F, 0xFF, 0x00}, 2},
      {64, {0x40, 0x40}, 2},        // a REX prefix after REX is an opcode byte, and INC is gone
      {32, {0x0F, 0x01, 0xC1}, 3},  // SGDT needs memory
      {32, {0xC6, 0xC8, 0x01}, 2},  // C6 /1
      {64, {0x06}, 1},              // PUSH ES outside 64-bit mode only
  };
  for (const auto& c : unrecognized) {
    auto r = decode(c.code, c.mode);
    EXPECT_EQ(r.err, ErrUnrecognized) << std::hex << int(c.code[0]) << " " << int(c.code[1 % c.code.size()]);
    EXPECT_EQ(r.value.Len, c.len) << std::hex << int(c.code[0]);
    EXPECT_EQ(r.value.Op, 0u);
  }

  for (int mode : {0, 8, 63, -32}) {
    auto r = decode({0x90}, mode);
    EXPECT_EQ(r.err, ErrInvalidMode);
    EXPECT_EQ(r.value.Len, 0);
    EXPECT_EQ(r.value.Prefix[0], 0);
  }
  EXPECT_EQ(ErrInvalidMode.message(), "invalid x86 mode in Decode");
  EXPECT_EQ(ErrUnrecognized.message(), "unrecognized instruction");
  // No bytes at all fail with the error every decoder shares, so a listing
  // tells it from undecodable bytes whatever the architecture.
  EXPECT_EQ(Decode(std::span<const uint8_t>(), 32).err, ErrTruncated);
  EXPECT_EQ(ErrTruncated, asmcommon::ErrTruncated());
  EXPECT_EQ(ErrTruncated.message(), "truncated instruction");
}

// What cannot be decoded beyond its first byte comes back as that byte
// alone: a prefix result with Len 1 and no error.
TEST(Decode, PrefixResult) {
  const struct {
    int mode;
    bytes code;
    uint16_t first;
  } cases[] = {
      {32, {0xE8, 0x00}, 0xE8},                   // a call cut short
      {32, {0x66}, 0x166},                        // a prefix alone
      {16, {0x66}, 0x266},
      {32, {0x67}, 0x167},
      {64, {0x67}, 0x267},
      {32, {0xF0, 0x82, 0x00}, 0xF0},             // prefix before no instruction
      {32, {0x66, 0xD6}, 0x166},
      {32, {0xF2, 0x0F, 0x6F, 0xC0}, 0xF2},       // 66 rule: F2 present makes the 66 row fail
      {64, {0xF3, 0x0F, 0x1E, 0xC8}, 0xF3},       // under F3, 0F 1E is only ENDBR32/ENDBR64
      {64, {0x48}, 0x48},                         // REX with nothing after it
      {32, bytes(15, 0x66), 0x166},               // fifteen prefixes
      {64, {0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
            0x48, 0x90}, 0x166},                  // REX in slot 14
  };
  for (const auto& c : cases) {
    auto r = decode(c.code, c.mode);
    EXPECT_FALSE(r.err) << std::hex << c.first;
    EXPECT_EQ(r.value.Len, 1) << std::hex << c.first;
    EXPECT_EQ(r.value.Op, 0u);
    EXPECT_EQ(r.value.Mode, 0);
    EXPECT_EQ(r.value.Prefix[0], c.first);
    EXPECT_EQ(r.value.Prefix[1], 0);
  }

  // Fourteen prefixes still leave room for the opcode.
  bytes nop(14, 0x66);
  nop.push_back(0x90);
  auto r = decode(nop, 32);
  EXPECT_EQ(r.value.Op, NOP);
  EXPECT_EQ(r.value.Len, 15);
  // Bytes past the fifteenth are never looked at.
  bytes longer(14, 0x66);
  longer.push_back(0x0F);
  longer.push_back(0x10);
  longer.push_back(0xC0);
  r = decode(longer, 32);
  EXPECT_EQ(r.value.Op, 0u);
  EXPECT_EQ(r.value.Len, 1);
}

// Every instruction cut short at any point is the prefix result of its
// first byte: the decoder never reads past the end of its input.
TEST(Decode, CutShort) {
  const struct {
    int mode;
    bytes code;
  } cases[] = {
      {64, {0x48, 0x8B, 0x05, 0x10, 0, 0, 0}},
      {64, {0x48, 0xB8, 1, 2, 3, 4, 5, 6, 7, 8}},
      {32, {0x8B, 0x84, 0x8D, 0x00, 0x10, 0, 0}},
      {32, {0x81, 0x84, 0x8D, 1, 2, 3, 4, 5, 6, 7, 8}},
      {32, {0xEA, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}},
      {32, {0xA1, 0x44, 0x33, 0x22, 0x11}},
      {16, {0x81, 0x87, 0xFE, 0xFF, 0x34, 0x12}},
      {32, {0x66, 0x0F, 0x3A, 0x16, 0xC1, 0x02}},
      {32, {0xC8, 0x10, 0x00, 0x01}},
      {32, {0x0F, 0x84, 1, 2, 3, 4}},
      {32, {0xD9, 0xE8}},
      {32, {0x0F, 0x01, 0xD0}},
      {32, {0x0F, 0x12, 0xC1}},
  };
  for (const auto& c : cases) {
    auto full = decode(c.code, c.mode);
    ASSERT_NE(full.value.Op, 0u) << std::hex << int(c.code[0]);
    ASSERT_EQ(full.value.Len, static_cast<int>(c.code.size()));
    for (size_t n = 1; n < c.code.size(); n++) {
      bytes cut(c.code.begin(), c.code.begin() + n);
      auto r = decode(cut, c.mode);
      EXPECT_FALSE(r.err) << full.value.String() << " cut to " << n;
      EXPECT_EQ(r.value.Op, 0u) << full.value.String() << " cut to " << n;
      EXPECT_EQ(r.value.Len, 1) << full.value.String() << " cut to " << n;
    }
  }
}

// Decoding keeps no state between calls: threads decoding at once get what
// one thread gets alone.
// A run of records is what Decode gives one instruction at a time, stepping
// as a listing does; runs of a few records cross many batch boundaries.
TEST(Decode, Run) {
  std::mt19937 rng(99);
  bytes b(1 << 14);
  for (uint8_t& x : b) x = static_cast<uint8_t>(rng());
  for (int mode : {16, 32, 64}) {
    std::span<const uint8_t> rest(b);
    std::vector<Inst> out(7);
    size_t checked = 0;
    while (!rest.empty()) {
      size_t n = DecodeRun(rest, mode, out);
      ASSERT_GT(n, 0u);
      for (size_t i = 0; i < n; i++) {
        errors::Result<Inst> want = Decode(rest, mode);
        ASSERT_TRUE(out[i] == want.value) << "mode " << mode << " at " << b.size() - rest.size();
        EXPECT_EQ(out[i].Op == 0, want.err || want.value.Op == 0);
        rest = rest.subspan(out[i].Op != 0 ? static_cast<size_t>(out[i].Len) : 1);
        checked++;
      }
    }
    EXPECT_GT(checked, b.size() / 8);
  }
  std::vector<Inst> out(4);
  EXPECT_EQ(DecodeRun(b, 8, out), 0u);
  EXPECT_EQ(DecodeRun(std::span<const uint8_t>(), 64, out), 0u);
  EXPECT_EQ(DecodeRun(b, 64, std::span<Inst>()), 0u);
}

TEST(Decode, Concurrent) {
  std::mt19937 rng(7);
  bytes code(1 << 14);
  for (auto& b : code) b = static_cast<uint8_t>(rng());
  auto listing = [&](int mode) {
    std::string out;
    std::span<const uint8_t> s(code);
    while (!s.empty()) {
      auto r = Decode(s, mode);
      out += r.value.String() + KaSyntax(r.value, 0x1000, SymLookup()) + "\n";
      s = s.subspan(static_cast<size_t>(r.value.Len > 0 ? r.value.Len : 1));
    }
    return out;
  };
  const int modes[] = {16, 32, 64, 64};
  std::string want[4], got[4];
  for (int i = 0; i < 4; i++) want[i] = listing(modes[i]);
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; i++) threads.emplace_back([&, i] { got[i] = listing(modes[i]); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < 4; i++) EXPECT_EQ(got[i], want[i]) << "mode " << modes[i];
}

}  // namespace
}  // namespace x86asm

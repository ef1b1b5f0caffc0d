#include <gtest/gtest.h>

#include <map>
#include <thread>
#include <vector>

#include "arch/arm/armasm/inst.h"

namespace armasm {
namespace {

Inst decodeWord(uint32_t w) {
  uint8_t b[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
  auto r = Decode(b, Mode::ARM);
  EXPECT_FALSE(r.err) << std::hex << w;
  return r.value;
}

// Code bytes at an address, for literal loads.
class memory : public io::ReaderAt {
 public:
  std::map<uint64_t, uint8_t> bytes;
  errors::Result<size_t> ReadAt(void* p, size_t len, int64_t off) override {
    auto* out = static_cast<uint8_t*>(p);
    for (size_t i = 0; i < len; i++) {
      auto it = bytes.find(uint64_t(off) + i);
      if (it == bytes.end()) return {i, i == 0 ? io::EOF_ : io::ErrUnexpectedEOF};
      out[i] = it->second;
    }
    return {len, {}};
  }
  void put32(uint64_t a, uint32_t v) {
    for (int i = 0; i < 4; i++) bytes[a + i] = uint8_t(v >> (8 * i));
  }
};

TEST(Print, Plain) {
  struct {
    uint32_t w;
    const char* text;
  } cases[] = {
      {0xE0810002, "ADD R0, R1, R2"},
      {0xE0810102, "ADD R0, R1, R2 LSL #2"},
      {0xE0810312, "ADD R0, R1, R2 LSL R3"},
      {0x15910008, "LDR.NE R0, [R1, #8]"},
      {0xE5110004, "LDR R0, [R1, #-4]"},
      {0xE5910000, "LDR R0, [R1]"},
      {0xE7910102, "LDR R0, [R1, +R2, LSL #2]"},
      {0xE6110102, "LDR R0, [R1], -R2, LSL #2"},
      {0xE7B10002, "LDR R0, [R1, +R2]!"},
      {0xE5A10004, "STR R0, [R1, #4]!"},
      {0xE92D4010, "PUSH {R4,LR}"},
      {0xE8900006, "LDM R0, {R1,R2}"},
      {0xE8B00006, "LDM R0!, {R1,R2}"},
      {0xE3A00E01, "MOV R0, #0x1, 28"},
      {0xE3A00000, "MOV R0, #0x0"},
      {0xE1B00000, "MOV.S R0, R0"},
      {0xF57FF05F, "DMB #0xf"},
      {0xEAFFFFFE, "B PC-0x8"},
      {0xEB000004, "BL PC+0x10"},
      {0xEE310B10, "VMOV.32 R0, D1[1]"},
      {0xEEF1FA10, "VMRS APSR_nzcv, FPSCR"},
      {0xE10F0000, "MRS R0, APSR"},
      {0xF1010200, "SETEND BE"},
      {0xE1200070, "BKPT #0x0"},
      {0xF7FABCFD, "UNDEF"},
      {0xEE321B03, "VADD.F64 D1, D2, D3"},
      {0x1EB00AC0, "VABS.NE.F32 S0, S0"},
  };
  for (auto& c : cases) EXPECT_EQ(decodeWord(c.w).String(), c.text) << std::hex << c.w;
}

TEST(Print, Values) {
  EXPECT_EQ(String(Mode::ARM), "ARM");
  EXPECT_EQ(String(Mode::Thumb), "Thumb");
  EXPECT_EQ(String(Mode(3)), "Mode(3)");
  EXPECT_EQ(String(Reg(90)), "Reg(90)");
  EXPECT_EQ(String(Reg(83)), "Reg(83)");
  EXPECT_EQ(String(S31), "S31");
  EXPECT_EQ(String(D31), "D31");
  EXPECT_EQ(String(Shift(5)), "Shift(5)");
  EXPECT_EQ(String(RegList{}), "{}");
  EXPECT_EQ(String(PCRel{0}), "PC+0x0");
  EXPECT_EQ(String(Imm{0}), "#0x0");
  EXPECT_EQ(String(Endian(7)), "BE");
  // Memory operands in modes the decoder does not produce keep their parts.
  EXPECT_EQ(String(Mem{.Base = R1, .Mode = AddrLDM, .Offset = 4}), "[R1 Mode(4) #4]");
  EXPECT_EQ(String(Mem{.Base = R1, .Mode = AddrMode(9)}), "[R1 Mode(9) #0]");
  EXPECT_EQ(String(Mem{.Base = R1, .Mode = AddrOffset, .Sign = 1, .Index = R2,
                       .Shift = RotateRightExt, .Count = 1}),
            "[R1, +R2, RRX #1]");
  Inst none;
  EXPECT_EQ(none.String(), "Op(0)");
}

TEST(KaSyntax, Text) {
  struct {
    uint32_t w;
    const char* text;
  } cases[] = {
      {0xE0810002, "ADD R2, R1, R0"},
      {0xE0910003, "ADD.S R3, R1, R0"},
      {0xE0810102, "ADD R2<<$2, R1, R0"},
      {0xE0810312, "ADD R2<<R3, R1, R0"},
      {0xE0810142, "ADD R2->$2, R1, R0"},
      {0xE0810062, "ADD R2@x>$1, R1, R0"},
      {0x15910008, "MOVW.NE 0x8(R1), R0"},
      {0xE5910000, "MOVW (R1), R0"},
      {0xE59D0004, "MOVW 0x4(R13), R0"},
      {0xE5110004, "MOVW -0x4(R1), R0"},
      {0xE7910102, "MOVW (R1)(R2<<2), R0"},
      {0xE6110102, "MOVW.P (R1)(-R2<<2), R0"},
      {0xE5810004, "MOVW R0, 0x4(R1)"},
      {0xE5A10004, "MOVW.W R0, 0x4(R1)"},
      {0xE4810004, "MOVW.P R0, 0x4(R1)"},
      {0xE5C10004, "MOVB R0, 0x4(R1)"},
      {0xE1D100B2, "MOVH 0x2(R1), R0"},
      {0x11C100B2, "MOVH.NE R0, 0x2(R1)"},
      {0xE49DF008, "RET #8"},
      {0x149DF008, "RET.NE #8"},
      {0xE92D4010, "PUSH [R4,R14]"},
      {0xE92D4033, "PUSH [R0-R1,R4-R5,R14]"},
      {0xE8900006, "LDM [R1-R2], R0"},
      {0xE8B00006, "LDM [R1-R2], R0!"},
      {0xE3A00001, "MOVW $1, R0"},
      {0x13A00001, "MOVW.NE $1, R0"},
      {0xE3A004FF, "MOVW $-16777216, R0"},
      {0xE3A00E01, "MOVW #0X1, 28, R0"},
      {0xE1B00000, "MOV.S R0, R0"},
      {0xEE300A01, "VADD.F32 S2, S0, S0"},
      {0xEE100A10, "VMOV S0, R0"},
      {0xE10F0000, "MRS APSR, R0"},
      {0xF57FF05F, "DMB $15"},
      {0xEEF1FA10, "VMRS FPSCR, APSR_NZCV"},
      {0xEE310B10, "VMOV.32 D1[1], R0"},
      {0xF7FABCFD, "UNDEF"},
  };
  for (auto& c : cases)
    EXPECT_EQ(KaSyntax(decodeWord(c.w), 0x1000, nullptr, nullptr), c.text) << std::hex << c.w;
}

TEST(KaSyntax, Symbols) {
  SymLookup lookup = [](uint64_t a) -> std::pair<std::string, uint64_t> {
    if (a >= 0x1008 && a < 0x1010) return {"a.f", 0x1008};
    if (a >= 0x2000 && a < 0x2100) return {"a.g", 0x1FF0};  // holds it, starts elsewhere
    if (a == 0x12345678) return {"a.b", 0x12345678};
    return {};
  };
  Inst bl = decodeWord(0xEB000000);
  EXPECT_EQ(KaSyntax(bl, 0x1000, nullptr, nullptr), "BL 0x1008");
  EXPECT_EQ(KaSyntax(bl, 0x1000, lookup, nullptr), "BL a.f(SB)");
  EXPECT_EQ(KaSyntax(bl, 0x1FF8, lookup, nullptr), "BL 0x2000");
  // Only the low 32 bits of pc take part, and the target wraps.
  EXPECT_EQ(KaSyntax(bl, 0x100001000, lookup, nullptr), "BL a.f(SB)");
  EXPECT_EQ(KaSyntax(decodeWord(0xEAFFFFFD), 0x0, nullptr, nullptr), "B 0xfffffffc");

  memory text;
  text.put32(0x100C, 0x12345678);
  Inst ldr = decodeWord(0xE59F0004);
  EXPECT_EQ(KaSyntax(ldr, 0x1000, nullptr, &text), "MOVW $0x12345678, R0");
  EXPECT_EQ(KaSyntax(ldr, 0x1000, lookup, &text), "MOVW $a.b(SB), R0");
  EXPECT_EQ(KaSyntax(ldr, 0x1000, lookup, nullptr), "MOVW 0x4(R15), R0");
  EXPECT_EQ(KaSyntax(ldr, 0x1002, lookup, &text), "MOVW 0x4(R15), R0");  // reads past the end
  text.bytes.clear();
  text.bytes[0x100C] = 0xAB;
  text.bytes[0x100D] = 0xCD;
  EXPECT_EQ(KaSyntax(decodeWord(0xE5DF0004), 0x1000, lookup, &text), "MOVB $0xab, R0");
  EXPECT_EQ(KaSyntax(decodeWord(0xE1DF00B4), 0x1000, lookup, &text), "MOVH $0xcdab, R0");
  EXPECT_EQ(KaSyntax(ldr, 0x1000, lookup, &text), "MOVW 0x4(R15), R0");  // short read
  // A negative literal offset.
  text.put32(0x1004, 7);
  EXPECT_EQ(KaSyntax(decodeWord(0xE51F0004), 0x1000, nullptr, &text), "MOVW $0x7, R0");
}

// Decoding and printing keep no state: threads that work at once get what
// one thread gets.
TEST(KaSyntax, Threads) {
  std::vector<uint32_t> words(4000);
  uint32_t x = 7;
  for (uint32_t& w : words) w = x = x * 1664525u + 1013904223u;
  auto texts = [&words] {
    std::vector<std::string> out;
    for (uint32_t w : words) {
      uint8_t b[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
      auto r = Decode(b, Mode::ARM);
      out.push_back(r.err ? r.err.message() : r.value.String() + "|" +
                                                  KaSyntax(r.value, w, nullptr, nullptr));
    }
    return out;
  };
  std::vector<std::string> want = texts();
  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> threads;
  for (auto& g : got) threads.emplace_back([&g, &texts] { g = texts(); });
  for (auto& t : threads) t.join();
  for (auto& g : got) EXPECT_EQ(g, want);
}

TEST(KaSyntax, OtherOperands) {
  Inst inst;
  inst.Op = Op(ADD_EQ + 14);
  EXPECT_EQ(plan9Arg(inst, 0, nullptr, Reg(90)), "REG(90)");
  EXPECT_EQ(plan9Arg(inst, 0, nullptr, S3), "S3");
  EXPECT_EQ(plan9Arg(inst, 0, nullptr, RegList{0xFFFF}), "[R0-R15]");
  EXPECT_EQ(plan9Arg(inst, 0, nullptr, RegList{0x5555}),
            "[R0,R2,R4,R6,R8,R10,R12,R14]");
  EXPECT_EQ(plan9Arg(inst, 0, nullptr, LittleEndian), "LE");
  EXPECT_EQ(plan9Arg(inst, 0, nullptr, Imm{0xFFFFFFFF}), "$-1");
  Inst none;
  EXPECT_EQ(KaSyntax(none, 0, nullptr, nullptr), "Op(0)");
}

}  // namespace
}  // namespace armasm

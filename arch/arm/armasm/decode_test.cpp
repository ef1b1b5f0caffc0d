#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "arch/arm/armasm/inst.h"
#include "arch/arm/armasm/tables.h"

namespace armasm {

// Operands print as their text in test failures.
void PrintTo(const Arg& a, std::ostream* os) { *os << (a.empty() ? "-" : a.String()); }

namespace {

std::vector<uint8_t> le(uint32_t w) {
  return {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
}

Inst mustDecode(uint32_t w) {
  auto b = le(w);
  auto r = Decode(b, Mode::ARM);
  EXPECT_FALSE(r.err) << std::hex << w << ": " << r.err.message();
  return r.value;
}

TEST(Decode, Errors) {
  uint8_t four[4] = {0x02, 0x00, 0x81, 0xE0};
  EXPECT_EQ(Decode(four, Mode::Thumb).err, ErrMode);
  EXPECT_EQ(Decode(four, Mode(0)).err, ErrMode);
  EXPECT_EQ(Decode(std::span(four, 3), Mode::Thumb).err, ErrMode);  // mode is checked first
  EXPECT_EQ(Decode(std::span(four, 3), Mode::ARM).err, ErrTruncated);
  EXPECT_EQ(Decode({}, Mode::ARM).err, ErrTruncated);
  EXPECT_EQ(ErrMode.message(), "unsupported execution mode");
  EXPECT_EQ(ErrTruncated.message(), "truncated instruction");
  EXPECT_EQ(ErrUnknown.message(), "unknown instruction");
  // Only the first four bytes count.
  uint8_t five[5] = {0x02, 0x00, 0x81, 0xE0, 0xFF};
  auto r = Decode(five, Mode::ARM);
  ASSERT_FALSE(r.err);
  EXPECT_EQ(r.value.Len, 4);
  EXPECT_EQ(r.value.Enc, 0xE0810002u);
}

TEST(Decode, OperationValues) {
  // The layout of the name table: groups of sixteen conditions, the
  // unconditional operations one value each.
  EXPECT_EQ(ADC_EQ, 16);
  EXPECT_EQ(BKPT_EQ, 224);
  EXPECT_EQ(LDR_EQ, 512);
  EXPECT_EQ(LDRB_EQ, 528);
  EXPECT_EQ(LDRH_EQ, 640);
  EXPECT_EQ(MOV_EQ, 864);
  EXPECT_EQ(PLD_W, 1088);
  EXPECT_EQ(PLD, 1089);
  EXPECT_EQ(STR_EQ, 2480);
  EXPECT_EQ(STRB_EQ, 2496);
  EXPECT_EQ(STRH_EQ, 2608);
  EXPECT_EQ(UNDEF, 3104);
  EXPECT_EQ(YIELD_EQ + 15, 4591);
  struct {
    int op;
    const char* name;
  } names[] = {
      {16, "ADC.EQ"},  {29, "ADC.LE"},  {30, "ADC"}, {31, "ADC.ZZ"}, {32, "ADC.S.EQ"},
      {238, "BKPT"},   {VABS_EQ_F32, "VABS.EQ.F32"}, {VABS_EQ_F32 + 14, "VABS.F32"},
      {VABS_EQ_F32 + 15, "VABS.ZZ.F32"}, {VCMP_E_EQ_F32 + 1, "VCMP.E.NE.F32"},
      {VMOV_EQ_32 + 2, "VMOV.CS.32"}, {VCVTR_EQ_S32_F64, "VCVTR.EQ.S32.F64"},
      {0, "Op(0)"}, {15, "Op(15)"}, {PLD + 1, "PLI"}, {PLD + 2, "Op(1091)"}, {4592, "Op(4592)"},
  };
  for (auto& n : names) EXPECT_EQ(String(Op(n.op)), n.name) << n.op;
}

TEST(Decode, FormatTable) {
  int prio[5] = {}, uncond = 0;
  for (const instFormat& f : instFormats) {
    ASSERT_GE(f.priority, 1);
    ASSERT_LE(f.priority, 4);
    prio[f.priority]++;
    EXPECT_EQ(f.value & ~f.mask, 0u);
    uint32_t top = f.mask >> 28;
    if (top == 15) uncond++;
    else EXPECT_EQ(top, 0u);
  }
  EXPECT_EQ(uncond, 22);
  EXPECT_EQ(prio[4], 205);
  EXPECT_EQ(prio[3], 88);
  EXPECT_EQ(prio[2], 61);
  EXPECT_EQ(prio[1], 3);
}

// The documented entries stand in the table as documented.
TEST(Decode, DocumentedFormats) {
  struct {
    uint32_t mask, value;
    int priority;
    int op;
    uint64_t opBits;
    std::array<uint8_t, 4> args;
  } want[] = {
      {0x0FE00000, 0x02A00000, 2, ADC_EQ, 0x14011C04, {9, 11, 25}},
      {0x0FE00090, 0x00A00010, 4, ADC_EQ, 0x14011C04, {9, 11, 15}},
      {0x0FE00010, 0x00A00000, 2, ADC_EQ, 0x14011C04, {9, 11, 16}},
      {0x0FF0F000, 0x03700000, 4, CMN_EQ, 0x1C04, {11, 25}},
      {0x0FF00000, 0x03700000, 3, CMN_EQ, 0x1C04, {11, 25}},
      {0x0F000000, 0x0A000000, 4, B_EQ, 0x1C04, {36}},
      {0x0FF000F0, 0x01200070, 4, BKPT_EQ, 0x1C04, {33}},
      {0xFE000000, 0xFA000000, 4, BLX_EQ + 14, 0, {37}},
      {0x0F7F0000, 0x051F0000, 4, LDR_EQ, 0x1C04, {9, 40}},
      {0x0E500010, 0x06100000, 2, LDR_EQ, 0x1C04, {9, 46}},
      {0x0E500000, 0x04100000, 2, LDR_EQ, 0x1C04, {9, 49}},
      {0xFF30F000, 0xF510F000, 2, PLD_W, 0x1601, {50}},
      {0x0FFF0000, 0x08BD0000, 4, POP_EQ, 0x1C04, {58}},
      {0x0FFF0FFF, 0x049D0004, 4, POP_EQ, 0x1C04, {57}},
      {0x0FBE0E50, 0x0EBA0A40, 4, VCVT_EQ_F32_FXS16, 0x0801100107011C04, {19, 19, 27}},
      {0xFFFFFFFF, 0xF7FABCFD, 4, UNDEF, 0, {}},
  };
  for (auto& w : want) {
    int found = 0;
    for (const instFormat& f : instFormats) {
      if (f.mask != w.mask || f.value != w.value || f.priority != w.priority) continue;
      found++;
      EXPECT_EQ(f.op, w.op) << std::hex << w.value;
      EXPECT_EQ(f.opBits, w.opBits) << std::hex << w.value;
      EXPECT_EQ(f.args, w.args) << std::hex << w.value;
    }
    EXPECT_EQ(found, 1) << std::hex << w.mask << " " << w.value;
  }
  EXPECT_EQ(sizeof instFormats / sizeof instFormats[0], 357u);
}

TEST(Decode, Operands) {
  struct {
    uint32_t w;
    int op;
    Args args;
  } cases[] = {
      {0xE0810002, 62, {R0, R1, R2}},
      {0xE0910003, 78, {R0, R1, R3}},
      {0x15910008, LDR_EQ + 1, {R0, Mem{.Base = R1, .Mode = AddrOffset, .Offset = 8}}},
      // The one-register POP beats the general load.
      {0xE49DF004, POP_EQ + 14, {RegList{1 << 15}}},
      {0xE49DF008, LDR_EQ + 14, {PC, Mem{.Base = SP, .Mode = AddrPostIndex, .Offset = 8}}},
      {0xE1200070, BKPT_EQ + 14, {Imm{0}}},
      {0xF7FABCFD, UNDEF, {}},
      {0xE7C0001F, BFC_EQ + 14, {R0, Imm{0}, Imm{1}}},
      // Modified immediates: plain values, and the encoded form where the
      // value wraps or a smaller rotation would do.
      {0xE3A00001, MOV_EQ + 14, {R0, Imm{1}}},
      {0xE3A004FF, MOV_EQ + 14, {R0, Imm{0xFF000000}}},
      {0xE3A00C01, MOV_EQ + 14, {R0, Imm{0x100}}},
      {0xE3A00E01, MOV_EQ + 14, {R0, ImmAlt{1, 28}}},
      {0xE3A00104, MOV_EQ + 14, {R0, ImmAlt{4, 2}}},
      // P=0, W=1 is the unprivileged form.
      {0xE4300004, LDRT_EQ + 14, {R0, Mem{.Base = R0, .Mode = AddrPostIndex, .Offset = -4}}},
      // A single register is not PUSH.
      {0xE92D0010, STMDB_EQ + 14, {Mem{.Base = SP, .Mode = AddrLDM_WB}, RegList{1 << 4}}},
      {0xE92D4010, PUSH_EQ + 14, {RegList{0x4010}}},
      // Shifts: LSR #0 means 32, ROR #0 is RRX.
      {0xE1A00021, LSR_EQ + 14, {R0, R1, Imm{32}}},
      {0xE0810022, ADD_EQ + 14, {R0, R1, RegShift{R2, ShiftRight, 32}}},
      {0xE0810062, ADD_EQ + 14, {R0, R1, RegShift{R2, RotateRightExt, 1}}},
      {0xE1A00061, RRX_EQ + 14, {R0, R1}},
      {0xE1A00001, MOV_EQ + 14, {R0, R1}},  // LSL #0 is a move
      {0xE0810312, ADD_EQ + 14, {R0, R1, RegShiftReg{R2, ShiftLeft, R3}}},
      {0xE7910102, LDR_EQ + 14,
       {R0, Mem{.Base = R1, .Mode = AddrOffset, .Sign = 1, .Index = R2, .Count = 2}}},
      {0xE6110102, LDR_EQ + 14,
       {R0, Mem{.Base = R1, .Mode = AddrPostIndex, .Sign = -1, .Index = R2, .Count = 2}}},
      {0xE1C100D4, LDRD_EQ + 14, {R0, R1, Mem{.Base = R1, .Mode = AddrOffset, .Offset = 4}}},
      {0xE15F00B4, LDRH_EQ + 14, {R0, Mem{.Base = PC, .Mode = AddrOffset, .Offset = -4}}},
      // Branches: offsets from pc + 8, sign-extended.
      {0xEAFFFFFE, B_EQ + 14, {PCRel{-8}}},
      {0x0B000001, BL_EQ, {PCRel{4}}},
      {0xFB000000, BLX_EQ + 14, {PCRel{2}}},
      {0xE12FFF1E, BX_EQ + 14, {LR}},
      {0xE6EF1072, UXTB_EQ + 14, {R1, R2}},
      {0xE6EF1472, UXTB_EQ + 14, {R1, RegShift{R2, RotateRight, 8}}},
      {0xE7E10452, UBFX_EQ + 14, {R0, R2, Imm{8}, Imm{2}}},
      {0xE3001234, MOVW_EQ + 14, {R1, Imm{0x0234}}},
      {0xE34F1FFF, MOVT_EQ + 14, {R1, Imm{0xFFFF}}},
      {0xE0020391, MUL_EQ + 14, {R2, R1, R3}},
      {0xE0221394, MLA_EQ + 14, {R2, R4, R3, R1}},
      {0xE10F0000, MRS_EQ + 14, {R0, APSR}},
      {0xF57FF05F, DMB, {Imm{15}}},
      {0xF1010200, SETEND, {BigEndian}},
      {0xE320F000, NOP_EQ + 14, {}},
      // VFP: precision from bit 8, registers split over two fields.
      {0xEE300A01, VADD_EQ_F32 + 14, {S0, S0, S2}},
      {0xEE321B03, VADD_EQ_F32 + 14 + 16, {D1, D2, D3}},
      {0xEE100A10, VMOV_EQ + 14, {R0, S0}},
      {0xEE001A90, VMOV_EQ + 14, {S1, R1}},
      {0xEE310B10, VMOV_EQ_32 + 14, {R0, RegX{D1, 1}}},
      {0xEEF1FA10, VMRS_EQ + 14, {APSR_nzcv, FPSCR}},
      {0xEEB70AC0, VCVT_EQ_F64_F32 + 14, {D0, S0}},
      {0xEEB80BC0, VCVT_EQ_F32_U32 + 14 + 48, {D0, S0}},   // F64.S32
      {0xEEBD0BC1, VCVTR_EQ_U32_F32 + 14 + 16 * 7, {S0, D1}},  // VCVT.S32.F64
      {0xEEBA0A60, VCVT_EQ_F32_FXS16 + 14, {S0, S0, Imm{15}}},
      {0xEEB50A40, VCMP_EQ_F32 + 14, {S0, Imm{0}}},
      {0xED9F0B02, VLDR_EQ + 14, {D0, Mem{.Base = PC, .Mode = AddrOffset, .Offset = 8}}},
      {0xEEB70A00, VMOV_EQ_F32 + 14, {S0, Imm{0x70}}},
  };
  for (auto& c : cases) {
    Inst inst = mustDecode(c.w);
    EXPECT_EQ(inst.Op, c.op) << std::hex << c.w << " " << inst.String();
    EXPECT_EQ(inst.Args, c.args) << std::hex << c.w << " " << inst.String();
  }
}

// The bucket of a word lists every format that matches it, in table order.
TEST(Decode, Buckets) {
  uint32_t x = 99;
  for (int n = 0; n < 100000; n++) {
    x = x * 1664525u + 1013904223u;
    uint32_t xc = (x >> 28) == 15 ? x : x & 0x0FFFFFFF;
    const uint16_t* list = formatLists + formatBuckets[bucketOf(x)];
    int prev = -1;
    for (const uint16_t* p = list; *p != listEnd; p++) {
      ASSERT_GT(int(*p), prev);
      ASSERT_LT(int(*p), numFormats);
      prev = *p;
    }
    for (int i = 0; i < numFormats; i++) {
      const instFormat& f = instFormats[i];
      if ((xc & (f.mask | 0xF0000000)) != f.value) continue;
      bool listed = false;
      for (const uint16_t* p = list; *p != listEnd; p++) listed |= *p == i;
      ASSERT_TRUE(listed) << std::hex << x << " format " << std::dec << i;
    }
  }
}

TEST(Decode, Unknown) {
  uint32_t words[] = {
      0x01200070,  // a breakpoint must use the condition always
      0xF7FABCFC,  // the unconditional space outside every entry
      0xFFFFFFFF,
      0xE7F000F0,  // permanently undefined
      0xE6000010,  // media space without an instruction
      0xEC000000,  // coprocessor transfers are not in the set
  };
  for (uint32_t w : words) {
    auto b = le(w);
    auto r = Decode(b, Mode::ARM);
    EXPECT_EQ(r.err, ErrUnknown) << std::hex << w << " " << r.value.String();
    EXPECT_EQ(r.value.Op, 0);
  }
}

// Every word of a sample across the whole space decodes to an instruction or
// fails with "unknown instruction"; decoded ones always use four bytes.
TEST(Decode, EveryWord) {
  uint32_t x = 12345;
  for (int i = 0; i < 200000; i++) {
    x = x * 1664525u + 1013904223u;
    auto b = le(x);
    auto r = Decode(b, Mode::ARM);
    if (r.err) {
      ASSERT_EQ(r.err, ErrUnknown);
      continue;
    }
    ASSERT_EQ(r.value.Len, 4);
    ASSERT_NE(r.value.Op, 0);
    ASSERT_EQ(r.value.Enc, x);
    r.value.String();
  }
}

}  // namespace
}  // namespace armasm

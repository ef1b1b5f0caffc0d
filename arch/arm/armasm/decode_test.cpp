#include <gtest/gtest.h>

#include <cstring>
#include <string>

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
  // Conditional operations come in groups of sixteen, one per condition,
  // that start at multiples of sixteen: the printers find an operation's
  // group by clearing the low four bits. The unconditional operations take
  // one value each.
  for (int g : {ADC_EQ, BKPT_EQ, LDR_EQ, LDRB_EQ, LDRH_EQ, MOV_EQ, STR_EQ, STRB_EQ, STRH_EQ, YIELD_EQ}) {
    EXPECT_EQ(g % 16, 0) << String(Op(g));
  }
  EXPECT_EQ(PLD, PLD_W + 1);
  struct {
    int op;
    std::string name;
  } names[] = {
      {ADC_EQ, "ADC.EQ"},  {ADC_EQ + 13, "ADC.LE"},  {ADC_EQ + 14, "ADC"}, {ADC_EQ + 15, "ADC.ZZ"},
      {ADC_S_EQ, "ADC.S.EQ"}, {BKPT_EQ + 14, "BKPT"},   {VABS_EQ_F32, "VABS.EQ.F32"},
      {VABS_EQ_F32 + 14, "VABS.F32"}, {VABS_EQ_F32 + 15, "VABS.ZZ.F32"}, {VCMP_E_EQ_F32 + 1, "VCMP.E.NE.F32"},
      {VMOV_EQ_32 + 2, "VMOV.CS.32"}, {VCVTR_EQ_S32_F64, "VCVTR.EQ.S32.F64"}, {PLD + 1, "PLI"},
      // Values outside the table.
      {0, "Op(0)"}, {ADC_EQ - 1, "Op(" + std::to_string(ADC_EQ - 1) + ")"},
      {PLD + 2, "Op(" + std::to_string(PLD + 2) + ")"},
      {YIELD_EQ + 16, "Op(" + std::to_string(YIELD_EQ + 16) + ")"},
  };
  for (auto& n : names) EXPECT_EQ(String(Op(n.op)), n.name) << n.op;
  // A word's condition field picks the operation of its group.
  EXPECT_EQ(mustDecode(0x05910008).Op, LDR_EQ);
  EXPECT_EQ(mustDecode(0xD5910008).Op, LDR_EQ + 13);
}

TEST(Decode, FormatTable) {
  for (const instFormat& f : instFormats) {
    ASSERT_GE(f.priority, 1);
    ASSERT_LE(f.priority, 4);
    EXPECT_EQ(f.value & ~f.mask, 0u);
    // Either the condition field is free or the format is unconditional.
    uint32_t top = f.mask >> 28;
    if (top != 15) {
      EXPECT_EQ(top, 0u);
    }
  }
}

TEST(Decode, Operands) {
  struct {
    uint32_t w;
    int op;
    Args args;
  } cases[] = {
      {0xE0810002, ADD_EQ + 14, {R0, R1, R2}},
      {0xE0910003, ADD_S_EQ + 14, {R0, R1, R3}},
      // The forms of data processing: an immediate, a register shifted by a
      // register, a register shifted by an immediate.
      {0xE2A10005, ADC_EQ + 14, {R0, R1, Imm{5}}},
      {0xE0A10312, ADC_EQ + 14, {R0, R1, RegShiftReg{R2, ShiftLeft, R3}}},
      {0xE0A10102, ADC_EQ + 14, {R0, R1, RegShift{R2, ShiftLeft, 2}}},
      // A compare ignores its destination field, which should be zero.
      {0xE3710005, CMN_EQ + 14, {R1, Imm{5}}},
      {0xE3711005, CMN_EQ + 14, {R1, Imm{5}}},
      {0xE59F0008, LDR_EQ + 14, {R0, Mem{.Base = PC, .Mode = AddrOffset, .Offset = 8}}},
      // Bit 22 tells a preload for reading from one for writing.
      {0xF5D1F004, PLD, {Mem{.Base = R1, .Mode = AddrOffset, .Offset = 4}}},
      {0xF591F004, PLD_W, {Mem{.Base = R1, .Mode = AddrOffset, .Offset = 4}}},
      {0xE8BD4010, POP_EQ + 14, {RegList{0x4010}}},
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
      {0xEA000000, B_EQ + 14, {PCRel{0}}},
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

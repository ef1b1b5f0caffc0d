#include <gtest/gtest.h>

#include <random>
#include <string>

#include "arch/ppc64/ppc64asm/inst.h"
#include "arch/ppc64/ppc64asm/lookup.h"

namespace ppc64asm {
namespace {

using binary::ByteOrder;

errors::Result<Inst> decodeWord(uint32_t w, ByteOrder ord = ByteOrder::BigEndian) {
  uint8_t b[4];
  binary::PutUint32(b, w, ord);
  return Decode(b, ord);
}

Args args(std::initializer_list<Arg> list) {
  Args a{};
  size_t i = 0;
  for (const Arg& x : list) a[i++] = x;
  return a;
}

TEST(Decode, Operands) {
  struct Case {
    uint32_t word;
    Op op;
    Args args;
  };
  const Case cases[] = {
      // An add-immediate with register field 11:15 zero is li; otherwise addi.
      {0x38600005, LI, args({R3, Imm(5)})},
      {0x38640008, ADDI, args({R3, R4, Imm(8)})},
      {0x3c60ffff, LIS, args({R3, Imm(-1)})},
      // Branch displacements are sign-extended and scaled by 4.
      {0x48000001, BL, args({PCRel(0)})},
      {0x4bfffffc, B, args({PCRel(-4)})},
      {0x4bfffff2, BA, args({Label(0xfffffff0)})},
      {0x4182fff0, BC, args({Imm(12), Cond0EQ, PCRel(-16)})},
      // ld takes bits 16:29 as the displacement, the low two bits select the form.
      {0xe861fff8, LD, args({R3, Offset(-8), R1})},
      {0xe8610009, LDU, args({R3, Offset(8), R1})},
      {0xe8610012, LWA, args({R3, Offset(16), R1})},
      {0xe0610020, LQ, args({R3, Offset(32), R1})},
      // Operands come in assembler order: ori's destination is bits 11:15.
      {0x60830005, ORI, args({R3, R4, Imm(5)})},
      {0x60000000, ORI, args({R0, R0, Imm(0)})},
      {0x7c032000, CMPW, args({CR0, R3, R4})},
      {0x2c830010, CMPWI, args({CR1, R3, Imm(16)})},
      {0x7c0802a6, MFSPR, args({R0, SpReg(8)})},
      {0x7c6042a6, MFSPR, args({R3, SpReg(256)})},
      {0x7c0903a6, MTSPR, args({SpReg(9), R0})},
      // Split fields: six-bit shift and mask of rldicl, the extra register bit of VSX.
      {0x786307e0, RLDICL, args({R3, R3, Imm(0), Imm(63)})},
      {0x7864f822, RLDICL, args({R4, R3, Imm(63), Imm(32)})},
      {0x7c001699, LXVD2X, args({VS32, R0, R2})},
      {0xf0632496, XXLOR, args({VS3, VS35, VS36})},
      {0x1003200c, VMRGHB, args({V0, V3, V4})},
      {0xfc22182a, FADD, args({F1, F2, F3})},
      {0xfc22182b, FADD_CC, args({F1, F2, F3})},
      {0x7c642215, ADD_CC, args({R3, R4, R4})},
      {0x7c642614, ADDO, args({R3, R4, R4})},
      // Reserved bits play no part (cntlzw with bits 16:20 set).
      {0x7c83f834, CNTLZW, args({R3, R4})},
      // Neither do the bits an entry leaves out: the hint bits of bclr, the
      // low bits of lq, bit 9 of cmpwi, the last bit of mtspr.
      {0x4d82e020, BCLR, args({Imm(12), Cond0EQ, Imm(0)})},
      {0xe061002f, LQ, args({R3, Offset(32), R1})},
      {0x2cc30010, CMPWI, args({CR1, R3, Imm(16)})},
      {0x7c0903a7, MTSPR, args({SpReg(9), R0})},
      {0x88610008, LBZ, args({R3, Offset(8), R1})},
      {0x7c00039c, MTPMR, args({SpReg(0), R0})},
      // A reservation load with the hint bit set takes the general form.
      {0x7c642029, LWARX, args({R3, R4, R4, Imm(1)})},
      {0x7c642028, LWARX, args({R3, R4, R4})},
      {0x7c642069, LBARX, args({R3, R4, R4, Imm(1)})},
      {0x7c6420e9, LHARX, args({R3, R4, R4, Imm(1)})},
      {0x7c6420a9, LDARX, args({R3, R4, R4, Imm(1)})},
      {0x7c642229, LQARX, args({R3, R4, R4, Imm(1)})},
      {0x7c642068, LBARX, args({R3, R4, R4})},
      // Operations the table lists more than once decode as the first entry.
      {0x44000002, SC, args({Imm(0)})},
      {0x7c00022c, DCBT, args({R0, R0, Imm(0)})},
      {0x7c000124, MTMSR, args({R0, Imm(0)})},
      {0x7c0000a6, MFMSR, args({R0})},
      {0x7c00046c, TLBSYNC, args({})},
      {0x7c00019c, MSGSND, args({R0})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.word);
    auto r = decodeWord(c.word);
    ASSERT_FALSE(r.err) << r.err.message();
    EXPECT_EQ(r.value.Op, c.op) << String(r.value.Op);
    EXPECT_EQ(r.value.Args, c.args) << String(r.value);
    EXPECT_EQ(r.value.Len, 4);
    EXPECT_EQ(r.value.Enc, c.word);
  }
}

// The first matching entry wins where forms share encodings: vector forms
// over signal-processing ones (ev and ef), which in turn hide some
// multiply-accumulate forms; eieio over mbar; icbtls over dcread.
TEST(Decode, FirstMatchWins) {
  const std::pair<uint32_t, Op> cases[] = {
      {0x10000200, VADDUBS},    // also evaddw
      {0x10000558, EVMWUMIAA},  // also macchwo
      {0x7c0006ac, EIEIO},      // also mbar 0
      {0x7c0003cc, ICBTLS},     // also dcread
      {0x10000403, EVMHESSF},   // no vector form here
      {0x100002c0, EFSADD},
      {0x10000158, MACCHW},
      {0x10000208, VMULEUB},      // also evabs
      {0x100002c4, VSR},          // also efsabs
      {0x10000318, EVLWWSPLATX},  // also maclhwu
      {0x10000310, EVLWHEX},      // also mullhwu
  };
  for (auto [w, op] : cases) {
    auto r = decodeWord(w);
    EXPECT_EQ(r.value.Op, op) << std::hex << w << ": " << String(r.value.Op);
  }
}

TEST(Decode, Errors) {
  const uint8_t three[3] = {0x38, 0x60, 0x00};
  auto r = Decode(three, ByteOrder::BigEndian);
  EXPECT_EQ(r.err, errShort());
  EXPECT_EQ(r.err.message(), "truncated instruction");
  EXPECT_EQ(r.value.Len, 0);
  EXPECT_EQ(r.value.Op, 0);
  EXPECT_EQ(r.value.Enc, 0u);

  for (uint32_t w : {0x00000000u, 0x04000000u, 0x07ffffffu, 0x14000000u, 0x18000000u,
                     0x24000000u, 0x58000000u, 0x7c000002u /* no such extended opcode */}) {
    SCOPED_TRACE(testing::Message() << std::hex << w);
    auto u = decodeWord(w);
    EXPECT_EQ(u.err, errUnknown());
    EXPECT_EQ(u.err.message(), "unknown instruction");
    EXPECT_EQ(u.value.Op, 0);
    EXPECT_EQ(u.value.Len, 4);
    EXPECT_EQ(u.value.Enc, w);
    EXPECT_EQ(u.value.Args, Args{});
  }
}

TEST(Decode, ByteOrder) {
  const uint8_t b[4] = {0x7c, 0x08, 0x02, 0xa6};
  auto be = Decode(b, ByteOrder::BigEndian);
  auto le = Decode(b, ByteOrder::LittleEndian);
  ASSERT_FALSE(be.err);
  ASSERT_FALSE(le.err);
  EXPECT_EQ(be.value.Op, MFSPR);
  EXPECT_EQ(le.value.Op, LHZU);  // 0xa602087c
  EXPECT_EQ(le.value.Enc, 0xa602087cu);
  // Only the first word is read.
  const uint8_t longer[6] = {0x05, 0x00, 0x60, 0x38, 0xff, 0xff};
  auto li = Decode(longer, ByteOrder::LittleEndian);
  EXPECT_EQ(li.value.Op, LI);
  EXPECT_EQ(li.value.Len, 4);
}

TEST(Table, Shape) {
  // Every operation has an entry, and the first entry of each operation
  // comes in operation order.
  std::vector<int> firsts(kNumOps + 1, -1);
  for (int i = 0; i < kNumInstFormats; i++) {
    const instFormat& f = instFormats[i];
    ASSERT_GE(f.Op, 1);
    ASSERT_LE(f.Op, kNumOps);
    if (firsts[f.Op] < 0) firsts[f.Op] = i;
    EXPECT_EQ(f.Mask & 0xfc000000u, 0xfc000000u) << i;
    EXPECT_EQ(f.Value & ~f.Mask, 0u) << i;
    EXPECT_EQ(f.DontCare & f.Mask, 0u) << i;
    uint32_t prim = f.Value >> 26;
    EXPECT_TRUE(prim != 0 && prim != 1 && prim != 5 && prim != 6 && prim != 9 && prim != 22) << i;
    bool ended = false;
    for (const argField* a : f.Args) {
      if (a == nullptr) ended = true;
      else EXPECT_FALSE(ended) << "argument after the end of the list in entry " << i;
    }
  }
  for (int op = 2; op <= kNumOps; op++) EXPECT_LT(firsts[op - 1], firsts[op]) << opstr[op];
  EXPECT_EQ(String(Op(0)), "Op(0)");
  EXPECT_EQ(String(Op(kNumOps + 1)), "Op(" + std::to_string(kNumOps + 1) + ")");
}

// The index must give the linear search's answer for every word; words built
// from each entry (reserved and operand bits clear, set, and random) and
// random words cover every candidate list.
TEST(Table, IndexMatchesLinearSearch) {
  std::mt19937 rng(7);
  auto check = [](uint32_t w) {
    ASSERT_EQ(lookup(w), lookupLinear(w)) << std::hex << w;
  };
  for (const instFormat& f : instFormats) {
    check(f.Value);
    check(f.Value | ~f.Mask);
    for (int i = 0; i < 16; i++) check(f.Value | (uint32_t(rng()) & ~f.Mask));
  }
  for (int i = 0; i < 200000; i++) check(uint32_t(rng()));
}

TEST(BitFields, Parse) {
  BitField f{16, 5};
  EXPECT_EQ(f.Parse(0x0000f800), 0x1fu);
  EXPECT_EQ((BitField{0, 32}).Parse(0xdeadbeef), 0xdeadbeefu);
  EXPECT_EQ((BitField{31, 1}).Parse(1), 1u);

  BitFields sh{{{{30, 1}, {16, 5}}}, 2};
  EXPECT_EQ(sh.Parse(0x00000002), 0x20u);
  EXPECT_EQ(sh.Parse(0x0000f802), 0x3fu);
  EXPECT_EQ(sh.ParseSigned(0x0000f802), -1);
  EXPECT_EQ(sh.ParseSigned(0x0000f800), 31);
  EXPECT_EQ((BitFields{}).ParseSigned(0xffffffff), 0);
  BitFields whole{{{{0, 32}}}, 1};
  EXPECT_EQ(whole.ParseSigned(0x80000000), INT32_MIN);

  EXPECT_EQ(String(f), "[16:20]");
  EXPECT_EQ(String(BitField{31, 1}), "[31]");
  EXPECT_EQ(String(BitField{4, 0}), "[4, len=0]");
  EXPECT_EQ(String(sh), "<[30]|[16:20]>");
}

TEST(BitFieldsDeathTest, InvalidField) {
  EXPECT_DEATH((BitField{0, 0}).Parse(0), "invalid bitfiled \\[0, len=0\\]");
  EXPECT_DEATH((BitField{30, 3}).Parse(0), "invalid bitfiled \\[30:32\\]");
  EXPECT_DEATH((BitField{32, 1}).Parse(0), "invalid bitfiled");
}

TEST(ArgField, Parse) {
  argField unknown{TypeUnknown, 0, {{{{6, 5}}}, 1}};
  EXPECT_EQ(unknown.Parse(0xffffffff), Arg{});
  argField bigShift{TypeImmUnsigned, 32, {{{{16, 16}}}, 1}};
  EXPECT_EQ(bigShift.Parse(0xffff), Arg(Imm(0)));
  argField label{TypeLabel, 2, {{{{16, 14}}}, 1}};
  EXPECT_EQ(label.Parse(0x0000fffc), Arg(Label(0xfffffffc)));
}

}  // namespace
}  // namespace ppc64asm

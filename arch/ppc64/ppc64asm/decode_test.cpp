#include <gtest/gtest.h>

#include <map>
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
      // A reservation load with the hint bit set takes the general form.
      {0x7c642029, LWARX, args({R3, R4, R4, Imm(1)})},
      {0x7c642028, LWARX, args({R3, R4, R4})},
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
// over signal-processing ones, which in turn hide some multiply-accumulate
// forms; eieio over mbar; icbtls over dcread.
TEST(Decode, FirstMatchWins) {
  const std::pair<uint32_t, Op> cases[] = {
      {0x10000200, VADDUBS},    // also evaddw
      {0x10000558, EVMWUMIAA},  // also macchwo
      {0x7c0006ac, EIEIO},      // also mbar 0
      {0x7c0003cc, ICBTLS},     // also dcread
      {0x10000403, EVMHESSF},   // no vector form here
      {0x100002c0, EFSADD},
      {0x10000158, MACCHW},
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
  EXPECT_STREQ(opstr[1], "cntlzw");
  EXPECT_STREQ(opstr[kNumOps], "mtpmr");
  EXPECT_EQ(String(Op(0)), "Op(0)");
  EXPECT_EQ(String(Op(kNumOps + 1)), "Op(1325)");

  struct Entry {
    int n;
    Op op;
    uint32_t mask, value, dontCare;
    const char* operands;
  };
  const Entry entries[] = {
      {1, CNTLZW, 0xfc0007ff, 0x7c000034, 0x0000f800, "Reg<[11:15]> Reg<[6:10]>"},
      {3, B, 0xfc000003, 0x48000000, 0, "PCRel<[6:29]><<2"},
      {4, BA, 0xfc000003, 0x48000002, 0, "Label<[6:29]><<2"},
      {7, BC, 0xfc000003, 0x40000000, 0, "ImmUnsigned<[6:10]> CondRegBit<[11:15]> PCRel<[16:29]><<2"},
      {11, BCLR, 0xfc0007ff, 0x4c000020, 0x0000e000, "ImmUnsigned<[6:10]> CondRegBit<[11:15]> ImmUnsigned<[19:20]>"},
      {29, LBZ, 0xfc000000, 0x88000000, 0, "Reg<[6:10]> Offset<[16:31]> Reg<[11:15]>"},
      {48, LD, 0xfc000003, 0xe8000000, 0, "Reg<[6:10]> Offset<[16:29]><<2 Reg<[11:15]>"},
      {68, LQ, 0xfc000000, 0xe0000000, 0x0000000f, "Reg<[6:10]> Offset<[16:27]><<4 Reg<[11:15]>"},
      {82, LI, 0xfc1f0000, 0x38000000, 0, "Reg<[6:10]> ImmSigned<[16:31]>"},
      {83, ADDI, 0xfc000000, 0x38000000, 0, "Reg<[6:10]> Reg<[11:15]> ImmSigned<[16:31]>"},
      {182, CMPWI, 0xfc200000, 0x2c000000, 0x00400000, "CondRegField<[6:8]> Reg<[11:15]> ImmSigned<[16:31]>"},
      {197, ORI, 0xfc000000, 0x60000000, 0, "Reg<[11:15]> Reg<[6:10]> ImmUnsigned<[16:31]>"},
      {238, RLDICL, 0xfc00001d, 0x78000000, 0, "Reg<[11:15]> Reg<[6:10]> ImmUnsigned<[30]|[16:20]> ImmUnsigned<[26]|[21:25]>"},
      {269, MTSPR, 0xfc0007fe, 0x7c0003a6, 0x00000001, "SpReg<[16:20]|[11:15]> Reg<[6:10]>"},
      {701, LXVD2X, 0xfc0007fe, 0x7c000698, 0, "VecSReg<[31]|[6:10]> Reg<[11:15]> Reg<[16:20]>"},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.n);
    const instFormat& f = instFormats[e.n - 1];
    EXPECT_EQ(f.Op, e.op);
    EXPECT_EQ(f.Mask, e.mask);
    EXPECT_EQ(f.Value, e.value);
    EXPECT_EQ(f.DontCare, e.dontCare);
    std::string ops;
    for (const argField* a : f.Args) {
      if (a == nullptr) break;
      if (!ops.empty()) ops += ' ';
      ops += String(a->Type) + String(*a);
      if (a->Shift) ops += "<<" + std::to_string(a->Shift);
    }
    EXPECT_EQ(ops, e.operands);
  }
}

// Entries an earlier entry always wins over, and the operations with more
// than one entry.
TEST(Table, Repeats) {
  std::map<std::string, int> hidden;
  int total = 0;
  for (int i = 0; i < kNumInstFormats; i++) {
    const instFormat& f = instFormats[i];
    for (int j = 0; j < i; j++) {
      const instFormat& e = instFormats[j];
      if ((e.Mask & f.Mask) == e.Mask && (f.Value & e.Mask) == e.Value) {
        std::string name = opstr[f.Op];
        std::string group = name.compare(0, 2, "ev") == 0 || name.compare(0, 2, "ef") == 0
                                ? name.substr(0, 2)
                                : f.Op == e.Op ? "repeat" : name;
        hidden[group]++;
        total++;
        break;
      }
    }
  }
  EXPECT_EQ(total, 130);
  EXPECT_EQ(hidden["ev"], 84);
  EXPECT_EQ(hidden["ef"], 20);
  EXPECT_EQ(hidden["repeat"], 14);
  EXPECT_EQ(hidden["mbar"], 1);
  EXPECT_EQ(hidden["dcread"], 1);
  for (const char* mac : {"macchwo", "macchwo.", "macchwso", "macchwso.", "machhwo", "machhwo.",
                          "maclhwu", "maclhwu.", "mullhwu", "mullhwu."})
    EXPECT_EQ(hidden[mac], 1) << mac;

  std::map<std::string, int> entries;
  for (const instFormat& f : instFormats) entries[opstr[f.Op]]++;
  std::map<std::string, int> repeated;
  for (const auto& [name, n] : entries)
    if (n > 1) repeated[name] = n;
  const std::map<std::string, int> want = {
      {"sc", 3},     {"mtspr", 3}, {"mfspr", 3}, {"lwarx", 3},   {"dcbt", 2},
      {"dcbtst", 2}, {"lbarx", 2}, {"lharx", 2}, {"ldarx", 2},   {"lqarx", 2},
      {"mtmsr", 2},  {"mfmsr", 2}, {"tlbsync", 2}, {"msgsnd", 2}, {"msgclr", 2}};
  EXPECT_EQ(repeated, want);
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

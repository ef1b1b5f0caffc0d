#include <gtest/gtest.h>

#include "cmd/internal/kaobj/kaobj.h"

namespace kaobj {
namespace {

TEST(Text, SymIDString) {
  EXPECT_EQ((SymID{"a.b", 0}).String(), "a.b");
  EXPECT_EQ((SymID{"a.b", 3}).String(), "a.b<3>");
  EXPECT_EQ((SymID{"", 2}).String(), "<2>");
}

TEST(Text, RelocString) {
  struct {
    Reloc r;
    uint64_t insn;
    const char* want;
  } cases[] = {
      {{12, 4, {"a.f", 0}, 0, obj::R_CALL}, 10, "[2:6]R_CALL:a.f"},
      {{12, 4, {"a.f", 7}, 5, obj::R_CALL}, 10, "[2:6]R_CALL:a.f+5"},
      {{12, 4, {"a.f", 0}, -5, obj::R_PCREL}, 12, "[0:4]R_PCREL:a.f+-5"},
      {{0, 8, {}, 0, obj::R_ADDR}, 0, "[0:8]R_ADDR"},
      {{0, 8, {}, 16, obj::R_ADDR}, 4, "[-4:4]R_ADDR:16"},
      {{3, 1, {"t", 0}, 0, static_cast<obj::RelocType>(0)}, 0, "[3:4]RelocType(0):t"},
      // The instruction offset is taken at 32 bits.
      {{5, 1, {}, 0, obj::R_SIZE}, 0x100000002ull, "[3:4]R_SIZE"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.r.String(c.insn), c.want);
}

TEST(Text, SymKindTable) {
  struct {
    int value;
    const char* want;
  } cases[] = {
      {0, ""},         {1, "STEXT"},       {7, ""},         {12, ""},           {18, ""},
      {19, "STYPELINK"}, {27, ""},         {31, "SBSS"},    {43, "SHOSTOBJ"},   {44, "SymKind(44)"},
      {45, "SymKind(45)"}, {-1, "SymKind(-1)"},
  };
  for (const auto& c : cases) EXPECT_EQ(String(static_cast<SymKind>(c.value)), c.want) << c.value;
}

}  // namespace
}  // namespace kaobj

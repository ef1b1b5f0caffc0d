#include <gtest/gtest.h>

#include "cmd/internal/obj/reloctype.h"
#include "cmd/internal/obj/symkind.h"

namespace obj {
namespace {

TEST(SymKind, NamesAndFallback) {
  struct {
    int value;
    const char* want;
  } cases[] = {
      {0, "Sxxx"},         {1, "STEXT"},       {7, "SGCBITS"},      {27, "SELFGOT"},
      {31, "SBSS"},        {43, "SHOSTOBJ"},   {44, "SDWARFSECT"},  {45, "SDWARFINFO"},
      {46, "SymKind(46)"}, {-1, "SymKind(-1)"}, {32767, "SymKind(32767)"},
  };
  for (const auto& c : cases) EXPECT_EQ(String(static_cast<SymKind>(c.value)), c.want) << c.value;
}

TEST(SymKind, NumberingMatchesObjectFiles) {
  // A few fixed points spread over the table catch a dropped or doubled name.
  EXPECT_EQ(STEXT, 1);
  EXPECT_EQ(SRODATA, 8);
  EXPECT_EQ(STYPELINK, 19);
  EXPECT_EQ(SNOPTRDATA, 28);
  EXPECT_EQ(SBSS, 31);
  EXPECT_EQ(SHOSTOBJ, 43);
  EXPECT_EQ(SDWARFINFO, 45);
}

TEST(RelocType, NamesAndFallback) {
  struct {
    int value;
    const char* want;
  } cases[] = {
      {0, "RelocType(0)"},    {1, "R_ADDR"},           {8, "R_CALL"},
      {14, "R_CONST"},        {15, "R_PCREL"},         {28, "R_DWARFREF"},
      {29, "R_ARM64_TLS_LE"}, {42, "R_ADDRMIPSTLS"},   {43, "RelocType(43)"},
      {-5, "RelocType(-5)"},
  };
  for (const auto& c : cases) EXPECT_EQ(String(static_cast<RelocType>(c.value)), c.want) << c.value;
}

}  // namespace
}  // namespace obj

// disasm over Plan 9 a.out files: the code of each function under its
// symbol, as the raw decoding of the same bytes gives it.
#include <gtest/gtest.h>

#include "cmd/disasm/disasm.h"

namespace disasm {
namespace {

TEST(Plan9, ListsCodeBySymbol) {
  const std::string dir = std::string(KA_SOURCE_DIR) + "/lib/plan9obj/testdata/";
  struct Case {
    const char* file;
    const char* arch;
    const char* pc;
    const char* main;  // the bytes of main
  } cases[] = {
      {"prog-386.aout", "386", "0x1020", "5589e55dc3"},
      {"prog-amd64.aout", "amd64", "0x200028", "554889e55dc3"},
      {"prog-arm.aout", "arm", "0x1020", "002081e01eff2fe1"},
  };
  for (const auto& c : cases) {
    Output listed, raw;
    ASSERT_EQ(run({"-s", "^main$", dir + c.file}, listed), 0) << c.file << listed.err;
    ASSERT_EQ(run({"-arch", c.arch, "-pc", c.pc, "-x", c.main}, raw), 0) << raw.err;
    EXPECT_EQ(listed.out, "TEXT main(SB)\n" + raw.out) << c.file;
  }
}

}  // namespace
}  // namespace disasm

// symlist over Plan 9 a.out files: kept letters as stored, sizes, and a
// malformed file among good ones.
#include <gtest/gtest.h>

#include "cmd/symlist/run_test.h"
#include "lib/testutil/testutil.h"

namespace symlist {
namespace {

testutil::Result runPlan9(const std::string& args) { return runIn(std::string(KA_SOURCE_DIR) + "/lib/plan9obj/testdata", args); }

TEST(Plan9, Listing) {
  testutil::Result r = runPlan9("-size -type prog-arm.aout");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Letters as stored; automatics, parameters, file names and paths are
  // not listed.
  EXPECT_EQ(r.out,
            "    103c          4 D counter\n"
            "    1028          8 t helper\n"
            "    1040          4 d hidden\n"
            "    1020          8 T main\n"
            "    1038          4 d runtime.epclntab\n"
            "    103c          4 d runtime.esymtab\n"
            "    1030          8 d runtime.pclntab\n"
            "    1038          4 d runtime.symtab\n"
            "    104c          0 b scratch\n"
            "    104c          0 b scratch2\n"
            "    1044          8 B zeroed\n");
}

TEST(Plan9, BadFilesAmongGood) {
  auto dir = testutil::MakeTempDir("symlist-plan9");
  ASSERT_FALSE(dir.err);
  std::string data = testutil::Slurp(std::string(KA_SOURCE_DIR) + "/lib/plan9obj/testdata/prog-386.aout");
  std::string cut = dir.value + "/cut.aout", oldTable = dir.value + "/old.aout";
  testutil::Spit(cut, data.substr(0, data.size() - 1));
  // The first entry's type byte without its high bit.
  std::string old = data;
  old[32 + 20 + 8 + 4] &= 0x7f;
  testutil::Spit(oldTable, old);
  testutil::Result r = runPlan9(testutil::ShellQuote(cut) + " " + testutil::ShellQuote(oldTable) +
                                " nokept.aout prog-386.aout");
  testutil::RemoveAll(dir.value);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "open " + cut + ": unrecognized object file\n"
            "reading " + oldTable + ": bad Plan 9 file: symbol type byte 0x66 without the high bit at offset 0x3c\n"
            "reading " + oldTable + ": no symbols\n"
            "reading nokept.aout: no symbols\n");
  EXPECT_NE(r.out.find("prog-386.aout:\t    1020 T main\n"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace symlist

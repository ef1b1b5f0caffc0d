// symlist over Mach-O files: the listing of a file with every kind code,
// and a malformed file among good ones.
#include <gtest/gtest.h>

#include "cmd/symlist/run_test.h"
#include "lib/testutil/testutil.h"

namespace symlist {
namespace {

testutil::Result runMacho(const std::string& args) { return runIn(std::string(KA_SOURCE_DIR) + "/lib/macho/testdata", args); }

TEST(Macho, Listing) {
  testutil::Result r = runMacho("-size edge.macho");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "                  0 U _abs\n"  // U: no address, whatever the value
            "    3004       4092 ? _beyond\n"
            "    2008         16 B _bss\n"
            "    1010       4080 R _const\n"
            "    2000          8 D _data\n"
            "    1000          8 T _dup\n"
            "    1008          8 T _local_text\n"
            "    1000          8 T _main\n"
            "    2018         16 B _noptrbss\n"
            "    3000          4 ? _other\n"
            "    2028       4056 D _pcln\n"
            "               4096 U _undef\n");

  r = runMacho("-sort=size -type be32.macho");
  EXPECT_EQ(r.status, 0) << r.err;
  // _f and _u share a size; either may come first.
  EXPECT_TRUE(r.out == "       0 T _f\n         U _u\n       8 D _d\n       c B _b\n" ||
              r.out == "         U _u\n       0 T _f\n       8 D _d\n       c B _b\n")
      << r.out;
}

TEST(Macho, BadFilesAmongGood) {
  auto dir = testutil::MakeTempDir("symlist-macho");
  ASSERT_FALSE(dir.err);
  std::string data = testutil::Slurp(std::string(KA_SOURCE_DIR) + "/lib/macho/testdata/be32.macho");
  std::string cut = dir.value + "/cut.macho";
  testutil::Spit(cut, data.substr(0, data.size() - 1));
  testutil::Result r = runMacho("-n " + testutil::ShellQuote(cut) + " nosyms.macho stabs.macho be32.macho");
  testutil::RemoveAll(dir.value);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "open " + cut + ": unrecognized object file\n"
            "reading nosyms.macho: missing symbol table\n"
            "reading nosyms.macho: no symbols\n"
            "reading stabs.macho: no symbols\n");
  EXPECT_TRUE(r.out.find("be32.macho:\t       8 D _d\nbe32.macho:\t       c B _b\n") != std::string::npos) << r.out;
}

}  // namespace
}  // namespace symlist

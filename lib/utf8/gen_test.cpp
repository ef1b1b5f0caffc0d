// The committed tables are what gen_tables.py writes from the Unicode
// database of the machine's python3, when that is the version they record.
#include <gtest/gtest.h>

#include <string>

#include "lib/testutil/peer.h"
#include "lib/testutil/testutil.h"

namespace {

TEST(Generator, CommittedTablesAreRegenerated) {
  KA_REQUIRE_PEERS("python3");
  std::string committed = testutil::Slurp(std::string(KA_TEST_DIR) + "/tables.cpp");
  testutil::Result v = testutil::RunShell("python3 -c 'import unicodedata; print(unicodedata.unidata_version)'");
  ASSERT_EQ(v.status, 0) << v.err;
  std::string version = v.out.substr(0, v.out.find('\n'));
  if (committed.find("from Unicode " + version + ";") == std::string::npos)
    GTEST_SKIP() << "python3 carries Unicode " << version << ", not the version of the committed tables";
  testutil::Result r = testutil::RunShell("python3 gen_tables.py", {.dir = KA_TEST_DIR});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out == committed) << "tables.cpp differs from what gen_tables.py writes";
}

}  // namespace

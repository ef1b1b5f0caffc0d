// The committed tables are what gen/gen.py makes of the readable lists.
#include <gtest/gtest.h>

#include "lib/testutil/gen.h"
#include "lib/testutil/peer.h"

namespace {

TEST(Generator, CommittedTablesAreRegenerated) {
  KA_REQUIRE_PEERS("python3");
  EXPECT_EQ(testutil::RegeneratedDifferences(KA_TEST_DIR), "");
}

}  // namespace

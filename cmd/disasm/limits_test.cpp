// Running out of memory on the input is a failure like any other: a
// message and status 1, not an abort.
#include <gtest/gtest.h>

#include <string>

#include "lib/testutil/testutil.h"
#include "lib/testutil/wine.h"

namespace {

TEST(Limits, OutOfMemoryIsAFailure) {
  if (testutil::Sanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  auto d = testutil::MakeTempDir("disasm-limits");
  ASSERT_FALSE(d.err) << d.err.message();
  // 1.5 GB of code, in a program allowed 600 MB.
  testutil::WriteSparseElf(d.value + "/big.elf", ".text", uint64_t(3) << 29);
  testutil::Result r = testutil::RunShell(testutil::Command(KA_BIN_DIR "/disasm", {"big.elf"}),
                                          {.dir = d.value, .prefix = "export MALLOC_ARENA_MAX=2; ulimit -v 600000;"});
  testutil::RemoveAll(d.value);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "disasm: out of memory\n");
}

}  // namespace

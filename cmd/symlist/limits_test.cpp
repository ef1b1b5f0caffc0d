// Running out of memory on one file is that file's failure: it is
// reported, the status becomes 1 and the next file is listed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/testutil/testutil.h"
#include "lib/testutil/wine.h"

namespace {

TEST(Limits, OutOfMemoryIsPerFile) {
  if (testutil::Sanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  auto d = testutil::MakeTempDir("symlist-limits");
  ASSERT_FALSE(d.err) << d.err.message();
  std::string dir = d.value;
  // A symbol table of 1.5 GB, in a program allowed 600 MB.
  testutil::WriteSparseElf(dir + "/big.elf", ".symtab", uint64_t(3) << 29);
  std::filesystem::copy_file(std::string(KA_SOURCE_DIR) + "/cmd/internal/objfile/testdata/edge.elf", dir + "/edge.elf");
  testutil::Result alone = testutil::RunShell(testutil::Command(KA_BIN_DIR "/symlist", {"edge.elf"}), {.dir = dir});
  testutil::Result r = testutil::RunShell(testutil::Command(KA_BIN_DIR "/symlist", {"big.elf", "edge.elf"}),
                                          {.dir = dir, .prefix = "export MALLOC_ARENA_MAX=2; ulimit -v 600000;"});
  testutil::RemoveAll(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "reading big.elf: out of memory\n");
  ASSERT_EQ(alone.status, 0);
  std::string prefixed;
  for (size_t i = 0; i < alone.out.size();) {
    size_t nl = alone.out.find('\n', i);
    prefixed += "edge.elf:\t" + alone.out.substr(i, nl + 1 - i);
    i = nl + 1;
  }
  EXPECT_EQ(r.out, prefixed);
}

}  // namespace

// Runs this folder's tests as built for Windows (build-windows/test) under
// wine, so the Windows side is tested as it runs there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/testutil/testutil.h"
#include "lib/testutil/wine.h"

namespace {

TEST(Windows, UnitTestsPassUnderWine) {
  testutil::Wine w = testutil::FindWine(KA_SOURCE_DIR);
  KA_NEED_WINE(w);
  std::string exe = std::filesystem::path(w.bin).parent_path().string() + "/test/os_test.exe";
  ASSERT_TRUE(std::filesystem::exists(exe)) << exe << " not built (make windows)";
  testutil::Result r = testutil::RunShell(
      testutil::Command("wine", {exe}), {.env = {{"WINEPREFIX", w.prefix}, {"WINEDEBUG", "-all"}}, .merged = true});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("[  PASSED  ]"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("[  FAILED  ]"), std::string::npos) << r.out;
}

}  // namespace

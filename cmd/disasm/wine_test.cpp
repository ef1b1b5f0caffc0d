// The Windows build of disasm under wine against the native one: the
// sample's listings, files with names outside ASCII, a wildcard naming the
// one file, and a file deeper than Windows' old path limit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/testutil/testutil.h"
#include "lib/testutil/wine.h"

namespace {

namespace fs = std::filesystem;

using result = testutil::Result;

TEST(Windows, SameAsNative) {
  testutil::Wine w = testutil::FindWine(KA_SOURCE_DIR);
  KA_NEED_WINE(w);
  auto made = testutil::MakeTempDir("disasm-wine");
  ASSERT_FALSE(made.err) << made.err.message();
  std::string dir = made.value;
  std::string deep = "deep";
  for (int i = 0; i < 8; i++) deep += "/a-directory-name-of-forty-characters-" + std::to_string(i);
  fs::create_directories(dir + "/" + deep);
  std::string sample = std::string(KA_SOURCE_DIR) + "/samples/disasm/sample.elf";
  for (const std::string& to : {std::string("sample.elf"), std::string("\xc3\xa9" "chantillon.elf"), deep + "/s.elf"}) {
    fs::copy_file(sample, dir + "/" + to);
  }
  testutil::Spit(dir + "/caf\xc3\xa9.bin", std::string("\x48\x8b\x45\xf8\x0f\x05\xc3", 7));

  struct Case {
    std::vector<std::string> wine, native;
  } cases[] = {
      {{"-arch", "arm", "-pc", "0x8000", "-x", "020081e0 04f09de4 000000eb 1eff2fe1"},
       {"-arch", "arm", "-pc", "0x8000", "-x", "020081e0 04f09de4 000000eb 1eff2fe1"}},
      {{"-arch", "amd64", "-x", "488b45f8 0f05 c3"}, {"-arch", "amd64", "-x", "488b45f8 0f05 c3"}},
      {{"-s", "scale|twice", "sample.elf"}, {"-s", "scale|twice", "sample.elf"}},
      {{"-s", "scale", "\xc3\xa9" "chantillon.elf"}, {"-s", "scale", "\xc3\xa9" "chantillon.elf"}},
      {{"-s", "twice", "samp*.elf"}, {"-s", "twice", "sample.elf"}},
      {{"-arch", "amd64", "-raw", "caf\xc3\xa9.bin"}, {"-arch", "amd64", "-raw", "caf\xc3\xa9.bin"}},
      {{"-s", "scale", deep + "/s.elf"}, {"-s", "scale", deep + "/s.elf"}},
      {{"-arch", "amd64", "-raw", "missing.bin"}, {"-arch", "amd64", "-raw", "missing.bin"}},
  };
  for (const Case& c : cases) {
    std::string label = testutil::Command("disasm", c.wine);
    result want = testutil::RunShell(testutil::Command(KA_BIN_DIR "/disasm", c.native), {.dir = dir});
    result got = w.Run("disasm", c.wine, {.dir = dir});
    EXPECT_EQ(got.status, want.status) << label;
    EXPECT_EQ(got.out, want.out) << label;
    EXPECT_EQ(got.err, want.err) << label;
    if (want.status == 0) {
      EXPECT_NE(want.out, "") << label;
    }
  }
  testutil::RemoveAll(dir);
}

}  // namespace

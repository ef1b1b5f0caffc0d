// The Windows build of fix under wine against the native one: the same
// messages and rewritten files for the samples, for names outside ASCII,
// for the wildcards it expands itself and for trees deeper than Windows'
// old path limit; a diff program planted in the current folder never runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "lib/testutil/testutil.h"
#include "lib/testutil/wine_test.h"

namespace {

namespace fs = std::filesystem;

using result = testutil::Result;

const std::string kSamples = std::string(KA_SOURCE_DIR) + "/samples/fix";

std::string crlf(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

class Windows : public testutil::WineTest {
 protected:
  Windows() : WineTest("fix") {}
  void SetUp() override {
    WineTest::SetUp();
    server_ = testutil::Slurp(kSamples + "/server.ka");
    values_ = testutil::Slurp(kSamples + "/values.ka");
  }

  std::string server_, values_;
};

TEST_F(Windows, SameAsNative) {
  std::string deep = "deep";
  for (int i = 0; i < 8; i++) deep += "/a-directory-name-of-forty-characters-" + std::to_string(i);
  ASSERT_GT((win_ + "/" + deep).size(), 300u);

  struct Case {
    std::vector<std::string> wine, native;
    std::vector<std::string> files;  // written for the case, compared after it
  } cases[] = {
      {{"server.ka", "values.ka"}, {"server.ka", "values.ka"}, {"server.ka", "values.ka"}},
      {{"serveur-caf\xc3\xa9.ka"}, {"serveur-caf\xc3\xa9.ka"}, {"serveur-caf\xc3\xa9.ka"}},
      {{"*.ka"}, {"a.ka", "b.ka"}, {"a.ka", "b.ka"}},
      {{"?.KA", "*.none"}, {"a.ka", "b.ka", "*.none"}, {"a.ka", "b.ka"}},
      {{"deep"}, {"deep"}, {deep + "/\xe5\x80\xa4.ka", deep + "/.hidden.ka"}},
      {{"crlf.ka"}, {"crlf.ka"}, {"crlf.ka"}},
  };
  for (const Case& c : cases) {
    std::string label = testutil::Command("fix", c.wine);
    for (const std::string& f : c.files) {
      put(f, f == "crlf.ka" ? crlf(server_) : f == "values.ka" || f == "b.ka" ? values_ : server_);
    }
    result want = native(c.native);
    result got = wine(c.wine);
    EXPECT_EQ(got.status, want.status) << label;
    EXPECT_EQ(got.out, want.out) << label;
    EXPECT_EQ(testutil::Slashes(got.err), want.err) << label;
    for (const std::string& f : c.files) {
      EXPECT_EQ(testutil::Slurp(win_ + "/" + f), testutil::Slurp(nat_ + "/" + f)) << label << ": " << f;
    }
  }
  // CRLF line ends come back as LF, the standard layout's.
  EXPECT_EQ(testutil::Slurp(win_ + "/crlf.ka").find('\r'), std::string::npos);
}

// Windows would run a diff.exe of the current folder before looking at
// PATH; fix looks only in the directories of PATH.
TEST_F(Windows, PlantedDiffNeverRuns) {
  put("server.ka", server_);
  fs::copy_file(w_.bin + "/symlist.exe", win_ + "/diff.exe");
  result r = wine({"-diff", "server.ka"});
  result want = native({"server.ka"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, want.err + "computing diff: exec diff: executable file not found in the search path\n");
  EXPECT_EQ(testutil::Slurp(win_ + "/server.ka"), server_);

  // The same program in a directory of PATH is the one run (and, being no
  // diff program, complains of -u).
  fs::create_directory(win_ + "/bin");
  fs::rename(win_ + "/diff.exe", win_ + "/bin/diff.exe");
  r = wine({"-diff", "server.ka"}, {.env = {{"WINEPATH", "Z:" + win_ + "/bin"}}});
  EXPECT_NE(r.out.find("flag provided but not defined: -u"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(testutil::Slurp(win_ + "/server.ka"), server_);
}

// A file larger than a 32-bit program can hold is an error for that file;
// the next one is still fixed.
TEST_F(Windows, InputTooLargeIsPerFile) {
  put("server.ka", server_);
  testutil::Spit(win_ + "/huge.ka", "");
  fs::resize_file(win_ + "/huge.ka", uint64_t(3) << 30);
  result want = native({"server.ka"});
  result r = wine({"huge.ka", "server.ka"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "read huge.ka: file too large for this program\n" + want.err);
  EXPECT_EQ(testutil::Slurp(win_ + "/server.ka"), testutil::Slurp(nat_ + "/server.ka"));
}

}  // namespace

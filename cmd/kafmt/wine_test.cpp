// The Windows build of kafmt under wine against the native one: the same
// layout and messages for the sample, for names outside ASCII, for the
// wildcards it expands itself and for trees deeper than Windows' old path
// limit; a diff program planted in the current folder never runs; files
// that cannot be written keep their contents and say why.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "lib/testutil/testutil.h"
#include "lib/testutil/wine_test.h"

namespace {

namespace fs = std::filesystem;

using result = testutil::Result;

const std::string kMessy = testutil::Slurp(std::string(KA_SOURCE_DIR) + "/samples/kafmt/messy.ka");

class Windows : public testutil::WineTest {
 protected:
  Windows() : WineTest("kafmt") {}
};

TEST_F(Windows, SameAsNative) {
  std::string deep = "deep";
  for (int i = 0; i < 8; i++) deep += "/a-directory-name-of-forty-characters-" + std::to_string(i);
  put("messy.ka", kMessy);
  put("caf\xc3\xa9.ka", kMessy);
  put("\xe6\x97\xa5\xe6\x9c\xac.ka", "package p\n");
  put("crlf.ka", "package p\r\n\r\nfunc f() {\r\n\treturn\r\n}\r\n");
  put(deep + "/\xc3\xa9t\xc3\xa9.ka", kMessy);
  put(deep + "/ok.ka", "package p\n");
  ASSERT_GT((win_ + "/" + deep).size(), 300u);

  struct Case {
    std::vector<std::string> wine, native;
  } cases[] = {
      {{"messy.ka"}, {"messy.ka"}},
      {{"caf\xc3\xa9.ka"}, {"caf\xc3\xa9.ka"}},
      {{"-l", "*.ka"}, {"-l", "caf\xc3\xa9.ka", "crlf.ka", "messy.ka", "\xe6\x97\xa5\xe6\x9c\xac.ka"}},
      {{"-l", "\xe6\x97\xa5?.ka", "M*", "*.none"}, {"-l", "\xe6\x97\xa5\xe6\x9c\xac.ka", "messy.ka", "*.none"}},
      {{"-l", "deep"}, {"-l", "deep"}},
      {{"-l", "."}, {"-l", "."}},
      {{deep + "/\xc3\xa9t\xc3\xa9.ka"}, {deep + "/\xc3\xa9t\xc3\xa9.ka"}},
      {{"crlf.ka"}, {"crlf.ka"}},
      {{"-l", "-w", "."}, {"-l", "-w", "."}},
  };
  for (const Case& c : cases) {
    std::string label = testutil::Command("kafmt", c.wine);
    result want = native(c.native);
    result got = wine(c.wine);
    EXPECT_EQ(got.status, want.status) << label;
    EXPECT_EQ(testutil::Slashes(got.out), want.out) << label;
    EXPECT_EQ(testutil::Slashes(got.err), want.err) << label;
  }
  // The rewritten files are the same, CRLF line ends now LF.
  for (const char* f : {"messy.ka", "caf\xc3\xa9.ka", "crlf.ka"}) {
    EXPECT_EQ(testutil::Slurp(win_ + "/" + f), testutil::Slurp(nat_ + "/" + f)) << f;
  }
  EXPECT_EQ(testutil::Slurp(win_ + "/crlf.ka"), "package p\n\nfunc f() {\n\treturn\n}\n");
  EXPECT_EQ(testutil::Slurp(win_ + "/" + deep + "/\xc3\xa9t\xc3\xa9.ka"),
            testutil::Slurp(nat_ + "/" + deep + "/\xc3\xa9t\xc3\xa9.ka"));
}

// Windows would run a diff.exe of the current folder before looking at
// PATH; kafmt looks only in the directories of PATH.
TEST_F(Windows, PlantedDiffNeverRuns) {
  put("messy.ka", kMessy);
  fs::copy_file(w_.bin + "/symlist.exe", win_ + "/diff.exe");
  result r = wine({"-d", "messy.ka"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "computing diff: exec diff: executable file not found in the search path\n");
  EXPECT_EQ(testutil::Slurp(win_ + "/messy.ka"), kMessy);

  // The same program in a directory of PATH is the one run (and, being no
  // diff program, complains of -u).
  fs::create_directory(win_ + "/bin");
  fs::rename(win_ + "/diff.exe", win_ + "/bin/diff.exe");
  r = wine({"-d", "messy.ka"}, {.env = {{"WINEPATH", "Z:" + win_ + "/bin"}}});
  EXPECT_NE(r.out.find("flag provided but not defined: -u"), std::string::npos) << r.out << r.err;
}

// A read-only file and a full disk: the file keeps its contents and the
// message gives the cause.
TEST_F(Windows, FailedWritesKeepTheFile) {
  put("ro.ka", kMessy);
  ASSERT_EQ(::chmod((win_ + "/ro.ka").c_str(), 0444), 0);
  result r = wine({"-w", "ro.ka"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "open ro.ka: permission denied\n");
  EXPECT_EQ(testutil::Slurp(win_ + "/ro.ka"), kMessy);

  // A file system of 64 kB, full but for the file being rewritten, whose
  // standard layout is longer.
  std::string small = win_ + "/small";
  fs::create_directory(small);
  if (std::system(("mount -t tmpfs -o size=64k tmpfs '" + small + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "no tmpfs can be mounted here for a full disk";
  }
  std::string big = "package big\n\n";
  for (int i = 0; i < 1000; i++) big += "func f" + std::to_string(i) + "(){x:=1;y:=x;_=y}\n";
  testutil::Spit(small + "/big.ka", big);
  std::system(("head -c 65536 /dev/zero >'" + small + "/filler' 2>/dev/null").c_str());
  r = wine({"-w", "small/big.ka"});
  std::string kept = testutil::Slurp(small + "/big.ka");
  std::system(("umount '" + small + "'").c_str());
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "write small/big.ka: no space left on device\n");
  EXPECT_EQ(kept, big);
}

}  // namespace

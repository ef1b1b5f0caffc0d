// The formatter through the built program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <string>
#include <vector>

#include "lib/os/exec.h"
#include "lib/os/os.h"
#include "lib/testutil/command_test.h"

namespace {

using result = testutil::Result;

const char* const messy = "package p\n\nvar  x=1\n";
const char* const tidy = "package p\n\nvar x = 1\n";

class Kafmt : public testutil::CommandTest {
 protected:
  Kafmt() : CommandTest(std::string(KA_BIN_DIR) + "/kafmt", "kafmt-test") {}
};

TEST_F(Kafmt, StandardInputAndFiles) {
  result r = run({}, messy);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, tidy);
  EXPECT_EQ(r.err, "");

  put("a.ka", messy);
  put("b.txt", tidy);
  r = run({"a.ka", "b.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(tidy) + tidy);
  EXPECT_EQ(get("a.ka"), messy);
}

TEST_F(Kafmt, ListAndWrite) {
  ASSERT_EQ(::mkdir(path("d").c_str(), 0755), 0);
  put("d/a.ka", messy);
  put("d/b.ka", tidy);
  put("d/.c.ka", messy);
  put("d/c.txt", messy);
  struct utimbuf old = {1000000000, 1000000000};
  ASSERT_EQ(::utime(path("d/b.ka").c_str(), &old), 0);

  result r = run({"-l", "d"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "d/a.ka\n");
  EXPECT_EQ(get("d/a.ka"), messy);

  r = run({"-l", "-w", "d"});
  EXPECT_EQ(r.out, "d/a.ka\n");
  EXPECT_EQ(get("d/a.ka"), tidy);
  EXPECT_EQ(get("d/.c.ka"), messy);
  EXPECT_EQ(get("d/c.txt"), messy);
  struct stat st;
  ASSERT_EQ(::stat(path("d/b.ka").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);

  r = run({"-w"}, messy);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "cannot use -w with standard input\n");
}

TEST_F(Kafmt, Diff) {
  if (os::LookPath("diff").err) GTEST_SKIP() << "no diff program on the search path";
  put("a.ka", messy);
  result r = run({"-d", "a.ka"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("diff a.ka kafmt/a.ka\n--- ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n-var  x=1\n+var x = 1\n"), std::string::npos) << r.out;
  EXPECT_EQ(get("a.ka"), messy);
  EXPECT_TRUE(os::ReadDirNames(path(".tmp")).value.empty());

  r = run({"-d", "a.ka"}, "", "PATH=/nonexistent");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "computing diff: exec diff: executable file not found in the search path\n");
}

TEST_F(Kafmt, ErrorsAreReportedPerFile) {
  put("bad.ka", "package p\n\nvar = 1\n");
  put("good.ka", messy);
  result r = run({"-w", "bad.ka", "missing.ka", "good.ka"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("bad.ka:3:5: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("\nstat missing.ka: no such file or directory\n"), std::string::npos) << r.err;
  EXPECT_EQ(get("bad.ka"), "package p\n\nvar = 1\n");
  EXPECT_EQ(get("good.ka"), tidy);
}

TEST_F(Kafmt, FailedWriteKeepsTheOldContents) {
  // Formatting the padded file makes it grow past the file-size limit.
  std::string src = "// " + std::string(990, 'x') + "\npackage p\n\nvar (a=1;b=2;c=3)\n";
  ASSERT_LE(src.size(), 1024u);
  put("a.ka", src);
  result r = run({"-w", "a.ka"}, "", "trap '' XFSZ; ulimit -f 1;");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "write a.ka: file too large\n");
  EXPECT_EQ(get("a.ka"), src);
}

}  // namespace

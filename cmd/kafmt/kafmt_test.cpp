// The formatter through the built program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <sstream>
#include <string>
#include <vector>

#include "cmd/kafmt/kafmt.h"
#include "lib/ka/format/format.h"
#include "lib/os/exec.h"
#include "lib/os/os.h"
#include "lib/testutil/command_test.h"
#include "lib/testutil/peer.h"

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
  KA_REQUIRE_PEERS("diff");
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

namespace {

// A printer that breaks every file it prints, to show what the command
// does when the printer is wrong.
errors::Error brokenFormat(const std::string& src, std::string& out, const std::string& filename) {
  if (errors::Error err = format::Source(src, out, filename); err) return err;
  out += "}\n";
  return errors::Error();
}

TEST_F(Kafmt, PrintedTextThatDoesNotParseIsNeverWritten) {
  put("a.ka", messy);
  put("b.ka", tidy);
  for (const char* flag : {"-w", "-l", "-d"}) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    int status = kafmt::run({flag, "-j", "2", path("a.ka"), path("b.ka")}, brokenFormat);
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << flag;
    EXPECT_EQ(out, "") << flag;
    std::string why = ": internal error: printed text does not parse (printed line 4:1: ";
    EXPECT_EQ(err.rfind(path("a.ka") + why, 0), 0u) << err;
    EXPECT_NE(err.find("\n" + path("b.ka") + why), std::string::npos) << err;
    EXPECT_EQ(get("a.ka"), messy);
    EXPECT_EQ(get("b.ka"), tidy);
  }
}

std::string treeFile(int i) {
  switch (i % 3) {
    case 0:
      return messy;
    case 1:
      return tidy;
    default:
      return "package p\n\nvar = " + std::to_string(i) + "\n";
  }
}

// withoutDiffHeaders drops the lines of diff output that name the
// temporary files and their times.
std::string withoutDiffHeaders(const std::string& text) {
  std::istringstream lines(text);
  std::string out, line;
  while (std::getline(lines, line)) {
    if (!line.starts_with("--- ") && !line.starts_with("+++ ")) out += line + "\n";
  }
  return out;
}

// Many files over many workers: listings, output, messages and status as
// one worker gives them, in walk order.
TEST_F(Kafmt, ManyWorkersAsOne) {
  ASSERT_EQ(::mkdir(path("d").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("d/sub").c_str(), 0755), 0);
  for (int i = 0; i < 90; i++) put((i % 4 == 0 ? "d/sub/f" : "d/f") + std::to_string(i) + ".ka", treeFile(i));
  std::vector<std::vector<std::string>> runs = {{"-l"}, {}};
  if (!os::LookPath("diff").err) runs.push_back({"-d"});
  for (std::vector<std::string> flags : runs) {
    flags.insert(flags.end(), {"-j", "1", "d", "missing", "d/f3.ka"});
    result one = run(flags);
    one.out = withoutDiffHeaders(one.out);
    EXPECT_EQ(one.status, 2);
    EXPECT_NE(one.out, "");
    EXPECT_NE(one.err.find("\nstat missing: no such file or directory\n"), std::string::npos) << one.err;
    for (const char* j : {"4", "15"}) {
      flags[flags.size() - 4] = j;
      result many = run(flags);
      many.out = withoutDiffHeaders(many.out);
      EXPECT_EQ(many.status, one.status) << j;
      EXPECT_EQ(many.out, one.out) << j;
      EXPECT_EQ(many.err, one.err) << j;
    }
  }
  result r = run({"-j", "0", "d"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("invalid value \"0\" for flag -j: at least one is needed\nusage: kafmt ", 0), 0u) << r.err;
}

// A listing line that cannot be written stops the work on its file before
// the rewrite, as it would with one worker.
TEST_F(Kafmt, FailedListingStopsTheRewrite) {
  put("a.ka", messy);
  result r = run({"-l", "-w", "a.ka"}, "", "exec >/dev/full;");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "write standard output: no space left on device\n");
  EXPECT_EQ(get("a.ka"), messy);
  r = run({"-w", "a.ka"}, "", "exec >/dev/full;");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(get("a.ka"), tidy);
}

// A file too large for the memory the program may use is reported, and
// the next file is still formatted.
TEST_F(Kafmt, OutOfMemoryIsPerFile) {
  if (testutil::Sanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  put("big.ka", "");
  ASSERT_EQ(::truncate(path("big.ka").c_str(), 1 << 30), 0);
  put("a.ka", messy);
  for (const char* j : {"1", "3"}) {
    result r = run({"-l", "-j", j, "big.ka", "a.ka"}, "", "export MALLOC_ARENA_MAX=2; ulimit -v 600000;");
    EXPECT_EQ(r.status, 2) << j;
    EXPECT_EQ(r.err, "big.ka: out of memory\n") << j;
    EXPECT_EQ(r.out, "a.ka\n") << j;
  }
}

}  // namespace

// The command through the built program: files, directories, standard
// input, messages, diffs and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <sstream>
#include <string>
#include <vector>

#include "cmd/fix/fix.h"
#include "lib/os/exec.h"
#include "lib/testutil/command_test.h"
#include "lib/testutil/peer.h"

namespace {

using result = testutil::Result;

class FixCommand : public testutil::CommandTest {
 protected:
  FixCommand() : CommandTest(std::string(KA_BIN_DIR) + "/fix", "fix-test") {}

  void mkdir(const std::string& name) { ASSERT_EQ(::mkdir(path(name).c_str(), 0755), 0); }
};

const char* const usage =
    "usage: ka tool fix [-diff] [-r fixname,...] [-force fixname,...] [path ...]\n"
    "  -diff\n"
    "    \tdisplay diffs instead of rewriting files\n"
    "  -force string\n"
    "    \tforce these fixes to run even if the code looks updated\n"
    "  -r string\n"
    "    \trestrict the rewrites to this comma-separated list\n"
    "\n"
    "Available rewrites are:\n"
    "\n"
    "context (disabled)\n"
    "\tChange imports of ka.dev/x/net/context to context\n"
    "\n"
    "katypes\n"
    "\tChange imports of ka.dev/x/tools/ka/{exact,types} to ka/{constant,types}\n"
    "\n"
    "netipv6zone\n"
    "\tAdapt element key to IPAddr, UDPAddr or TCPAddr composite literals.\n"
    "\t\n"
    "\thttps://review.ka.dev/c/1186\n"
    "\n"
    "printerconfig\n"
    "\tAdd element keys to Config composite literals.\n";

const char* const netOld = "package p\n\nimport \"net\"\n\nvar a = net.TCPAddr{ip, port}\n";
const char* const netNew = "package p\n\nimport \"net\"\n\nvar a = net.TCPAddr{IP: ip, Port: port}\n";
const char* const clean = "package p\n\nvar a = 1\n";

// A file that every fix changes, context included when forced.
const char* const allOld =
    "package p\n\nimport (\n\t\"ka.dev/x/net/context\"\n\t\"ka/printer\"\n\t\"net\"\n)\n\n"
    "var a = net.TCPAddr{ip, port}\n\nvar c = printer.Config{m, 8}\n\nvar _ context.Context\n";

TEST_F(FixCommand, Usage) {
  for (const char* arg : {"-h", "-help", "--help"}) {
    result r = run({arg});
    EXPECT_EQ(r.status, 2) << arg;
    EXPECT_EQ(r.err, usage) << arg;
    EXPECT_EQ(r.out, "");
  }
  result r = run({"-nosuch"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, std::string("flag provided but not defined: -nosuch\n") + usage);
  r = run({"-r"});
  EXPECT_EQ(r.err, std::string("flag needs an argument: -r\n") + usage);
}

TEST_F(FixCommand, StandardInput) {
  result r = run({}, netOld);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, netNew);
  EXPECT_EQ(r.err, "standard input: fixed netipv6zone\n");

  // Nothing to fix: nothing at all on standard output.
  r = run({}, clean);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");

  r = run({}, "package p\n\nvar = 1\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("standard input:3:5: ", 0), 0u) << r.err;
}

TEST_F(FixCommand, RewritesOnlyChangedFiles) {
  put("a.ka", netOld);
  put("b.ka", clean);
  struct utimbuf old = {1000000000, 1000000000};
  ASSERT_EQ(::utime(path("b.ka").c_str(), &old), 0);

  result r = run({"a.ka", "b.ka"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "a.ka: fixed netipv6zone\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(get("a.ka"), netNew);
  EXPECT_EQ(get("b.ka"), clean);
  struct stat st;
  ASSERT_EQ(::stat(path("b.ka").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
  EXPECT_TRUE(tmpEmpty());
}

TEST_F(FixCommand, SelectionAndMessageOrder) {
  struct {
    std::vector<std::string> flags;
    const char* message;
  } cases[] = {
      {{}, "a.ka: fixed netipv6zone printerconfig\n"},
      {{"-force", "context"}, "a.ka: fixed netipv6zone printerconfig context\n"},
      {{"-r", "printerconfig,netipv6zone"}, "a.ka: fixed netipv6zone printerconfig\n"},
      {{"-r", "context"}, ""},
      {{"-r=context", "--force=context"}, "a.ka: fixed context\n"},
      {{"-r", "katypes, netipv6zone"}, ""},
      {{"-r", ""}, "a.ka: fixed netipv6zone printerconfig\n"},
  };
  for (const auto& c : cases) {
    put("a.ka", allOld);
    std::vector<std::string> args = c.flags;
    args.push_back("a.ka");
    result r = run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.message) << args[0];
  }
  put("a.ka", allOld);
  run({"-force", "context", "a.ka"});
  EXPECT_EQ(get("a.ka"),
            "package p\n\nimport (\n\t\"context\"\n\t\"ka/printer\"\n\t\"net\"\n)\n\n"
            "var a = net.TCPAddr{IP: ip, Port: port}\n\nvar c = printer.Config{Mode: m, Tabwidth: 8}\n\n"
            "var _ context.Context\n");
}

TEST_F(FixCommand, Diff) {
  KA_REQUIRE_PEERS("diff");
  put("a.ka", netOld);
  result r = run({"-diff", "a.ka"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "a.ka: fixed netipv6zone\n");
  EXPECT_EQ(get("a.ka"), netOld);
  ASSERT_EQ(r.out.rfind("diff a.ka fixed/a.ka\n--- ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\n-var a = net.TCPAddr{ip, port}\n+var a = net.TCPAddr{IP: ip, Port: port}\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(path(".tmp/ka-fix")), std::string::npos) << r.out;
  EXPECT_TRUE(tmpEmpty());

  r = run({"-diff"}, netOld);
  EXPECT_EQ(r.err, "standard input: fixed netipv6zone\n");
  EXPECT_EQ(r.out.rfind("diff standard input fixed/standard input\n--- ", 0), 0u) << r.out;
}

TEST_F(FixCommand, DiffWithoutTheProgram) {
  put("a.ka", netOld);
  put("b.ka", netOld);
  result r = run({"-diff", "a.ka", "b.ka"}, "", "PATH=/nonexistent");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "a.ka: fixed netipv6zone\ncomputing diff: exec diff: executable file not found in the search path\n"
            "b.ka: fixed netipv6zone\ncomputing diff: exec diff: executable file not found in the search path\n");
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(get("a.ka"), netOld);
  EXPECT_TRUE(tmpEmpty());
}

TEST_F(FixCommand, DirectoryWalk) {
  mkdir("d");
  mkdir("d/.hid");
  mkdir("d/sub");
  for (const char* name : {"d/a.ka", "d/.b.ka", "d/c.txt", "d/.hid/d.ka", "d/sub/e.ka", "x.txt"}) put(name, netOld);
  ASSERT_EQ(::symlink("sub", path("d/zlink").c_str()), 0);

  result r = run({"d", "x.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "d/.hid/d.ka: fixed netipv6zone\nd/a.ka: fixed netipv6zone\nd/sub/e.ka: fixed netipv6zone\n"
            "x.txt: fixed netipv6zone\n");
  EXPECT_EQ(get("d/.b.ka"), netOld);
  EXPECT_EQ(get("d/c.txt"), netOld);
  EXPECT_EQ(get("d/.hid/d.ka"), netNew);
  EXPECT_EQ(get("x.txt"), netNew);
}

TEST_F(FixCommand, ErrorsDoNotStopTheRun) {
  put("bad.ka", "package p\n\nvar = 1\n\nvar = 2\n");
  put("good.ka", netOld);
  result r = run({"nope.ka", "bad.ka", "good.ka"});
  EXPECT_EQ(r.status, 2);
  std::istringstream lines(r.err);
  std::string line;
  std::vector<std::string> got;
  while (std::getline(lines, line)) got.push_back(line);
  ASSERT_EQ(got.size(), 4u) << r.err;
  EXPECT_EQ(got[0], "stat nope.ka: no such file or directory");
  EXPECT_EQ(got[1].rfind("bad.ka:3:5: ", 0), 0u) << got[1];
  EXPECT_EQ(got[2].rfind("bad.ka:5:5: ", 0), 0u) << got[2];
  EXPECT_EQ(got[3], "good.ka: fixed netipv6zone");
  EXPECT_EQ(get("bad.ka"), "package p\n\nvar = 1\n\nvar = 2\n");
  EXPECT_EQ(get("good.ka"), netNew);
}

// A write cut short (here by the file-size limit, as a full disk would)
// leaves the old contents in place and is reported.
TEST_F(FixCommand, FailedWriteKeepsTheOldContents) {
  // The old text fits under the limit of 1024 bytes, the new one does not.
  std::string pad = "// " + std::string(1016 - std::string(netOld).size(), 'x') + "\n";
  std::string old = pad + netOld;
  ASSERT_EQ(old.size(), 1020u);
  put("a.ka", old);
  put("b.ka", netOld);
  result r = run({"a.ka", "b.ka"}, "", "trap '' XFSZ; ulimit -f 1;");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "a.ka: fixed netipv6zone\nwrite a.ka: file too large\nb.ka: fixed netipv6zone\n");
  EXPECT_EQ(get("a.ka"), old);
  EXPECT_EQ(get("b.ka"), netNew);
  EXPECT_TRUE(tmpEmpty());
}

// A printer that breaks what it prints from its nth call on.
int printCalls = 0;
int breakFrom = 0;
errors::Result<std::string> brokenPrint(token::FileSet& fset, const ast::File& file) {
  auto r = fix::kafmtFile(fset, file);
  if (!r.err && ++printCalls >= breakFrom) r.value += "}\n";
  return r;
}

// Printed text that does not parse, after a fix or in the end, is an
// internal error naming the file, never a syntax error at a line of the
// printed text; the file keeps its contents.
TEST_F(FixCommand, PrintedTextThatDoesNotParseIsNeverWritten) {
  struct {
    int breakFrom;
    const char* before;  // what comes before the error
  } cases[] = {
      {1, ""},
      {2, ": fixed netipv6zone\n"},
  };
  for (const auto& c : cases) {
    for (bool diffFlag : {false, true}) {
      put("a.ka", netOld);
      printCalls = 0;
      breakFrom = c.breakFrom;
      std::vector<std::string> args = {path("a.ka")};
      if (diffFlag) args.insert(args.begin(), "-diff");
      ::testing::internal::CaptureStdout();
      ::testing::internal::CaptureStderr();
      int status = fix::run(args, brokenPrint);
      std::string out = ::testing::internal::GetCapturedStdout();
      std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(status, 2);
      EXPECT_EQ(out, "");
      std::string want = path("a.ka") + ": internal error: printed text does not parse (printed line 6:1: ";
      if (*c.before != 0) want = path("a.ka") + c.before + want;
      EXPECT_EQ(err.rfind(want, 0), 0u) << err;
      EXPECT_EQ(get("a.ka"), netOld);
    }
  }
}

// The same printer as the command's, but not known to it as such, so the
// command takes none of its shortcuts.
errors::Result<std::string> samePrint(token::FileSet& fset, const ast::File& file) {
  return fix::kafmtFile(fset, file);
}

// After a fix the command reuses what its own printer gave where it can
// (a parsed copy of the printed text, the print of that copy); whatever it
// reuses, messages, output, diffs and the file come out as they do when
// every step is taken.
TEST_F(FixCommand, ReusedPrintsChangeNothing) {
  const std::string tail = "\nvar a = net.TCPAddr{ip, port}\n\nvar c = printer.Config{m, 8}\n";
  struct {
    const char* imports;
    const char* want;  // the fixed file's imports, when checked
  } cases[] = {
      {"import (\n\t\"ka/printer\"\n\t\"net\"\n)\n", nullptr},
      {"import (\n\t\"net\"\n\t\"ka/printer\"\n)\n", "import (\n\t\"ka/printer\"\n\t\"net\"\n)\n"},
      {"import (\n\t\"net\"\n\t\"net\"\n\t\"ka/printer\"\n)\n", "import (\n\t\"ka/printer\"\n\t\"net\"\n)\n"},
      {"import (\n\t\"ka/printer\" // p\n\t\"net\"     // n\n)\n", nullptr},
      {"import (\n\tp \"ka/printer\"\n\t\"net\"\n)\n", nullptr},
      {"import (\n\t\"net\"\n\n\t\"ka/printer\"\n)\n", nullptr},
      {"import \"net\"\nimport \"ka/printer\"\n", nullptr},
      {"import (\n\t\"ka.dev/x/tools/ka/exact\"\n\t\"net\"\n\t\"ka/printer\"\n)\n\nvar _ exact.Value\n", nullptr},
  };
  for (const auto& c : cases) {
    const std::string src = std::string("package p\n\n") + c.imports + tail;
    for (bool diffFlag : {false, true}) {
      std::string out[2], err[2], file[2];
      int status[2];
      for (int i = 0; i < 2; i++) {
        put("a.ka", src);
        std::vector<std::string> args = {path("a.ka")};
        if (diffFlag) args.insert(args.begin(), "-diff");
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        status[i] = i == 0 ? fix::run(args) : fix::run(args, samePrint);
        out[i] = ::testing::internal::GetCapturedStdout();
        err[i] = ::testing::internal::GetCapturedStderr();
        file[i] = get("a.ka");
      }
      EXPECT_EQ(status[0], 0) << c.imports << err[0];
      EXPECT_EQ(status[0], status[1]) << c.imports;
      EXPECT_EQ(err[0], err[1]) << c.imports;
      EXPECT_EQ(file[0], file[1]) << c.imports;
      // The diff's header names temporary files.
      EXPECT_EQ(out[0].size(), out[1].size()) << c.imports;
      if (c.want != nullptr && !diffFlag) EXPECT_NE(file[0].find(c.want), std::string::npos) << file[0];
    }
  }
}

// The tree a later fix gets after an earlier one changed the file has its
// names resolved: a local name that hides an import is left alone.
TEST_F(FixCommand, LaterFixesSeeResolvedNames) {
  const std::string src =
      "package p\n\nimport (\n\t\"ka/printer\"\n\t\"net\"\n)\n\nvar a = net.TCPAddr{ip, port}\n\n"
      "var c = printer.Config{m, 8}\n\nfunc f(printer T) { _ = printer.Config{m, 8} }\n";
  std::string want = src;
  want.replace(want.find("{ip, port}"), 10, "{IP: ip, Port: port}");
  want.replace(want.find("{m, 8}"), 6, "{Mode: m, Tabwidth: 8}");
  put("a.ka", src);
  result r = run({"a.ka"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "a.ka: fixed netipv6zone printerconfig\n");
  EXPECT_EQ(get("a.ka"), want);
}

TEST_F(FixCommand, ManyFilesInWalkOrder) {
  mkdir("d");
  std::string want;
  for (int i = 0; i < 100; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "d/f%03d.ka", i);
    if (i % 3 == 2) {
      put(name, "package p\n\nvar = 1\n");
      want += std::string(name) + ":3:5: \n";
    } else {
      put(name, i % 3 == 0 ? netOld : clean);
      if (i % 3 == 0) want += std::string(name) + ": fixed netipv6zone\n";
    }
  }
  result r = run({"d"});
  EXPECT_EQ(r.status, 2);
  // The syntax errors are compared by their places.
  std::istringstream lines(r.err);
  std::string got, line;
  while (std::getline(lines, line)) {
    if (size_t at = line.find(":3:5: "); at != std::string::npos) line.resize(at + 6);
    got += line + "\n";
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(get("d/f099.ka"), netNew);
}

// A file named twice is fixed once: the second time it needs nothing.
TEST_F(FixCommand, FileNamedTwice) {
  put("a.ka", netOld);
  result r = run({"a.ka", "./a.ka", "a.ka"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "a.ka: fixed netipv6zone\n");
  EXPECT_EQ(get("a.ka"), netNew);
}

TEST_F(FixCommand, OutOfMemoryIsPerFile) {
  if (testutil::Sanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  put("big.ka", "");
  ASSERT_EQ(::truncate(path("big.ka").c_str(), 1 << 30), 0);
  put("a.ka", netOld);
  result r = run({"big.ka", "a.ka"}, "", "export MALLOC_ARENA_MAX=2; ulimit -v 600000;");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "big.ka: out of memory\na.ka: fixed netipv6zone\n");
  EXPECT_EQ(get("a.ka"), netNew);
}

}  // namespace

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "cmd/fix/fix.h"
#include "lib/os/exec.h"
#include "lib/testutil/testutil.h"
#include "lib/testutil/peer.h"

namespace fix {
namespace {

// Runs the calls with TMPDIR (and optionally PATH) set for them, and checks
// that no temporary file is left behind.
class Diff : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = testutil::MakeTempDir("fix-diff-test");
    ASSERT_FALSE(d.err) << d.err.message();
    dir_ = d.value;
    oldTmp_ = os::LookupEnv("TMPDIR");
    oldPath_ = os::Getenv("PATH");
    setenv("TMPDIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    EXPECT_TRUE(os::ReadDirNames(dir_).value.empty()) << "temporary files left behind";
    if (oldTmp_) setenv("TMPDIR", oldTmp_->c_str(), 1);
    else unsetenv("TMPDIR");
    setenv("PATH", oldPath_.c_str(), 1);
    testutil::RemoveAll(dir_);
  }

  std::string dir_;
  std::optional<std::string> oldTmp_;
  std::string oldPath_;
};

TEST_F(Diff, UnifiedOutput) {
  KA_REQUIRE_PEERS("diff");
  auto r = diff("a\nb\n", "a\nc\n");
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_NE(r.value.find("--- " + dir_ + "/ka-fix"), std::string::npos) << r.value;
  EXPECT_NE(r.value.find("\n-b\n+c\n"), std::string::npos) << r.value;

  r = diff("same\n", "same\n");
  EXPECT_FALSE(r.err);
  EXPECT_EQ(r.value, "");
}

TEST_F(Diff, MissingProgram) {
  setenv("PATH", "/nonexistent", 1);
  auto r = diff("a\n", "b\n");
  EXPECT_EQ(r.err.message(), "exec diff: executable file not found in the search path");
}

// A temporary file that cannot be written in full is an error, not a diff
// of a truncated text.
TEST_F(Diff, FailedWriteIsAnError) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &lim);
    auto r = diff("small\n", std::string(100000, 'x'));
    _exit(r.err && r.err.message().find("file too large") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace fix

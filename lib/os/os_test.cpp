#include "lib/os/os.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "lib/os/exec.h"

namespace {

class OsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = os::CreateTemp("", "os-test-dir");
    ASSERT_FALSE(t.err) << t.err.message();
    base_ = t.value->Name();
    t.value->Close();
    os::Remove(base_);
    ASSERT_EQ(::mkdir(base_.c_str(), 0755), 0);
  }
  void TearDown() override { std::system(("rm -rf '" + base_ + "'").c_str()); }

  std::string path(const std::string& name) const { return base_ + "/" + name; }
  void put(const std::string& name, const std::string& data) {
    std::FILE* f = std::fopen(path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
  std::string get(const std::string& name) {
    auto r = os::ReadFile(path(name));
    EXPECT_FALSE(r.err) << r.err.message();
    return r.value;
  }

  std::string base_;
};

// The whole file whatever its size against the reads it takes, and what
// has no size known beforehand (a pipe) read to its end.
TEST_F(OsTest, ReadFileReadsItAll) {
  for (size_t n : {size_t(0), size_t(1), size_t(4095), size_t(65536), size_t(65536 * 3 + 7)}) {
    std::string data(n, 'x');
    for (size_t i = 0; i < n; i++) data[i] = static_cast<char>('a' + i % 26);
    put("f", data);
    EXPECT_EQ(get("f"), data) << n;
  }

  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  std::string piped(200000, 'p');
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::FILE* f = std::fopen(path("fifo").c_str(), "wb");
    std::fwrite(piped.data(), 1, piped.size(), f);
    std::fclose(f);
    _exit(0);
  }
  EXPECT_EQ(get("fifo"), piped);
  int status = 0;
  waitpid(pid, &status, 0);

  EXPECT_EQ(os::ReadFile(path("missing")).err.message(), "open " + path("missing") + ": no such file or directory");
  ASSERT_EQ(::mkdir(path("dir").c_str(), 0755), 0);
  EXPECT_EQ(os::ReadFile(path("dir")).err.message(), "read " + path("dir") + ": is a directory");
}

TEST_F(OsTest, RewriteKeepsTheFileItsModeAndLinks) {
  put("a.ka", "old contents\n");
  ASSERT_EQ(::chmod(path("a.ka").c_str(), 0640), 0);
  ASSERT_EQ(::link(path("a.ka").c_str(), path("hard.ka").c_str()), 0);
  ASSERT_EQ(::symlink("a.ka", path("soft.ka").c_str()), 0);
  struct stat before;
  ASSERT_EQ(::stat(path("a.ka").c_str(), &before), 0);

  // Through the symbolic link: the link stays a link, its target changes.
  ASSERT_FALSE(os::RewriteFile(path("soft.ka"), "new"));

  struct stat after, soft;
  ASSERT_EQ(::stat(path("a.ka").c_str(), &after), 0);
  ASSERT_EQ(::lstat(path("soft.ka").c_str(), &soft), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_TRUE(S_ISLNK(soft.st_mode));
  EXPECT_EQ(get("a.ka"), "new");
  EXPECT_EQ(get("hard.ka"), "new");
}

TEST_F(OsTest, RewriteWithoutATemporaryDirectory) {
  put("a.ka", "old");
  std::optional<std::string> saved = os::LookupEnv("TMPDIR");
  setenv("TMPDIR", path("missing").c_str(), 1);
  errors::Error err = os::RewriteFile(path("a.ka"), "new");
  if (saved) setenv("TMPDIR", saved->c_str(), 1);
  else unsetenv("TMPDIR");
  ASSERT_FALSE(err) << err.message();
  EXPECT_EQ(get("a.ka"), "new");
  EXPECT_EQ(os::ReadDirNames(base_).value, std::vector<std::string>{"a.ka"});
}

TEST_F(OsTest, RewriteCreatesAMissingFile) {
  ASSERT_FALSE(os::RewriteFile(path("gone.ka"), "text"));
  EXPECT_EQ(get("gone.ka"), "text");
}

// A write cut short by the file-size limit (as a full disk would) must leave
// the old contents in place. The limit only applies in a child process.
TEST_F(OsTest, FailedRewriteKeepsOldContents) {
  std::string old(600, 'o');
  put("a.ka", old);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &lim);
    errors::Error err = os::RewriteFile(path("a.ka"), std::string(5000, 'n'));
    _exit(err ? (err.message().find("write ") == 0 ? 0 : 3) : 4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: unexpected error text, 4: no error reported";
  EXPECT_EQ(get("a.ka"), old);
}

TEST_F(OsTest, WalkOrderAndLinks) {
  ASSERT_EQ(::mkdir(path("d").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("d/.hidden").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("d/B").c_str(), 0755), 0);
  put("d/b.ka", "");
  put("d/a.ka", "");
  put("d/.hidden/x.ka", "");
  put("d/B/z", "");
  ASSERT_EQ(::symlink("B", path("d/link").c_str()), 0);
  ASSERT_EQ(::symlink("d", path("dirlink").c_str()), 0);

  // The kinds are the same whether the walk reads each entry's status or
  // takes them from the listing.
  for (os::WalkInfo want : {os::WalkInfo::Status, os::WalkInfo::Kind}) {
    std::vector<std::string> seen, names;
    auto rec = [&](const std::string& p, const os::FileInfo* info, const errors::Error& err) {
      EXPECT_FALSE(err) << err.message();
      std::string rel = p.substr(base_.size() + 1);
      if (info && info->IsDir) rel += "/";
      if (info && info->IsSymlink) rel += "@";
      if (info && info->IsRegular) rel += "-";
      seen.push_back(rel);
      names.push_back(info ? info->Name : "");
      return errors::Error();
    };
    ASSERT_FALSE(os::Walk(path("d"), rec, want));
    EXPECT_EQ(seen, (std::vector<std::string>{"d/", "d/.hidden/", "d/.hidden/x.ka-", "d/B/", "d/B/z-", "d/a.ka-",
                                              "d/b.ka-", "d/link@"}));
    EXPECT_EQ(names, (std::vector<std::string>{"d", ".hidden", "x.ka", "B", "z", "a.ka", "b.ka", "link"}));

    seen.clear();
    ASSERT_FALSE(os::Walk(path("dirlink"), rec, want));
    EXPECT_EQ(seen, (std::vector<std::string>{"dirlink@"}));
  }

  // Below ".", paths are the plain names.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(path("d/B").c_str()), 0);
  std::vector<std::string> paths;
  os::Walk(".", [&](const std::string& p, const os::FileInfo*, const errors::Error&) {
    paths.push_back(p);
    return errors::Error();
  });
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_EQ(paths, (std::vector<std::string>{".", "z"}));
}

TEST_F(OsTest, WalkReportsProblems) {
  std::vector<std::string> errs;
  auto rec = [&](const std::string& p, const os::FileInfo* info, const errors::Error& err) {
    if (err) errs.push_back(err.message());
    return errors::Error();
  };
  ASSERT_FALSE(os::Walk(path("missing"), rec));
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_EQ(errs[0], "lstat " + path("missing") + ": no such file or directory");

  if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  errs.clear();
  ASSERT_EQ(::mkdir(path("closed").c_str(), 0), 0);
  ASSERT_FALSE(os::Walk(path("closed"), rec));
  ::chmod(path("closed").c_str(), 0755);
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_NE(errs[0].find("permission denied"), std::string::npos) << errs[0];
}

TEST_F(OsTest, StatFollowsLinksLstatDoesNot) {
  put("f", "12345");
  ASSERT_EQ(::symlink("f", path("l").c_str()), 0);
  auto s = os::Stat(path("l"));
  auto l = os::Lstat(path("l"));
  ASSERT_FALSE(s.err);
  ASSERT_FALSE(l.err);
  EXPECT_TRUE(s.value.IsRegular);
  EXPECT_EQ(s.value.Size, 5);
  EXPECT_EQ(s.value.Name, "l");
  EXPECT_TRUE(l.value.IsSymlink);
  EXPECT_EQ(os::Stat(path("nope")).err.message(), "stat " + path("nope") + ": no such file or directory");
}

TEST_F(OsTest, TempFilesAreUniqueAndRemovable) {
  auto a = os::CreateTemp(base_, "ka-x");
  auto b = os::CreateTemp(base_, "ka-x");
  ASSERT_FALSE(a.err);
  ASSERT_FALSE(b.err);
  EXPECT_NE(a.value->Name(), b.value->Name());
  EXPECT_EQ(a.value->Name().rfind(base_ + "/ka-x", 0), 0u);
  ASSERT_FALSE(a.value->Write("abc"));
  ASSERT_FALSE(a.value->Close());
  auto r = os::ReadFile(a.value->Name());
  EXPECT_EQ(r.value, "abc");
  ASSERT_FALSE(os::Remove(a.value->Name()));
  ASSERT_FALSE(os::Remove(b.value->Name()));
  EXPECT_TRUE(os::ReadDirNames(base_).value.empty());
  EXPECT_TRUE(os::CreateTemp(path("no/such/dir"), "x").err);
}

// The search path is walked in order; an entry that is not an executable
// file is passed over, an empty element is the current directory, and a
// name with a slash is not looked for.
TEST_F(OsTest, LookPathWalksTheSearchPath) {
  for (const char* d : {"bin0", "bin0/prog", "bin1", "bin2"}) ASSERT_EQ(::mkdir(path(d).c_str(), 0755), 0);
  put("bin1/prog", "#!/bin/sh\necho one\n");
  put("bin2/prog", "#!/bin/sh\necho two \"$@\"\n");
  ASSERT_EQ(::chmod(path("bin1/prog").c_str(), 0644), 0);
  ASSERT_EQ(::chmod(path("bin2/prog").c_str(), 0755), 0);
  std::string oldPath = os::Getenv("PATH");
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);

  ::setenv("PATH", (path("bin0") + ":" + path("bin1") + ":" + path("bin2")).c_str(), 1);
  auto r = os::LookPath("prog");
  EXPECT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.value, path("bin2/prog"));
  auto o = os::CombinedOutput("prog", {"x"});
  EXPECT_FALSE(o.err) << o.err.message();
  EXPECT_EQ(o.value, "two x\n");

  r = os::LookPath(path("bin2/prog"));
  EXPECT_EQ(r.value, path("bin2/prog"));
  r = os::LookPath(path("bin1/prog"));
  EXPECT_EQ(r.err.message(), "exec " + path("bin1/prog") + ": not an executable file");

  ASSERT_EQ(::chdir(path("bin2").c_str()), 0);
  for (const char* list : {"/nonexistent:", ":/nonexistent", ""}) {
    ::setenv("PATH", list, 1);
    r = os::LookPath("prog");
    EXPECT_FALSE(r.err) << list << ": " << r.err.message();
    EXPECT_EQ(r.value, "./prog") << list;
  }
  ::setenv("PATH", "/nonexistent", 1);
  r = os::LookPath("prog");
  EXPECT_EQ(r.err.message(), "exec prog: executable file not found in the search path");
  o = os::CombinedOutput("prog", {});
  EXPECT_EQ(o.err.message(), "exec prog: executable file not found in the search path");

  ASSERT_EQ(::chdir(cwd), 0);
  ::setenv("PATH", oldPath.c_str(), 1);
}

// A program held to one processor works as on a machine of one.
TEST(NumCPU, CountsTheProcessorsAllowed) {
  EXPECT_GE(os::NumCPU(), 1);
#if defined(__linux__)
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  EXPECT_EQ(os::NumCPU(), CPU_COUNT(&set));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int i = 0; i < CPU_SETSIZE; i++) {
      if (CPU_ISSET(i, &set)) {
        CPU_SET(i, &one);
        break;
      }
    }
    if (sched_setaffinity(0, sizeof one, &one) != 0) _exit(3);
    _exit(os::NumCPU() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST(Exec, CombinedOutputKeepsOrderAndArguments) {
  // Arguments reach the program unchanged: no shell interprets them.
  auto r = os::CombinedOutput("printf", {"%s|", "a b", "$HOME", ";ls", "'q'", ""});
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.value, "a b|$HOME|;ls|'q'||");

  r = os::CombinedOutput("sh", {"-c", "echo 1; echo 2 >&2; echo 3; exit 3"});
  EXPECT_EQ(r.value, "1\n2\n3\n");
  EXPECT_EQ(r.err.message(), "exit status 3");

  r = os::CombinedOutput("ka-no-such-program", {});
  EXPECT_EQ(r.err.message(), "exec ka-no-such-program: executable file not found in the search path");
  EXPECT_EQ(r.value, "");
}

}  // namespace

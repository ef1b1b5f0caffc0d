// The Windows side of files and programs: names beyond 260 characters and
// in the \\?\ form, files another program holds or that are read-only,
// and the program search that leaves the current folder out. Built into
// the Windows test program only; the native build compiles nothing here.
#ifdef _WIN32

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/os/exec.h"
#include "lib/os/os.h"
#include "lib/os/win.h"

namespace {

class WinFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = os::CreateTemp("", "os-win-test");
    ASSERT_FALSE(t.err) << t.err.message();
    dir_ = t.value->Name();
    t.value->Close();
    os::Remove(dir_);
    mkdir(dir_);
  }
  void TearDown() override {
    // Deepest first, as the walk lists parents before their entries.
    std::vector<std::string> all;
    os::Walk(dir_, [&](const std::string& p, const os::FileInfo* info, const errors::Error&) {
      if (info && !info->IsDir) SetFileAttributesW(os::winPath(p).c_str(), FILE_ATTRIBUTE_NORMAL);
      all.push_back(p);
      return errors::Error();
    });
    for (auto it = all.rbegin(); it != all.rend(); ++it) os::Remove(*it);
  }
  void mkdir(const std::string& p) { ASSERT_TRUE(CreateDirectoryW(os::winPath(p).c_str(), nullptr)) << p; }
  std::string get(const std::string& p) {
    auto r = os::ReadFile(p);
    EXPECT_FALSE(r.err) << r.err.message();
    return r.value;
  }

  std::string dir_;
};

TEST_F(WinFiles, DeepTreeAndLongNames) {
  std::string deep = dir_;
  for (int i = 0; i < 8; i++) {
    deep = os::JoinPath(deep, "a-directory-name-of-forty-characters-" + std::to_string(i));
    mkdir(deep);
  }
  ASSERT_GT(deep.size(), 300u);
  std::string file = os::JoinPath(deep, "caf\xc3\xa9.ka");
  ASSERT_FALSE(os::RewriteFile(file, "old"));
  ASSERT_FALSE(os::RewriteFile(file, "new"));
  EXPECT_EQ(get(file), "new");
  auto st = os::Stat(file);
  ASSERT_FALSE(st.err) << st.err.message();
  EXPECT_TRUE(st.value.IsRegular);
  EXPECT_EQ(st.value.Size, 3);

  // From the root as typed and in the \\?\ form, the walk reaches the file
  // and joins every element with one backslash.
  wchar_t full[4096];
  DWORD n = GetFullPathNameW(os::widen(dir_).c_str(), 4096, full, nullptr);
  ASSERT_GT(n, 0u);
  std::string extended = "\\\\?\\" + os::narrow(std::wstring(full, n));
  for (const std::string& root : {dir_, extended}) {
    std::vector<std::string> files;
    errors::Error err = os::Walk(root, [&](const std::string& p, const os::FileInfo* info, const errors::Error& e) {
      EXPECT_FALSE(e) << e.message();
      if (info && info->IsRegular) files.push_back(p);
      return errors::Error();
    });
    ASSERT_FALSE(err) << err.message();
    ASSERT_EQ(files.size(), 1u) << root;
    EXPECT_EQ(files[0], root + file.substr(dir_.size()));
    EXPECT_EQ(files[0].find('/'), std::string::npos) << files[0];
    EXPECT_EQ(files[0].find("\\\\", 2), std::string::npos) << files[0];
    EXPECT_EQ(get(files[0]), "new");
  }
}

// A file held open without sharing, and a read-only one: the rewrite is
// refused as permission denied, and the file keeps its contents.
TEST_F(WinFiles, LockedAndReadOnlyFilesKeepTheirContents) {
  std::string locked = os::JoinPath(dir_, "locked.ka");
  ASSERT_FALSE(os::RewriteFile(locked, "old"));
  HANDLE h = CreateFileW(os::winPath(locked).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  errors::Error err = os::RewriteFile(locked, "new");
  CloseHandle(h);
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "open " + locked + ": permission denied");
  EXPECT_EQ(get(locked), "old");

  std::string ro = os::JoinPath(dir_, "readonly.ka");
  ASSERT_FALSE(os::RewriteFile(ro, "old"));
  ASSERT_TRUE(SetFileAttributesW(os::winPath(ro).c_str(), FILE_ATTRIBUTE_READONLY));
  err = os::RewriteFile(ro, "new");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "open " + ro + ": permission denied");
  EXPECT_EQ(get(ro), "old");
}

TEST_F(WinFiles, MessagesNameTheCause) {
  std::string missing = os::JoinPath(dir_, "missing.ka");
  EXPECT_EQ(os::Stat(missing).err.message(), "stat " + missing + ": no such file or directory");
  EXPECT_EQ(os::ReadFile(missing).err.message(), "open " + missing + ": no such file or directory");
  EXPECT_EQ(os::ReadDirNames(missing).err.message(), "open " + missing + ": no such file or directory");
}

// A program in the current folder is never what a search finds: only the
// directories of PATH are looked in.
TEST_F(WinFiles, LookPathLeavesTheCurrentFolderOut) {
  std::string here = os::JoinPath(dir_, "here"), bin = os::JoinPath(dir_, "bin");
  mkdir(here);
  mkdir(bin);
  ASSERT_FALSE(os::RewriteFile(os::JoinPath(here, "prog.exe"), "MZ"));
  wchar_t cwd[4096];
  ASSERT_GT(GetCurrentDirectoryW(4096, cwd), 0u);
  std::string oldPath = os::Getenv("PATH");
  ASSERT_TRUE(SetCurrentDirectoryW(os::widen(here).c_str()));

  _wputenv_s(L"PATH", os::widen(os::JoinPath(dir_, "none") + ";" + bin).c_str());
  auto r = os::LookPath("prog");
  EXPECT_EQ(r.err.message(), "exec prog: executable file not found in the search path");
  ASSERT_FALSE(os::RewriteFile(os::JoinPath(bin, "prog.exe"), "MZ"));
  r = os::LookPath("prog");
  EXPECT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.value, os::JoinPath(bin, "prog.exe"));
  // A name with a separator is taken as it is.
  r = os::LookPath(".\\prog.exe");
  EXPECT_EQ(r.value, ".\\prog.exe");

  SetCurrentDirectoryW(cwd);
  _wputenv_s(L"PATH", os::widen(oldPath).c_str());
}

}  // namespace

#endif  // _WIN32

// A fixture for comparing one command as built here with its 32-bit
// Windows build under wine: each test gets two scratch folders, one per
// build, that it fills with the same files, so that what the two print and
// the files they leave can be compared. For test files, which know the
// tree's folders (KA_SOURCE_DIR, KA_BIN_DIR).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lib/testutil/testutil.h"
#include "lib/testutil/wine.h"

namespace testutil {

class WineTest : public ::testing::Test {
 protected:
  // program is the command's name: bin/<program> here, <program>.exe in
  // the Windows build.
  explicit WineTest(std::string program) : program_(std::move(program)) {}

  // A test whose Windows programs cannot run ends here: a skip, or a
  // failure under CI.
  void SetUp() override {
    w_ = FindWine(KA_SOURCE_DIR);
    for (std::string* d : {&nat_, &win_}) {
      auto made = MakeTempDir(program_ + "-wine");
      ASSERT_FALSE(made.err) << made.err.message();
      *d = made.value;
    }
    KA_NEED_WINE(w_);
  }
  void TearDown() override {
    for (const std::string& d : {nat_, win_}) {
      if (!d.empty()) RemoveAll(d);
    }
  }

  // put writes the same file in both folders, making its parent folders.
  void put(const std::string& name, const std::string& data) {
    for (const std::string& d : {nat_, win_}) {
      std::filesystem::create_directories(std::filesystem::path(d + "/" + name).parent_path());
      Spit(d + "/" + name, data);
    }
  }
  // native runs the command built here in its folder.
  Result native(const std::vector<std::string>& args) {
    return RunShell(Command(KA_BIN_DIR "/" + program_, args), {.dir = nat_});
  }
  // wine runs the Windows build in its folder.
  Result wine(const std::vector<std::string>& args, RunOptions opts = {}) {
    opts.dir = win_;
    return w_.Run(program_, args, opts);
  }

  Wine w_;
  std::string nat_, win_;  // the folders of the native and the Windows runs

 private:
  std::string program_;
};

// Slashes turns the Windows separators of the paths a Windows program
// prints into the native ones.
inline std::string Slashes(std::string s) {
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  return s;
}

}  // namespace testutil

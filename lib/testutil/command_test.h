// A fixture for the tests of one built command: each test gets a scratch
// folder of its own, which the program runs in.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "lib/os/os.h"
#include "lib/testutil/testutil.h"

namespace testutil {

class CommandTest : public ::testing::Test {
 protected:
  // program is the path of the built program; prefix begins the name of
  // each test's folder.
  CommandTest(std::string program, std::string prefix) : program_(std::move(program)), prefix_(std::move(prefix)) {}

  void SetUp() override {
    auto d = MakeTempDir(prefix_);
    ASSERT_FALSE(d.err) << d.err.message();
    dir_ = d.value;
    std::error_code ec;
    ASSERT_TRUE(std::filesystem::create_directory(path(".tmp"), ec)) << ec.message();
  }
  void TearDown() override { RemoveAll(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void put(const std::string& name, const std::string& data) { Spit(path(name), data); }
  std::string get(const std::string& name) const { return Slurp(path(name)); }

  // run starts the program in the test's folder, with the given standard
  // input, temporary directory .tmp and, when prefix is set, shell text
  // before it (to change PATH or limits).
  Result run(const std::vector<std::string>& args, const std::string& input = "", const std::string& prefix = "") {
    return RunShell(Command(program_, args),
                    {.dir = dir_, .input = input, .env = {{"TMPDIR", path(".tmp")}}, .prefix = prefix});
  }

  // tmpEmpty tells whether the program left its temporary directory empty.
  bool tmpEmpty() const { return os::ReadDirNames(path(".tmp")).value.empty(); }

  std::string dir_;

 private:
  std::string program_, prefix_;
};

}  // namespace testutil

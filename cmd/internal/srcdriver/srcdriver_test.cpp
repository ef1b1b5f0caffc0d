#include "cmd/internal/srcdriver/srcdriver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "lib/ka/scanner/errors.h"
#include "lib/testutil/testutil.h"

namespace srcdriver {
namespace {

class Driver : public ::testing::Test {
 protected:
  void SetUp() override {
    auto d = testutil::MakeTempDir("srcdriver-test");
    ASSERT_FALSE(d.err) << d.err.message();
    dir_ = d.value;
  }
  void TearDown() override { testutil::RemoveAll(dir_); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  struct shown {
    bool ok;
    std::string out, err;
  };

  shown run(const std::vector<std::string>& paths, const Process& p, int workers) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    bool ok = srcdriver::Run(paths, p, workers);
    std::string out = ::testing::internal::GetCapturedStdout();
    std::string err = ::testing::internal::GetCapturedStderr();
    return {ok, out, err};
  }

  std::string dir_;
};

// Files that finish in the reverse of their order, each doing something
// else: the results come out as one worker gives them.
TEST_F(Driver, ResultsInWalkOrderWhateverTheWorkers) {
  ASSERT_EQ(::mkdir(path("d").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(path("d/sub").c_str(), 0755), 0);
  const int n = 60;
  for (int i = 0; i < n; i++) {
    char name[32];
    std::snprintf(name, sizeof name, "d/%sf%02d.ka", i % 5 == 0 ? "sub/" : "", i);
    testutil::Spit(path(name), std::to_string(i));
  }
  testutil::Spit(path("d/skipped.txt"), "x");
  Process p = [](const std::string& filename, bool, Results& out) -> errors::Error {
    auto in = ReadInput(filename, false);
    if (in.err) return in.err;
    int i = std::stoi(in.value);
    std::this_thread::sleep_for(std::chrono::microseconds(50 * (n - i)));
    switch (i % 4) {
      case 0:
        return out.Stdout(filename + "\n");
      case 1:
        out.Stderr(filename + ": note\n");
        return out.Stdout("text " + in.value + "\n");
      case 2:
        return errors::New(filename + ": failed");
      default:
        return errors::Error();
    }
  };
  std::vector<std::string> paths = {path("d"), path("missing.ka"), path("d/f03.ka")};
  shown one = run(paths, p, 1);
  EXPECT_FALSE(one.ok);
  EXPECT_NE(one.out.find("text 1\n" + path("d/f04.ka") + "\n"), std::string::npos) << one.out;
  EXPECT_NE(one.err.find(path("d/f02.ka") + ": failed\n" + path("d/f06.ka") + ": failed\n"), std::string::npos)
      << one.err;
  EXPECT_NE(one.err.find("\nstat " + path("missing.ka") + ": no such file or directory\n"), std::string::npos);
  // Also with the directory alone, whose walk names each file once.
  for (const std::vector<std::string>& named : {paths, {path("d")}}) {
    shown first = run(named, p, 1);
    for (int workers : {2, 8}) {
      shown many = run(named, p, workers);
      EXPECT_EQ(many.ok, first.ok) << workers;
      EXPECT_EQ(many.out, first.out) << workers;
      EXPECT_EQ(many.err, first.err) << workers;
    }
  }
}

TEST_F(Driver, RewritesWaitForTheFilesOutput) {
  testutil::Spit(path("a.ka"), "old");
  testutil::Spit(path("b.ka"), "old");
  std::vector<std::string> order;
  Process p = [&order](const std::string& filename, bool, Results& out) -> errors::Error {
    if (filename.ends_with("a.ka")) {
      // Nothing waits: the rewrite is done at once.
      if (auto err = out.Rewrite(filename, "new"); err) return err;
      order.push_back(testutil::Slurp(filename));
      return out.Stdout("listed\n");
    }
    if (auto err = out.Stdout("listed\n"); err) return err;
    if (auto err = out.Rewrite(filename, "new"); err) return err;
    order.push_back(testutil::Slurp(filename));
    return errors::Error();
  };
  shown r = run({path("a.ka"), path("b.ka")}, p, 1);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "listed\nlisted\n");
  EXPECT_EQ(order, (std::vector<std::string>{"new", "old"}));
  EXPECT_EQ(testutil::Slurp(path("b.ka")), "new");
}

// The same file named twice is processed twice, the second time after the
// first is done with it, also with many workers.
TEST_F(Driver, OneFileNamedTwiceIsNotProcessedTwiceAtOnce) {
  testutil::Spit(path("a.ka"), "0");
  Process p = [](const std::string& filename, bool, Results& out) -> errors::Error {
    auto in = ReadInput(filename, false);
    if (in.err) return in.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (auto err = out.Stdout(in.value + "\n"); err) return err;
    return out.Rewrite(filename, std::to_string(std::stoi(in.value) + 1));
  };
  shown r = run({path("a.ka"), dir_ + "/./a.ka", dir_ + "//a.ka", path("a.ka")}, p, 4);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.out, "0\n1\n2\n3\n");
  EXPECT_EQ(testutil::Slurp(path("a.ka")), "4");
}

TEST_F(Driver, OutOfMemoryIsReportedForItsFile) {
  for (const char* name : {"a.ka", "big.ka", "c.ka"}) testutil::Spit(path(name), "");
  Process p = [](const std::string& filename, bool, Results& out) -> errors::Error {
    out.Stderr(filename + ": start\n");
    if (filename.ends_with("big.ka")) throw std::bad_alloc();
    return out.Stdout(filename + "\n");
  };
  for (int workers : {1, 3}) {
    shown r = run({path("a.ka"), path("big.ka"), path("c.ka")}, p, workers);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, path("a.ka") + "\n" + path("c.ka") + "\n");
    EXPECT_EQ(r.err, path("a.ka") + ": start\n" + path("big.ka") + ": start\n" + path("big.ka") +
                         ": out of memory\n" + path("c.ka") + ": start\n");
  }
}

TEST_F(Driver, CheckPrintedNamesTheFileNotAPlaceInIt) {
  EXPECT_FALSE(CheckPrinted("a.ka", "package p\n\nvar x = 1\n"));
  errors::Error err = CheckPrinted("a.ka", "package p\n\nvar p []\n/*c*/ int\n");
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message().rfind("a.ka: internal error: printed text does not parse (printed line 3:", 0), 0u)
      << err.message();
  EXPECT_EQ(err.as<scanner::ErrorList>(), nullptr);
}

}  // namespace
}  // namespace srcdriver

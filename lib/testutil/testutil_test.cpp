#include "lib/testutil/testutil.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/os/os.h"

namespace testutil {
namespace {

TEST(Run, StreamsStatusAndQuoting) {
  // Every argument arrives as it was given, whatever the shell would make of it.
  const std::vector<std::string> args = {"%s|", "a b", "$HOME", ";ls", "'q'", "", "\\", "*"};
  Result r = RunShell(Command("printf", args));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "a b|$HOME|;ls|'q'||\\|*|");
  EXPECT_EQ(r.err, "");

  r = RunShell("echo 1; echo 2 >&2; echo 3; exit 3");
  EXPECT_EQ(r.status, 3);
  EXPECT_EQ(r.out, "1\n3\n");
  EXPECT_EQ(r.err, "2\n");

  r = RunShell("sh -c 'echo 1; echo 2 >&2; echo 3'", {.merged = true});
  EXPECT_EQ(r.out, "1\n2\n3\n");
  EXPECT_EQ(r.err, "");

  // A program killed by a signal, as the shell reports it.
  r = RunShell("sh -c 'kill -9 $$'");
  EXPECT_EQ(r.status, 128 + 9);
}

TEST(Run, InputDirectoryAndEnvironment) {
  auto d = MakeTempDir("testutil-run");
  ASSERT_FALSE(d.err) << d.err.message();
  Spit(d.value + "/f", "here");
  Result r = RunShell("cat f - && printf %s \"$A|$B\"",
                      {.dir = d.value, .input = std::string("in\0put", 6), .env = {{"A", "x y"}, {"B", "'$z"}}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string("herein\0putx y|'$z", 17));

  // The prefix runs in the same shell, right before the command.
  r = RunShell("echo $C; printenv D", {.env = {{"D", "1"}}, .prefix = "C=set; D=2"});
  EXPECT_EQ(r.out, "set\n1\n");
  r = RunShell("printenv D", {.env = {{"D", "1"}}, .prefix = "D=2"});
  EXPECT_EQ(r.out, "2\n");

  // The scratch files are gone; only what the test made is left.
  EXPECT_EQ(os::ReadDirNames(d.value).value, std::vector<std::string>{"f"});
  RemoveAll(d.value);
  EXPECT_TRUE(os::Stat(d.value).err);
}

TEST(Files, SlurpAndSpitKeepEveryByte) {
  auto d = MakeTempDir("testutil-files");
  ASSERT_FALSE(d.err) << d.err.message();
  std::string data("a\0b\r\n\xff", 6);
  Spit(d.value + "/x", data);
  EXPECT_EQ(Slurp(d.value + "/x"), data);
  Spit(d.value + "/x", "");
  EXPECT_EQ(Slurp(d.value + "/x"), "");
  EXPECT_EQ(Slurp(d.value + "/missing"), "");
  RemoveAll(d.value);
}

}  // namespace
}  // namespace testutil

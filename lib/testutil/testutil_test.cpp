#include "lib/testutil/testutil.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "lib/os/os.h"
#include "lib/testutil/peer.h"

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

TEST(Peers, PackageOfEachPeer) {
  const struct {
    const char* program;
    const char* package;
  } cases[] = {
      {"clang", "clang"},
      {"clang-14", "clang"},
      {"llvm-mc", "llvm"},
      {"llvm-objdump-14", "llvm"},
      {"yaml2obj", "llvm"},
      {"ld.lld", "lld"},
      {"lld-link", "lld"},
      {"wine", "wine wine32"},
      {"diff", "diffutils"},
      {"i686-w64-mingw32-g++", "g++-mingw-w64-i686"},
      {"x86_64-w64-mingw32-gcc", "gcc-mingw-w64-x86-64"},
      {"aarch64-linux-gnu-objdump", "binutils-aarch64-linux-gnu"},
      {"powerpc64le-linux-gnu-as", "binutils-powerpc64le-linux-gnu"},
  };
  for (const auto& c : cases) EXPECT_EQ(PeerPackage(c.program), c.package) << c.program;
}

TEST(Peers, MissingOnesAreNamedWithTheirPackage) {
  EXPECT_EQ(MissingPeers({"sh"}), "");
  EXPECT_EQ(MissingPeers({"sh", "ka-no-such-peer", "llvm-ka-no-such-peer"}),
            "ka-no-such-peer not found (Debian package ka-no-such-peer); "
            "llvm-ka-no-such-peer not found (Debian package llvm)");
}

// The environment variable CI, set for one scope.
class ScopedCI {
 public:
  explicit ScopedCI(const char* value) : saved_(os::LookupEnv("CI")) {
    if (value) setenv("CI", value, 1);
    else unsetenv("CI");
  }
  ~ScopedCI() {
    if (saved_) setenv("CI", saved_->c_str(), 1);
    else unsetenv("CI");
  }

 private:
  std::optional<std::string> saved_;
};

void needAbsentPeer() { KA_REQUIRE_PEERS("sh", "ka-no-such-peer"); }

TEST(Peers, AbsentPeerFailsUnderCI) {
  for (const char* v : {"true", "1", "yes"}) {
    ScopedCI ci(v);
    EXPECT_TRUE(InCI()) << v;
    EXPECT_FATAL_FAILURE(needAbsentPeer(), "ka-no-such-peer not found");
  }
  for (const char* v : {static_cast<const char*>(nullptr), "", "false", "0"}) {
    ScopedCI ci(v);
    EXPECT_FALSE(InCI()) << (v ? v : "unset");
  }
}

}  // namespace
}  // namespace testutil

// Argument splitting, wildcards and path joining, which behave the same on
// every system the programs run on. This file is also built into the
// Windows test program that runs under wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lib/os/args.h"
#include "lib/os/os.h"

namespace {

namespace fs = std::filesystem;

// u8 is a UTF-8 name as the file system library takes it on every system.
fs::path u8(const std::string& s) { return fs::path(std::u8string(s.begin(), s.end())); }

#ifdef _WIN32
const std::string sep = "\\";
#else
const std::string sep = "/";
#endif

TEST(SplitCommandLine, WindowsRules) {
  struct Case {
    const char* line;
    std::vector<std::string> args;  // after the program name
    std::vector<bool> wildcard;
  } cases[] = {
      {"prog a b", {"a", "b"}, {false, false}},
      {"prog   a\t\tb  ", {"a", "b"}, {false, false}},
      {"prog \"a b\" c", {"a b", "c"}, {false, false}},
      {"prog a\"b c\"d", {"ab cd"}, {false}},
      {"prog \\\"a\\\"", {"\"a\""}, {false}},
      {"prog a\\\\\"b c\"", {"a\\b c"}, {false}},
      {"prog a\\\\\\\"b", {"a\\\"b"}, {false}},
      {"prog C:\\src\\dir\\ x", {"C:\\src\\dir\\", "x"}, {false, false}},
      {"prog \"C:\\src dir\\\\\"", {"C:\\src dir\\"}, {false}},
      {"prog \"a\"\"b\"", {"a\"b"}, {false}},
      {"prog \"\" x", {"", "x"}, {false, false}},
      {"prog *.ka \"*.ka\" a\"*\"b src\\?.o", {"*.ka", "*.ka", "a*b", "src\\?.o"}, {true, false, false, true}},
      {"prog caf\xc3\xa9.ka \xe6\x97\xa5\xe6\x9c\xac.o", {"caf\xc3\xa9.ka", "\xe6\x97\xa5\xe6\x9c\xac.o"}, {false, false}},
      {"prog", {}, {}},
  };
  for (const Case& c : cases) {
    std::vector<os::CommandArg> got = os::SplitCommandLine(c.line);
    ASSERT_EQ(got.size(), c.args.size() + 1) << c.line;
    EXPECT_EQ(got[0].text, "prog") << c.line;
    for (size_t i = 0; i < c.args.size(); i++) {
      EXPECT_EQ(got[i + 1].text, c.args[i]) << c.line << " #" << i;
      EXPECT_EQ(got[i + 1].wildcard, c.wildcard[i]) << c.line << " #" << i;
    }
  }
  // The program name knows quotes but no backslash rules.
  std::vector<os::CommandArg> got = os::SplitCommandLine("\"C:\\Program Files\\ka\\fix.exe\" -diff");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "C:\\Program Files\\ka\\fix.exe");
  EXPECT_EQ(got[1].text, "-diff");
  got = os::SplitCommandLine("\"C:\\ka\\\"fix.exe a");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "C:\\ka\\fix.exe");
  EXPECT_EQ(got[1].text, "a");
}

TEST(MatchWildcard, Patterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool fold, want;
  } cases[] = {
      {"*", "anything", false, true},
      {"*", "", false, true},
      {"*.ka", "a.ka", false, true},
      {"*.ka", "a.kab", false, false},
      {"*.ka", ".ka", false, true},
      {"a*b*c", "abc", false, true},
      {"a*b*c", "axxbyyc", false, true},
      {"a*b*c", "axxbyy", false, false},
      {"a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},
      {"?.o", "a.o", false, true},
      {"?.o", "ab.o", false, false},
      {"?.o", ".o", false, false},
      // ? is one character, not one byte.
      {"caf?.ka", "caf\xc3\xa9.ka", false, true},
      {"??.o", "\xe6\x97\xa5\xe6\x9c\xac.o", false, true},
      {"?.o", "\xe6\x97\xa5\xe6\x9c\xac.o", false, false},
      // Where a name is not UTF-8, each byte that begins no valid sequence
      // is a character of its own.
      {"?", "\xe6\x97", false, false},
      {"??", "\xe6\x97", false, true},
      {"?", "\xc0\xaf", false, false},
      {"a?b", "a\xff" "b", false, true},
      {"*\xe6\x97\xa5", "x\xe6\xe6\x97\xa5", false, true},
      {"*.KA", "a.ka", false, false},
      {"*.KA", "a.ka", true, true},
      {"CAF\xc3\xa9*", "caf\xc3\xa9.ka", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(os::MatchWildcard(c.pattern, c.name, c.fold), c.want) << c.pattern << " " << c.name;
  }
}

class Scratch : public ::testing::Test {
 protected:
  void SetUp() override {
    auto t = os::CreateTemp("", "os-args-test");
    ASSERT_FALSE(t.err) << t.err.message();
    dir_ = t.value->Name();
    t.value->Close();
    os::Remove(dir_);
    std::error_code ec;
    ASSERT_TRUE(fs::create_directory(u8(dir_), ec)) << ec.message();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(u8(dir_), ec);
  }
  std::string path(const std::string& rel) const { return os::JoinPath(dir_, rel); }
  void mkdir(const std::string& rel) { ASSERT_TRUE(fs::create_directory(u8(path(rel)))) << rel; }
  void put(const std::string& rel) { ASSERT_FALSE(os::RewriteFile(path(rel), "x")) << rel; }

  std::string dir_;
};

TEST_F(Scratch, ExpandWildcard) {
  for (const char* n : {"b.ka", "a.ka", "caf\xc3\xa9.ka", "\xe6\x97\xa5\xe6\x9c\xac.o", "x.o", ".hidden.ka"}) put(n);
  mkdir("sub");
  put("sub" + sep + "s.ka");
  std::string d = dir_ + sep;
  struct Case {
    std::string pattern;
    std::vector<std::string> want;
  } cases[] = {
      {d + "*.ka", {d + ".hidden.ka", d + "a.ka", d + "b.ka", d + "caf\xc3\xa9.ka"}},
      {d + "?.o", {d + "x.o"}},
      {d + "??.o", {d + "\xe6\x97\xa5\xe6\x9c\xac.o"}},
      {d + "s*", {d + "sub"}},
      {d + "sub" + sep + "*", {d + "sub" + sep + "s.ka"}},
      // The directory part is kept as typed, whichever separator it uses.
      {dir_ + "/sub/*.ka", {dir_ + "/sub/s.ka"}},
      // Nothing matches, wildcards in a directory part, no wildcard at all.
      {d + "*.none", {}},
      {d + "s*" + sep + "*.ka", {}},
      {d + "a.ka", {}},
      {d + "missing" + sep + "*", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(os::ExpandWildcard(c.pattern), c.want) << c.pattern;

#ifdef _WIN32
  EXPECT_EQ(os::ExpandWildcard(d + "A.KA"), std::vector<std::string>{}) << "no wildcard, no listing";
  EXPECT_EQ(os::ExpandWildcard(d + "A.K?"), std::vector<std::string>{d + "a.ka"});
#else
  EXPECT_EQ(os::ExpandWildcard(d + "A.K?"), std::vector<std::string>{});
#endif
}

TEST_F(Scratch, ExpandArgsKeepsWhatMatchesNothing) {
  put("a.ka");
  put("b.ka");
  std::string d = dir_ + sep;
  std::string line = "prog -l \"" + d + "*.ka\" " + d + "*.ka " + d + "*.none -x";
  EXPECT_EQ(os::ExpandArgs(os::SplitCommandLine(line)),
            (std::vector<std::string>{"-l", d + "*.ka", d + "a.ka", d + "b.ka", d + "*.none", "-x"}));
}

TEST(JoinPath, OneSeparator) {
  struct Case {
    std::string dir, name, want;
  } cases[] = {
      {"src", "a.ka", "src" + sep + "a.ka"},
      {"src/", "a.ka", "src/a.ka"},
      {"/", "a.ka", "/a.ka"},
      {"", "a.ka", "a.ka"},
      {".", "a.ka", "." + sep + "a.ka"},
#ifdef _WIN32
      {"src\\", "a.ka", "src\\a.ka"},
      {"C:", "a.ka", "C:a.ka"},
      {"C:\\", "a.ka", "C:\\a.ka"},
      {"\\\\?\\C:\\src", "a.ka", "\\\\?\\C:\\src\\a.ka"},
#else
      {"src\\", "a.ka", "src\\/a.ka"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(os::JoinPath(c.dir, c.name), c.want) << c.dir;
}

// The walk joins with the system's separator, never doubles one, names
// non-ASCII entries as they are and lists them in byte order.
TEST_F(Scratch, WalkPaths) {
  mkdir("t");
  mkdir("t" + sep + "\xc3\xa9t\xc3\xa9");
  put("t" + sep + "\xc3\xa9t\xc3\xa9" + sep + "caf\xc3\xa9.ka");
  put("t" + sep + "z.ka");
  for (const std::string& root : {path("t"), path("t") + sep}) {
    std::vector<std::string> seen;
    errors::Error err = os::Walk(root, [&](const std::string& p, const os::FileInfo* info, const errors::Error& e) {
      EXPECT_FALSE(e) << e.message();
      EXPECT_NE(info, nullptr) << p;
      seen.push_back(p);
      return errors::Error();
    });
    ASSERT_FALSE(err) << err.message();
    std::string t = path("t") + sep;
    EXPECT_EQ(seen, (std::vector<std::string>{root, t + "z.ka", t + "\xc3\xa9t\xc3\xa9",
                                              t + "\xc3\xa9t\xc3\xa9" + sep + "caf\xc3\xa9.ka"}))
        << root;
  }
  auto st = os::Stat(path("t" + sep + "\xc3\xa9t\xc3\xa9" + sep + "caf\xc3\xa9.ka"));
  ASSERT_FALSE(st.err) << st.err.message();
  EXPECT_EQ(st.value.Name, "caf\xc3\xa9.ka");
  EXPECT_EQ(st.value.Size, 1);
}

}  // namespace

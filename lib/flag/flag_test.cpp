#include "lib/flag/flag.h"

#include <gtest/gtest.h>

namespace {

// A set like a small command's: -s text, -b and -v boolean, -i integer,
// with complaints and usage calls captured.
struct Fixture {
  flag::FlagSet set{"prog", flag::ErrorHandling::ContinueOnError};
  std::string out;
  int usageCalls = 0;
  std::string* s;
  bool* b;
  bool* v;
  int64_t* i;

  Fixture() {
    set.SetOutput([this](std::string_view t) { out += t; });
    set.Usage = [this] { usageCalls++; };
    s = set.String("s", "def", "");
    b = set.Bool("b", false, "");
    v = set.Bool("v", false, "");
    i = set.Int("i", 0, "");
  }
};

using Args = std::vector<std::string>;

TEST(Parse, AcceptedForms) {
  struct Case {
    Args args;
    std::string s;
    bool b;
    int64_t i;
    Args rest;
  } cases[] = {
      {{}, "def", false, 0, {}},
      {{"-s", "x", "f"}, "x", false, 0, {"f"}},
      {{"--s", "x"}, "x", false, 0, {}},
      {{"-s=x=y"}, "x=y", false, 0, {}},
      {{"-s="}, "", false, 0, {}},
      {{"-s", "-b"}, "-b", false, 0, {}},  // a text flag takes the next argument whatever it is
      {{"-b", "f1"}, "def", true, 0, {"f1"}},  // a boolean never takes the next argument
      {{"-b", "false"}, "def", true, 0, {"false"}},
      {{"--b=false"}, "def", false, 0, {}},
      {{"-b", "--", "-s", "x"}, "def", true, 0, {"-s", "x"}},
      {{"f1", "-b"}, "def", false, 0, {"f1", "-b"}},
      {{"-", "-b"}, "def", false, 0, {"-", "-b"}},  // a lone dash is an argument
      {{"-i", "0x1f", "-i=-8"}, "def", false, -8, {}},
      {{"-i=0x7fffffffffffffff"}, "def", false, INT64_MAX, {}},
      {{"-i=-9223372036854775808"}, "def", false, INT64_MIN, {}},
  };
  for (const auto& c : cases) {
    Fixture fx;
    auto err = fx.set.Parse(c.args);
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(*fx.s, c.s);
    EXPECT_EQ(*fx.b, c.b);
    EXPECT_EQ(*fx.i, c.i);
    EXPECT_EQ(fx.set.Args(), c.rest);
    EXPECT_EQ(fx.out, "");
    EXPECT_EQ(fx.usageCalls, 0);
  }
}

TEST(Parse, BooleanValues) {
  for (std::string t : {"1", "t", "T", "TRUE", "true", "True"}) {
    Fixture fx;
    ASSERT_FALSE(fx.set.Parse({"-b=" + t}));
    EXPECT_TRUE(*fx.b) << t;
  }
  for (std::string t : {"0", "f", "F", "FALSE", "false", "False"}) {
    Fixture fx;
    *fx.b = true;
    ASSERT_FALSE(fx.set.Parse({"-b=" + t}));
    EXPECT_FALSE(*fx.b) << t;
  }
}

TEST(Parse, Complaints) {
  struct Case {
    Args args;
    std::string complaint;
  } cases[] = {
      {{"-x"}, "flag provided but not defined: -x\n"},
      {{"--x=1"}, "flag provided but not defined: -x\n"},
      {{"---b"}, "bad flag syntax: ---b\n"},
      {{"-=b"}, "bad flag syntax: -=b\n"},
      {{"-s"}, "flag needs an argument: -s\n"},
      {{"-b=yes"}, "invalid boolean value \"yes\" for -b: parse error\n"},
      {{"-b="}, "invalid boolean value \"\" for -b: parse error\n"},
      {{"-i", "z"}, "invalid value \"z\" for flag -i: parse error\n"},
      {{"-i", "99999999999999999999"}, "invalid value \"99999999999999999999\" for flag -i: value out of range\n"},
  };
  for (const auto& c : cases) {
    Fixture fx;
    auto err = fx.set.Parse(c.args);
    ASSERT_TRUE(err) << c.args[0];
    EXPECT_EQ(err.message() + "\n", c.complaint);
    EXPECT_EQ(fx.out, c.complaint);
    EXPECT_EQ(fx.usageCalls, 1);
  }
}

TEST(Parse, HelpRequestsCallOnlyUsage) {
  for (std::string a : {"-h", "-help", "--help", "-h=1"}) {
    Fixture fx;
    auto err = fx.set.Parse({a, "file"});
    EXPECT_EQ(err, flag::ErrHelp) << a;
    EXPECT_EQ(fx.out, "");
    EXPECT_EQ(fx.usageCalls, 1);
  }
  // A program that defines -h gets it as an ordinary flag.
  Fixture fx;
  bool* h = fx.set.Bool("h", false, "");
  EXPECT_FALSE(fx.set.Parse({"-h"}));
  EXPECT_TRUE(*h);
  EXPECT_EQ(fx.usageCalls, 0);
}

// A custom boolean-style value whose String depends on other state, as a
// shorthand flag that writes another flag's setting.
class shorthand : public flag::Value {
 public:
  explicit shorthand(std::string* target) : target_(target) {}
  errors::Error Set(const std::string& v) override {
    if (v == "true") *target_ = "address";
    return {};
  }
  std::string String() const override { return *target_ == "address" ? "true" : "false"; }
  bool IsBoolFlag() const override { return true; }

 private:
  std::string* target_;
};

TEST(Parse, CustomValueLastWins) {
  struct Case {
    Args args;
    std::string want;
  } cases[] = {
      {{"-n"}, "address"},
      {{"-n=true"}, "address"},
      {{"-n=false"}, "name"},
      {{"-n=TRUE"}, "name"},
      {{"-n=junk"}, "name"},
      {{"-sort", "size", "-n"}, "address"},
      {{"-n", "-sort=size"}, "size"},
  };
  for (const auto& c : cases) {
    flag::FlagSet set("t", flag::ErrorHandling::ContinueOnError);
    std::string* sort = set.String("sort", "name", "");
    shorthand n(sort);
    set.Var(&n, "n", "");
    ASSERT_FALSE(set.Parse(c.args));
    EXPECT_EQ(*sort, c.want) << c.args[0];
    EXPECT_TRUE(set.Args().empty());
  }
}

TEST(Defaults, ListingSortedByName) {
  flag::FlagSet set("fix", flag::ErrorHandling::ContinueOnError);
  set.String("r", "", "restrict the rewrites to this comma-separated list");
  set.String("force", "", "force these fixes to run even if the code looks updated");
  set.Bool("diff", false, "display diffs instead of rewriting files");
  EXPECT_EQ(set.DefaultsText(),
            "  -diff\n"
            "    \tdisplay diffs instead of rewriting files\n"
            "  -force string\n"
            "    \tforce these fixes to run even if the code looks updated\n"
            "  -r string\n"
            "    \trestrict the rewrites to this comma-separated list\n");
}

TEST(Defaults, ShapesAndNonZeroDefaults) {
  flag::FlagSet set("t", flag::ErrorHandling::ContinueOnError);
  set.Bool("v", false, "verbose");
  set.Bool("w", true, "write");
  set.String("o", "a.out", "output `file`\nsecond line");
  set.Int("tabs", 8, "tab width");
  set.Int("z", 0, "");
  EXPECT_EQ(set.DefaultsText(),
            "  -o file\n"
            "    \toutput file\n"
            "    \tsecond line (default \"a.out\")\n"
            "  -tabs int\n"
            "    \ttab width (default 8)\n"
            "  -v\tverbose\n"
            "  -w\twrite (default true)\n"
            "  -z int\n"
            "    \t\n");
}

TEST(Defaults, DefaultUsagePrintsNameAndListing) {
  flag::FlagSet set("prog", flag::ErrorHandling::ContinueOnError);
  std::string out;
  set.SetOutput([&](std::string_view t) { out += t; });
  set.Bool("v", false, "verbose");
  EXPECT_TRUE(set.Parse({"-q"}));
  EXPECT_EQ(out, "flag provided but not defined: -q\nUsage of prog:\n  -v\tverbose\n");
}

TEST(Visit, SetFlagsOnly) {
  Fixture fx;
  ASSERT_FALSE(fx.set.Parse({"-v", "-s", "y"}));
  std::vector<std::string> seen;
  fx.set.Visit([&](const flag::Flag& f) { seen.push_back(f.Name); });
  EXPECT_EQ(seen, (std::vector<std::string>{"s", "v"}));
  EXPECT_EQ(fx.set.Lookup("s")->DefValue, "def");
  EXPECT_EQ(fx.set.Lookup("nope"), nullptr);
}

void parseBadCommandLine() {
  flag::Bool("b", false, "");
  flag::Usage = [] { std::fputs("my usage\n", stderr); };
  const char* argv[] = {"prog", "-x"};
  flag::Parse(2, const_cast<char**>(argv));
}

TEST(CommandLine, ExitsWithStatus2OnError) {
  EXPECT_EXIT(parseBadCommandLine(), testing::ExitedWithCode(2),
              "flag provided but not defined: -x\nmy usage\n");
}

}  // namespace

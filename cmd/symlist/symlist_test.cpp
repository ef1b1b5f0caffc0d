#include "cmd/symlist/run_test.h"
#include "cmd/symlist/symlist.h"
#include "lib/elf/elf.h"
#include "lib/io/io.h"
#include "lib/testutil/testutil.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>

namespace symlist {
namespace {

const std::string kUsage = "usage: ka tool symlist [-n] [-size] [-sort order] [-type] file...\n";
const std::string kData = std::string(KA_SOURCE_DIR) + "/cmd/internal/objfile/testdata";

using result = testutil::Result;

// Runs the built command in the fixture folder, so file names are short.
// With merged set, standard error goes to the same place as the listing.
result run(const std::string& args, bool merged = false) { return runIn(kData, args, merged); }

// A listing that cannot be written is a failure, reported once, not a
// silent success.
TEST(Command, FailedOutputIsAnError) {
  result r = testutil::RunShell("'" KA_BIN_DIR "/symlist' be32.elf edge.elf", {.dir = kData, .prefix = "exec >/dev/full;"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "writing standard output: no space left on device\n");
}

TEST(Command, UsageErrors) {
  struct Case {
    std::string args;
    std::string err;
  } cases[] = {
      {"", kUsage},
      {"-size -type", kUsage},
      {"-h edge.elf", kUsage},
      {"-help edge.elf", kUsage},
      {"--help", kUsage},
      {"-x edge.elf", "flag provided but not defined: -x\n" + kUsage},
      {"---size edge.elf", "bad flag syntax: ---size\n" + kUsage},
      {"-sort", "flag needs an argument: -sort\n" + kUsage},
      {"-size=maybe edge.elf", "invalid boolean value \"maybe\" for -size: parse error\n" + kUsage},
      // The order is checked before the files are counted.
      {"-sort=bogus", "symlist: unknown sort order \"bogus\"\n"},
      {"-sort= edge.elf", "symlist: unknown sort order \"\"\n"},
      {"-sort 'a\"b' edge.elf", "symlist: unknown sort order \"a\\\"b\"\n"},
      {"-sort Name edge.elf", "symlist: unknown sort order \"Name\"\n"},
  };
  for (const auto& c : cases) {
    result r = run(c.args);
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_EQ(r.out, "") << c.args;
    EXPECT_EQ(r.err, c.err) << c.args;
  }
}

const char kEdgeByName[] =
    "       7 D \n"
    "       0 t .text\n"
    "       0 T Gtext\n"
    "       0 _ edge.c\n"
    "      42 ? gabs\n"
    "       9 ? gbeyond\n"
    "      10 B gcommon\n"
    "       6 D gneg\n"
    "       0 T gtex\n"
    "123456789a T gtext\n"
    "         U gundef\n"
    "       5 D gunique\n"
    "       2 T gweak\n"
    "       4 d lbss\n"
    "       8 b lcommon\n"
    "       3 d ldata\n"
    "       0 _ ldebug\n"
    "       0 u local_undef\n"
    "       0 _ lreserved\n"
    "       2 r lrodata\n"
    "       1 t ltext\n"
    "       0 _ lwax\n"
    "       0 _ lwronly\n";

TEST(Command, ListingLines) {
  result r = run("edge.elf");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kEdgeByName);
  // No symbol has a type, so -type adds nothing, not even a blank.
  EXPECT_EQ(run("-type edge.elf").out, kEdgeByName);

  result sized = run("--size edge.elf");
  EXPECT_EQ(sized.status, 0);
  std::istringstream lines(sized.out);
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) n++;
  EXPECT_EQ(n, 23);
  // Undefined symbols get their size too; negative sizes print signed.
  EXPECT_NE(sized.out.find("\n                  0 U gundef\n"), std::string::npos);
  EXPECT_NE(sized.out.find("\n       6         -1 D gneg\n"), std::string::npos);
  EXPECT_NE(sized.out.find("\n123456789a          3 T gtext\n"), std::string::npos);
}

struct line {
  uint64_t addr;
  int64_t size;
  std::string name;
};

// Parses -size output: address column (blank for undefined symbols, read
// as 0), size, code and name.
std::vector<line> parse(const std::string& out) {
  std::vector<line> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    line x{};
    size_t pos = 8;
    if (l.substr(0, 8) != std::string(8, ' ')) {
      size_t end = l.find(' ', l.find_first_not_of(' '));
      x.addr = std::stoull(l.substr(0, end), nullptr, 16);
      pos = end;
    }
    size_t sizeStart = l.find_first_not_of(' ', pos);
    size_t sizeEnd = l.find(' ', sizeStart);
    x.size = std::stoll(l.substr(sizeStart, sizeEnd - sizeStart));
    x.name = l.substr(sizeEnd + 3);  // " C " then the name
    v.push_back(x);
  }
  return v;
}

TEST(Command, SortOrders) {
  auto byName = [](const std::vector<line>& v) {
    return std::is_sorted(v.begin(), v.end(), [](auto& a, auto& b) { return a.name < b.name; });
  };
  auto byAddr = [](const std::vector<line>& v) {
    return std::is_sorted(v.begin(), v.end(), [](auto& a, auto& b) { return a.addr < b.addr; });
  };
  auto bySize = [](const std::vector<line>& v) {
    return std::is_sorted(v.begin(), v.end(), [](auto& a, auto& b) { return a.size > b.size; });
  };
  struct Case {
    std::string flags;
    char order;  // n name, a address, s size
  } cases[] = {
      {"", 'n'},
      {"-sort=name", 'n'},
      {"-sort address", 'a'},
      {"-sort=none", 'a'},  // the library's order is by address already
      {"-sort=size", 's'},
      {"-n", 'a'},
      {"-n=true", 'a'},
      {"-n=false", 'n'},
      {"-n=TRUE", 'n'},
      {"-n=1", 'n'},
      {"-sort=size -n", 'a'},
      {"-n -sort=size", 's'},
      {"-n -sort=name", 'n'},
  };
  for (const auto& c : cases) {
    result r = run("-size " + c.flags + " edge.elf prog-amd64.exe");
    ASSERT_EQ(r.status, 0) << c.flags << r.err;
    // Each file's listing is sorted on its own.
    std::string edge, exe;
    std::istringstream in(r.out);
    for (std::string l; std::getline(in, l);) {
      if (l.rfind("edge.elf:\t", 0) == 0) edge += l.substr(10) + "\n";
      else if (l.rfind("prog-amd64.exe:\t", 0) == 0) exe += l.substr(16) + "\n";
      else ADD_FAILURE() << "line without its file name: " << l;
    }
    for (const std::string* out : {&edge, &exe}) {
      auto v = parse(*out);
      ASSERT_FALSE(v.empty());
      EXPECT_TRUE(c.order == 'n' ? byName(v) : c.order == 'a' ? byAddr(v) : bySize(v)) << c.flags << "\n" << *out;
    }
    // The name order and the address order of edge.elf differ, so the
    // checks above tell the orders apart.
    auto v = parse(edge);
    EXPECT_EQ(byName(v), c.order == 'n') << c.flags;
    EXPECT_EQ(byAddr(v), c.order == 'a') << c.flags;
  }
}

TEST(Command, FailuresPerFileAndTheirPlace) {
  // Messages go out unbuffered, each file's listing when that file is done,
  // so in one stream a message sits between the listings around it.
  result r = run("be32.elf nosyms.elf dynonly.elf prog.c missing.o be32.elf", true);
  EXPECT_EQ(r.status, 1);
  const std::string be32 =
      "be32.elf:\t  400100 T __start\n"
      "be32.elf:\t  400104 t local_fn\n"
      "be32.elf:\t  400108 D value\n";
  std::string want = be32 +
                     "reading nosyms.elf: no symbols\n"
                     "reading dynonly.elf: no symbol section\n"
                     "reading dynonly.elf: no symbols\n"
                     "open prog.c: unrecognized object file\n";
  ASSERT_EQ(r.out.substr(0, want.size()), want);
  std::string rest = r.out.substr(want.size());
  // The system's own words for a missing file, lower-cased like every
  // error text, naming it, then the last file.
  ASSERT_GT(rest.size(), be32.size());
  EXPECT_EQ(rest.substr(rest.size() - be32.size()), be32);
  std::string missing = rest.substr(0, rest.size() - be32.size());
  EXPECT_EQ(missing, "open missing.o: no such file or directory\n");

  // One file: no prefix; the status is still 1 after a failure.
  result one = run("nosyms.elf");
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.out, "");
  EXPECT_EQ(one.err, "reading nosyms.elf: no symbols\n");
}

TEST(Command, DamagedFiles) {
  std::string edge = testutil::Slurp(kData + "/edge.elf");
  ASSERT_GT(edge.size(), 1000u);
  std::string cut = testing::TempDir() + "symlist-cut-" + std::to_string(getpid()) + ".o";
  std::string bad = testing::TempDir() + "symlist-bad-" + std::to_string(getpid()) + ".o";
  {
    testutil::Spit(cut, edge.substr(0, edge.size() - 100));
    // The first symbol's name offset, far beyond the string table: the
    // headers parse, the symbols do not.
    std::string damaged = edge;
    io::BytesReader r(edge.data(), edge.size());
    auto f = elf::File::NewFile(r, edge.size());
    ASSERT_FALSE(f.err);
    const elf::Section* symtab = f.value->SectionByName(".symtab");
    ASSERT_NE(symtab, nullptr);
    // st_name of entry 1, little-endian: 0x7fffffff.
    damaged.replace(symtab->Offset + 24, 4, std::string("\xff\xff\xff\x7f", 4));
    testutil::Spit(bad, damaged);
  }
  result r = run("'" + cut + "' '" + bad + "'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "open " + cut + ": unrecognized object file\n"
                   "reading " + bad + ": bad ELF file: string offset 2147483647 beyond table of 153 bytes\n"
                   "reading " + bad + ": no symbols\n");
  std::remove(cut.c_str());
  std::remove(bad.c_str());
}

TEST(Command, LongListingIsFlushedBeforeTheNextMessage) {
  // The command itself has thousands of symbols, many buffers' worth.
  result r = run("'" KA_BIN_DIR "/symlist' prog.c", true);
  EXPECT_EQ(r.status, 1);
  const std::string tail = "open prog.c: unrecognized object file\n";
  ASSERT_GT(r.out.size(), 4 * 4096u);
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.out.find("open prog.c"), r.out.size() - tail.size());
}

TEST(Lines, Format) {
  objfile::Sym s;
  s.Name = "main.main";
  s.Addr = 0x401000;
  s.Size = 1234;
  s.Code = U'T';
  s.Type = "func()";
  struct Case {
    lineOptions opts;
    char32_t code;
    std::string want;
  } cases[] = {
      {{"", false, false}, U'T', "  401000 T main.main\n"},
      {{"", true, false}, U'T', "  401000       1234 T main.main\n"},
      {{"", false, true}, U'T', "  401000 T main.main func()\n"},
      {{"a.o:\t", true, true}, U'U', "a.o:\t               1234 U main.main func()\n"},
      {{"", false, false}, U'u', "  401000 u main.main\n"},
      {{"", false, false}, U'_', "  401000 _ main.main\n"},
  };
  for (const auto& c : cases) {
    s.Code = c.code;
    std::string got;
    appendLine(got, s, c.opts);
    EXPECT_EQ(got, c.want);
  }
}

TEST(Sorting, SizeDescendingWithNegativesLast) {
  std::vector<objfile::Sym> syms(5);
  int64_t sizes[] = {3, -1, 100, 0, 3};
  for (size_t i = 0; i < syms.size(); i++) {
    syms[i].Name = "s" + std::to_string(i);
    syms[i].Size = sizes[i];
  }
  sortSyms(syms, Order::Size);
  std::vector<int64_t> got;
  for (const auto& s : syms) got.push_back(s.Size);
  EXPECT_EQ(got, (std::vector<int64_t>{100, 3, 3, 0, -1}));
  // Names travel with their records.
  EXPECT_EQ(syms[0].Name, "s2");
  EXPECT_EQ(syms[4].Name, "s1");

  std::vector<objfile::Sym> named(4);
  const char* names[] = {"b", "a\xff", "ab", "B"};
  for (size_t i = 0; i < named.size(); i++) named[i].Name = names[i];
  sortSyms(named, Order::Name);
  std::vector<std::string> order;
  for (const auto& s : named) order.push_back(s.Name);
  // Bytes compare unsigned: upper case first, a prefix first, 0xff last.
  EXPECT_EQ(order, (std::vector<std::string>{"B", "ab", "a\xff", "b"}));
}

TEST(Sorting, NameOrderMatchesPlainComparison) {
  // Names built from few letters share long prefixes, end at and around
  // the eight-byte chunk edges, hold zero and high bytes, and repeat.
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245 + 12345, (seed >> 8) & 0xffff; };
  const char alphabet[] = {'a', 'b', '\0', '\xff', '.'};
  for (size_t n : {2u, 15u, 16u, 17u, 300u, 5000u}) {
    std::vector<objfile::Sym> syms(n);
    for (auto& s : syms) {
      size_t len = next() % 26;
      std::string name = next() % 2 ? "encoding/json." : "";
      for (size_t i = 0; i < len; i++) name.push_back(alphabet[next() % (next() % 4 ? 2 : 5)]);
      s.Name = name;
    }
    std::vector<std::string> want;
    for (const auto& s : syms) want.push_back(s.Name);
    std::sort(want.begin(), want.end());
    std::vector<uint32_t> order = orderSyms(syms, Order::Name);
    std::vector<std::string> got;
    for (uint32_t i : order) got.push_back(syms[i].Name);
    ASSERT_EQ(got, want) << n;
    // Every position comes out exactly once.
    std::sort(order.begin(), order.end());
    for (size_t i = 0; i < order.size(); i++) ASSERT_EQ(order[i], i);
  }
}

}  // namespace
}  // namespace symlist

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>

#include "cmd/internal/kaobj/kaobj.h"
#include "cmd/internal/kaobj/kaobjtest/encoder.h"
#include "cmd/internal/objfile/objfile.h"
#include "cmd/internal/objfile/openers.h"
#include "lib/fmt/fmt.h"
#include "lib/testutil/peer.h"

namespace objfile {

std::string kaobjName(const kaobj::SymID& id);

namespace {

using kaobjtest::encodeArchive;
using kaobjtest::encodeObject;
using kaobjtest::ObjDesc;
using kaobjtest::Ref;
using kaobjtest::RelocDesc;
using kaobjtest::SymDesc;

// tempPath names a file of the running test, so tests run side by side
// never share one.
std::string tempPath(const std::string& name) {
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  return testing::TempDir() + "kaobj_" + t->test_suite_name() + "_" + t->name() + "_" + name;
}

std::string writeTemp(const std::string& name, const std::string& bytes) {
  std::string path = tempPath(name);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

// An adapter over bytes written to a file; the relocations' Stringers
// live as long as it does.
struct adapter {
  std::unique_ptr<io::File> file;
  std::unique_ptr<rawFile> raw;
  std::vector<Sym> syms;
};

adapter open(const std::string& bytes) {
  adapter a;
  auto f = io::File::Open(writeTemp("symbols", bytes));
  EXPECT_FALSE(f.err) << f.err.message();
  if (f.err) return a;
  a.file = std::move(f.value);
  auto raw = openKaobj(*a.file);
  EXPECT_FALSE(raw.err) << raw.err.message();
  if (raw.err) return a;
  a.raw = std::move(raw.value);
  auto syms = a.raw->symbols();
  EXPECT_FALSE(syms.err);
  a.syms = std::move(syms.value);
  return a;
}

std::vector<Sym> symbolsOf(const std::string& bytes) { return open(bytes).syms; }

SymDesc sym(int kind, Ref id, std::vector<RelocDesc> relocs = {}) {
  SymDesc s;
  s.kind = kind;
  s.id = std::move(id);
  s.size = 8;
  s.dataLen = 8;
  s.relocs = std::move(relocs);
  return s;
}

RelocDesc call(Ref target) { return RelocDesc{0, 4, 8, 0, std::move(target)}; }

TEST(KaobjAdapter, KindCodes) {
  struct {
    int kind;
    char32_t global, local;
  } cases[] = {
      {1, 'T', 't'},  {2, 'T', 't'},  {3, 'R', 'r'},  {6, 'R', 'r'},  {7, '?', '_'},  {8, 'R', 'r'},
      {10, 'R', 'r'}, {11, 'D', 'd'}, {12, '?', '_'}, {18, '?', '_'}, {19, 'R', 'r'}, {22, 'R', 'r'},
      {23, 'D', 'd'}, {26, 'D', 'd'}, {27, '?', '_'}, {28, 'D', 'd'}, {30, 'D', 'd'}, {31, 'B', 'b'},
      {33, 'B', 'b'}, {34, 'X', 'x'}, {43, 'X', 'x'}, {44, '?', '_'}, {0, '?', '_'},  {-3, '?', '_'},
  };
  for (const auto& c : cases) {
    ObjDesc d;
    d.syms = {sym(c.kind, {"g", 0}), sym(c.kind, {"l", 1})};
    auto syms = symbolsOf(encodeObject(d).bytes);
    ASSERT_EQ(syms.size(), 2u) << c.kind;
    EXPECT_EQ(syms[0].Code, c.global) << c.kind;
    EXPECT_EQ(syms[1].Code, c.local) << c.kind;
  }
}

TEST(KaobjAdapter, DefinedSymbolFields) {
  ObjDesc d;
  SymDesc f = sym(1, {"\"\".main", 0}, {RelocDesc{-2, 4, 8, 3, Ref{"fmt.Println", 0}}});
  f.size = 40;
  f.dataLen = 40;
  f.type = Ref{"type.func()", 0};
  d.syms = {sym(30, {"\"\".helper", 1}), f};
  auto enc = encodeObject(d);
  adapter a = open(enc.bytes);
  const std::vector<Sym>& syms = a.syms;
  // Undefined entries come first, then the defined symbols in file order.
  ASSERT_EQ(syms.size(), 3u);
  EXPECT_EQ(syms[0].Name, "fmt.Println");
  EXPECT_EQ(syms[0].Code, U'U');
  EXPECT_EQ(syms[0].Addr, 0u);
  EXPECT_EQ(syms[0].Size, 0);
  EXPECT_EQ(syms[0].Type, "");
  EXPECT_TRUE(syms[0].Relocs.empty());
  EXPECT_EQ(syms[1].Name, "%22%22.helper<1>");
  EXPECT_EQ(syms[1].Code, U'd');
  EXPECT_EQ(syms[1].Addr, enc.dataStart);
  EXPECT_EQ(syms[1].Type, "");
  const Sym& m = syms[2];
  EXPECT_EQ(m.Name, "%22%22.main");
  EXPECT_EQ(m.Addr, enc.dataStart + 8);
  EXPECT_EQ(m.Size, 40);
  EXPECT_EQ(m.Code, U'T');
  EXPECT_EQ(m.Type, "type.func()");
  ASSERT_EQ(m.Relocs.size(), 1u);
  EXPECT_EQ(m.Relocs[0].Addr, m.Addr - 2);  // the offset is signed
  EXPECT_EQ(m.Relocs[0].Size, 4u);
  ASSERT_NE(m.Relocs[0].Stringer, nullptr);
  EXPECT_EQ(m.Relocs[0].Stringer->String(0), "[-2:2]R_CALL:fmt.Println+3");

  // Asking again gives the same list, with Stringers that stay valid.
  auto again = a.raw->symbols();
  ASSERT_FALSE(again.err);
  ASSERT_EQ(again.value.size(), 3u);
  ASSERT_EQ(again.value[2].Relocs.size(), 1u);
  EXPECT_EQ(again.value[2].Relocs[0].Stringer, m.Relocs[0].Stringer);
  EXPECT_EQ(m.Relocs[0].Stringer->String(4), "[-6:-2]R_CALL:fmt.Println+3");
}

TEST(KaobjAdapter, UndefinedEntries) {
  ObjDesc d;
  d.syms = {
      // A static symbol refers first to "ext": its entry is "u" although
      // an ordinary symbol refers to it later.
      sym(1, {"static", 1}, {call({"ext", 0}), call({"local", 0})}),
      sym(1, {"local", 0}, {call({"ext", 0}), call({"other", 0}), call({"other", 0})}),
      // Same name, other version: a different symbol.
      sym(1, {"again", 0}, {call({"local", 1}), RelocDesc{8, 8, 1, 0, std::nullopt}}),
  };
  auto syms = symbolsOf(encodeObject(d).bytes);
  std::vector<std::pair<std::string, char32_t>> undef;
  for (const Sym& s : syms)
    if (s.Code == 'U' || s.Code == 'u') undef.emplace_back(s.Name, s.Code);
  EXPECT_EQ(undef, (std::vector<std::pair<std::string, char32_t>>{
                       {"ext", U'u'}, {"other", U'U'}, {"local<1>", U'U'}, {"", U'U'}}));
}

TEST(KaobjAdapter, UndefinedEntriesAtEveryCount) {
  // Listings of 0 to 40 symbols with 0 to 3 relocations each, targets
  // defined or not, repeated, static or referred to from statics, checked
  // against a plain reckoning of the rule: in file order, each target that
  // is neither defined nor listed already, "u" when a static symbol refers
  // to it.
  for (int n = 0; n <= 40; n++) {
    ObjDesc d;
    std::vector<std::pair<std::string, char32_t>> want;
    std::set<std::string> defined, listed;
    for (int i = 0; i < n; i++) defined.insert("s" + std::to_string(i) + (i % 5 == 4 ? "<1>" : ""));
    for (int i = 0; i < n; i++) {
      bool isStatic = i % 5 == 4;
      std::vector<RelocDesc> relocs;
      for (int k = 0; k < (i + n) % 4; k++) {
        int t = (i * 7 + k * 13 + n) % (n + 6);
        Ref target{"s" + std::to_string(t), k == 2 ? 1 : 0};
        relocs.push_back(call(target));
        std::string name = target.name + (target.version ? "<1>" : "");
        if (!defined.count(name) && listed.insert(name).second) want.emplace_back(name, isStatic ? U'u' : U'U');
      }
      d.syms.push_back(sym(1, {"s" + std::to_string(i), isStatic ? 1 : 0}, relocs));
    }
    auto syms = symbolsOf(encodeObject(d).bytes);
    std::vector<std::pair<std::string, char32_t>> undef;
    for (const Sym& s : syms)
      if (s.Code == 'U' || s.Code == 'u') undef.emplace_back(s.Name, s.Code);
    EXPECT_EQ(undef, want) << n << " symbols";
    EXPECT_EQ(syms.size(), want.size() + static_cast<size_t>(n)) << n << " symbols";
  }
}

TEST(KaobjAdapter, ArchiveAddressesAndStatics) {
  ObjDesc a, b;
  a.syms = {sym(1, {"s", 1})};
  b.header = "ka object linux arm\n!\n";
  b.syms = {sym(1, {"s", 1}), sym(31, {"pkg.bss", 0})};
  std::string ar = encodeArchive({{"__.PKGDEF", "xyz"}, {"a.o", encodeObject(a).bytes}, {"b.o", encodeObject(b).bytes}});
  auto syms = symbolsOf(ar);
  ASSERT_EQ(syms.size(), 3u);
  EXPECT_EQ(syms[0].Name, "s<1>");
  EXPECT_EQ(syms[0].Code, U't');
  EXPECT_EQ(syms[1].Name, "s<2>");
  EXPECT_EQ(syms[1].Code, U't');
  EXPECT_EQ(syms[2].Code, U'B');
  EXPECT_LT(syms[0].Addr, syms[1].Addr);
  EXPECT_GT(syms[1].Addr, ar.size() - encodeObject(b).bytes.size());
}

TEST(KaobjAdapter, ReferencesAcrossArchiveMembers) {
  // A symbol defined in one member and referred to from another, before
  // or after its definition, is not undefined; a static one of another
  // member is a different symbol.
  ObjDesc a, b;
  a.syms = {sym(1, {"pkg.early", 0}, {call({"pkg.late", 0}), call({"pkg.missing", 0})}),
            sym(1, {"st", 1})};
  b.syms = {sym(1, {"pkg.late", 0}, {call({"pkg.early", 0}), call({"st", 1}), call({"pkg.missing", 0})})};
  auto syms = symbolsOf(encodeArchive({{"a.o", encodeObject(a).bytes}, {"b.o", encodeObject(b).bytes}}));
  std::vector<std::string> undef;
  for (const Sym& s : syms)
    if (s.Code == 'U' || s.Code == 'u') undef.push_back(s.Name);
  EXPECT_EQ(undef, (std::vector<std::string>{"pkg.missing", "st<2>"}));
}

TEST(KaobjAdapter, OtherOperations) {
  ObjDesc d;
  d.header = "ka object linux amd64\n!\n";
  d.syms = {sym(1, {"f", 0})};
  std::string bytes = encodeObject(d).bytes;
  auto f = io::File::Open(writeTemp("ops", bytes));
  ASSERT_FALSE(f.err);
  auto raw = openKaobj(*f.value);
  ASSERT_FALSE(raw.err);
  EXPECT_EQ(raw.value->kaarch(), "amd64");
  EXPECT_EQ(raw.value->loadAddress().err.message(), "unknown load address");
  EXPECT_EQ(raw.value->pcln().err.message(), "pcln not available in ka object file");
  EXPECT_EQ(raw.value->dwarf().err.message(), "no DWARF data in ka object file");
  auto t = raw.value->text();
  EXPECT_FALSE(t.err);
  EXPECT_EQ(t.value.textStart, 0u);
  EXPECT_EQ(std::string(t.value.text.begin(), t.value.text.end()), bytes);
}

TEST(KaobjAdapter, OpenListsObjectsAndRefusesBrokenOnes) {
  ObjDesc d;
  d.syms = {sym(1, {"b", 0}), sym(30, {"a", 0}, {call({"z", 0})})};
  std::string good = writeTemp("good.o", encodeObject(d).bytes);
  auto file = Open(good);
  ASSERT_FALSE(file.err) << file.err.message();
  auto syms = file.value->Symbols();
  ASSERT_FALSE(syms.err);
  ASSERT_EQ(syms.value.size(), 3u);
  EXPECT_EQ(syms.value[0].Name, "z");  // undefined, at address 0
  EXPECT_LE(syms.value[1].Addr, syms.value[2].Addr);
  EXPECT_FALSE(file.value->Close());

  std::string bytes = encodeObject(d).bytes;
  for (size_t cut : {size_t{9}, bytes.size() / 2, bytes.size() - 1}) {
    std::string path = writeTemp("cut.o", bytes.substr(0, cut));
    auto bad = Open(path);
    ASSERT_TRUE(bad.err) << cut;
    EXPECT_EQ(bad.err.message(), "open " + path + ": unrecognized object file") << cut;
  }
}

TEST(KaobjAdapter, EmptyObjectHasNoSymbols) {
  EXPECT_TRUE(symbolsOf(encodeObject(ObjDesc()).bytes).empty());
  EXPECT_TRUE(symbolsOf("!<arch>\n").empty());
}

TEST(KaobjAdapter, NameCarriesVersion) {
  EXPECT_EQ(kaobjName({"a.b", 0}), "a.b");
  EXPECT_EQ(kaobjName({"a.b", 3}), "a.b<3>");
}

}  // namespace
}  // namespace objfile

namespace objfile {
namespace {

// Runs the symlist program through the shell with env in front, and
// returns its standard output, standard error and exit status.
struct run {
  std::string out, err;
  int status = -1;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Why a test that runs symlist cannot: the build makes it, so under CI its
// absence fails the test.
const char* const kNoSymlist = "symlist not built in " KA_BIN_DIR " (make builds it)";

bool runSymlist(const std::string& env, const std::string& args, run* r) {
  std::string bin = std::string(KA_BIN_DIR) + "/symlist";
  if (!std::ifstream(bin)) return false;
  std::string base = tempPath("symlist");
  std::string cmd = env + " '" + bin + "' " + args + " >'" + base + ".out' 2>'" + base +
                    ".err'; echo $? >'" + base + ".rc'";
  if (std::system(cmd.c_str()) != 0) return false;
  r->out = slurp(base + ".out");
  r->err = slurp(base + ".err");
  r->status = std::stoi(slurp(base + ".rc"));
  return true;
}

#ifdef _WIN32
#define SKIP_WITHOUT_SHELL() GTEST_SKIP() << "needs a POSIX shell"
#else
#define SKIP_WITHOUT_SHELL() (void)0
#endif

TEST(KaobjSymlist, ListsArchiveWithSizesAndTypes) {
  SKIP_WITHOUT_SHELL();
  ObjDesc a, b;
  SymDesc main = sym(1, {"\"\".main", 0}, {call({"fmt.Println", 0}), call({"\"\".helper", 1})});
  main.type = Ref{"type.func()", 0};
  main.size = 96;
  main.dataLen = 96;
  SymDesc helper = sym(1, {"\"\".helper", 1}, {call({"runtime.morestack", 0})});
  a.syms = {main, helper};
  SymDesc counter = sym(31, {"\"\".counter", 0});
  counter.type = Ref{"type.int", 0};
  b.syms = {sym(1, {"\"\".helper", 1}), counter};
  kaobjtest::Encoded ea = encodeObject(a), eb = encodeObject(b);
  std::string ar = encodeArchive({{"__.PKGDEF", "package main\n"}, {"a.o", ea.bytes}, {"b.o", eb.bytes}});
  std::string path = writeTemp("listed.a", ar);

  // Addresses are positions in the archive, taken from the writer's own
  // layout rather than from a parse: the signature, a header and the
  // padded package definition, a header, then the object; each object's
  // contents in symbol order from its data block.
  size_t aStart = 8 + 60 + 14 + 60;
  size_t bStart = aStart + ea.bytes.size() + (ea.bytes.size() & 1) + 60;
  size_t mainAt = aStart + ea.dataStart, helper1At = mainAt + 96;
  size_t helper2At = bStart + eb.dataStart, counterAt = helper2At + 8;
  auto line = [](size_t addr, int size, char code, const std::string& rest) {
    return fmt::Sprintf("%8llx %10d %c ", (unsigned long long)addr, size, code) + rest + "\n";
  };
  // By name: counter, helper<1>, helper<2>, main, then the undefined ones;
  // the one first referred to from a static symbol is "u" and shows 0.
  std::string want = line(counterAt, 8, 'B', "%22%22.counter type.int") + line(helper1At, 8, 't', "%22%22.helper<1>") +
                     line(helper2At, 8, 't', "%22%22.helper<2>") + line(mainAt, 96, 'T', "%22%22.main type.func()") +
                     "                  0 U fmt.Println\n" + "       0          0 u runtime.morestack\n";
  run r;
  if (!runSymlist("", "-size -type '" + path + "'", &r)) {
    KA_PEER_UNAVAILABLE(kNoSymlist);
  }
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, want);
  EXPECT_NE(r.out.find("         0 U fmt.Println\n"), std::string::npos);
  EXPECT_NE(r.out.find(" t %22%22.helper<2>\n"), std::string::npos);
  EXPECT_NE(r.out.find("       0          0 u runtime.morestack\n"), std::string::npos);
}

TEST(KaobjSymlist, MalformedObjectIsUnrecognized) {
  SKIP_WITHOUT_SHELL();
  ObjDesc d;
  d.syms = {sym(1, {"f", 0})};
  std::string bytes = encodeObject(d).bytes;
  std::string bad = writeTemp("bad.o", bytes.substr(0, bytes.size() - 3));
  std::string good = writeTemp("fine.o", bytes);
  run r;
  if (!runSymlist("", "'" + bad + "' '" + good + "'", &r)) {
    KA_PEER_UNAVAILABLE(kNoSymlist);
  }
  EXPECT_EQ(r.err, "open " + bad + ": unrecognized object file\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(good + ":\t"), std::string::npos);
}

TEST(KaobjSymlist, BadKaarmStopsBeforeTheCommandLine) {
  SKIP_WITHOUT_SHELL();
  for (const char* v : {"8", "07", "'5 '"}) {
    run r;
    if (!runSymlist(std::string("KAARM=") + v, "-no-such-flag", &r)) {
      KA_PEER_UNAVAILABLE(kNoSymlist);
    }
    EXPECT_EQ(r.status, 1) << v;
    EXPECT_EQ(r.out, "") << v;
    EXPECT_TRUE(std::regex_match(r.err, std::regex("[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                                   "Invalid KAARM value\\. Must be 5, 6, or 7\\.\n")))
        << v << ": " << r.err;
  }
  for (const char* v : {"", "5", "6", "7"}) {
    run r;
    if (!runSymlist(std::string("KAARM=") + v + " KAOS=nowhere", "", &r)) {
      KA_PEER_UNAVAILABLE(kNoSymlist);
    }
    EXPECT_EQ(r.status, 2) << v;
    EXPECT_EQ(r.err, "usage: ka tool symlist [-n] [-size] [-sort order] [-type] file...\n") << v;
  }
}

}  // namespace
}  // namespace objfile

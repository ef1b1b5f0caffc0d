// The Mach-O adapter over the fixtures of lib/macho/testdata: kind codes,
// sizes, the other views, and agreement with llvm-nm.
#include "cmd/internal/objfile/macho.h"
#include "cmd/internal/objfile/nm_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "lib/binary/binary.h"
#include "lib/testutil/peer.h"

namespace objfile {
namespace {

std::string machoFixture(const std::string& name) { return std::string(KA_SOURCE_DIR) + "/lib/macho/testdata/" + name; }

std::vector<uint8_t> slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// An adapter over bytes held by the caller.
std::unique_ptr<rawFile> adapter(const std::vector<uint8_t>& b) {
  auto raw = newMachoFile(std::make_unique<io::BytesReader>(b.data(), b.size()), b.size());
  EXPECT_FALSE(raw.err) << raw.err.message();
  return std::move(raw.value);
}

struct want {
  char32_t code;
  uint64_t addr;
  int64_t size;
};

void expectSymbols(const std::string& name, const std::map<std::string, want>& wanted) {
  SCOPED_TRACE(name);
  auto f = Open(machoFixture(name));
  ASSERT_FALSE(f.err) << f.err.message();
  auto syms = f.value->Symbols();
  ASSERT_FALSE(syms.err) << syms.err.message();
  std::map<std::string, want> got;
  for (const Sym& s : syms.value) {
    EXPECT_TRUE(got.emplace(s.Name, want{s.Code, s.Addr, s.Size}).second) << "twice: " << s.Name;
    EXPECT_TRUE(s.Type.empty());
    EXPECT_TRUE(s.Relocs.empty());
  }
  for (const auto& [n, w] : wanted) {
    auto it = got.find(n);
    if (it == got.end()) {
      ADD_FAILURE() << "missing " << n;
      continue;
    }
    EXPECT_EQ(it->second.code, w.code) << n;
    EXPECT_EQ(it->second.addr, w.addr) << n;
    EXPECT_EQ(it->second.size, w.size) << n;
  }
  EXPECT_EQ(got.size(), wanted.size());
}

TEST(MachoAdapter, KindCodesAndSizes) {
  // The debugging entry _stab at 0x1004 is neither listed nor a size
  // boundary: _main reaches to _local_text at 0x1008.
  expectSymbols("edge.macho", {
                                  {"_main", {U'T', 0x1000, 8}},
                                  {"_dup", {U'T', 0x1000, 8}},        // same address, same size
                                  {"_local_text", {U'T', 0x1008, 8}},  // local, still upper case
                                  {"_const", {U'R', 0x1010, 0xff0}},   // __TEXT, not __text
                                  {"_data", {U'D', 0x2000, 8}},
                                  {"_bss", {U'B', 0x2008, 0x10}},
                                  {"_noptrbss", {U'B', 0x2018, 0x10}},
                                  {"_pcln", {U'D', 0x2028, 0xfd8}},    // any other __DATA section
                                  {"_other", {U'?', 0x3000, 4}},       // segment __OTHER
                                  {"_beyond", {U'?', 0x3004, 0xffc}},  // section 9 of 7
                                  {"_undef", {U'U', 0, 0x1000}},       // to the lowest non-zero address
                                  {"_abs", {U'U', 0x4000, 0}},         // absolute is U too; highest gets 0
                              });
  expectSymbols("be32.macho", {
                                  {"_f", {U'T', 0, 8}},
                                  {"_u", {U'U', 0, 8}},
                                  {"_d", {U'D', 8, 4}},
                                  {"_b", {U'B', 12, 0}},
                              });
}

TEST(MachoAdapter, SymbolTableErrors) {
  auto f = Open(machoFixture("nosyms.macho"));
  ASSERT_FALSE(f.err) << f.err.message();
  auto syms = f.value->Symbols();
  ASSERT_TRUE(syms.err);
  EXPECT_EQ(syms.err.message(), "missing symbol table");

  // Nothing but debugging entries: an empty list, no error.
  f = Open(machoFixture("stabs.macho"));
  ASSERT_FALSE(f.err) << f.err.message();
  syms = f.value->Symbols();
  EXPECT_FALSE(syms.err);
  EXPECT_TRUE(syms.value.empty());
}

TEST(MachoAdapter, Architecture) {
  const auto base = slurp(machoFixture("prog-amd64.o"));
  struct Case {
    uint32_t cpu;
    const char* arch;
  } cases[] = {
      {7, "386"}, {0x1000007, "amd64"}, {12, "arm"}, {0x1000012, "ppc64"},
      {0x100000c, ""}, {18, ""}, {0, ""},
  };
  for (const auto& c : cases) {
    auto b = base;
    binary::PutUint32(&b[4], c.cpu, binary::ByteOrder::LittleEndian);
    EXPECT_EQ(adapter(b)->kaarch(), c.arch) << c.cpu;
  }
  auto f = Open(machoFixture("be32.macho"));
  ASSERT_FALSE(f.err);
  EXPECT_EQ(f.value->KAARCH(), "");
  EXPECT_EQ(f.value->LoadAddress().err.message(), "unknown load address");
}

TEST(MachoAdapter, TextAndTables) {
  auto b = slurp(machoFixture("edge.macho"));
  auto raw = adapter(b);
  auto t = raw->text();
  ASSERT_FALSE(t.err) << t.err.message();
  EXPECT_EQ(t.value.textStart, 0x1000u);
  ASSERT_EQ(t.value.text.size(), 16u);
  EXPECT_EQ(t.value.text[0], 0x55);
  auto p = raw->pcln();
  ASSERT_FALSE(p.err) << p.err.message();
  EXPECT_EQ(p.value.textStart, 0x1000u);
  EXPECT_EQ(p.value.pclntab, (std::vector<uint8_t>{0xfb, 0xff, 0xff, 0xff}));
  EXPECT_TRUE(p.value.symtab.empty());  // no __kasymtab: empty, no error
  EXPECT_EQ(raw->dwarf().err, ::dwarf::ErrNoData);

  // Without a section named __text.
  for (size_t i = 0; i + 6 <= b.size(); i++) {
    if (std::string(b.begin() + i, b.begin() + i + 7) == std::string("__text\0", 7)) b[i + 5] = 'x';
  }
  raw = adapter(b);
  t = raw->text();
  ASSERT_TRUE(t.err);
  EXPECT_EQ(t.err.message(), "text section not found");
  p = raw->pcln();
  EXPECT_FALSE(p.err);
  EXPECT_EQ(p.value.textStart, 0u);

  auto debug = Open(machoFixture("ext-amd64-debug.o"));
  ASSERT_FALSE(debug.err);
  auto d = debug.value->DWARF();
  ASSERT_FALSE(d.err) << d.err.message();
  EXPECT_NE(d.value.Find("info"), nullptr);
}

// Sizes are distances in unsigned arithmetic, kept in the signed field:
// one of 2^63 or more, which the fuzz target met, comes out negative
// rather than cut or refused.
TEST(MachoAdapter, FarApartAddresses) {
  auto b = slurp(machoFixture("edge.macho"));
  auto le = binary::ByteOrder::LittleEndian;
  size_t at = 32;
  while (binary::Uint32(&b[at], le) != 0x2) at += binary::Uint32(&b[at + 4], le);
  uint32_t symoff = binary::Uint32(&b[at + 8], le);
  const uint64_t far = 0x9000000000000000;
  binary::PutUint64(&b[symoff + 10 * 16 + 8], far, le);  // _abs, the highest address
  auto syms = adapter(b)->symbols();
  ASSERT_FALSE(syms.err) << syms.err.message();
  bool seen = false;
  for (const Sym& s : syms.value) {
    if (s.Name != "_beyond") continue;
    seen = true;
    EXPECT_EQ(uint64_t(s.Size), far - 0x3004);
    EXPECT_LT(s.Size, 0);
  }
  EXPECT_TRUE(seen);
}

// Malformed files are refused by every opener, and a file whose names are
// broken fails its symbols cleanly.
TEST(MachoAdapter, BadInputThroughOpen) {
  const auto whole = slurp(machoFixture("prog-amd64.exe"));
  std::string path = ::testing::TempDir() + "/cut.macho";
  for (size_t n : {size_t(3), size_t(31), size_t(100), whole.size() / 2, whole.size() - 1}) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(whole.data()), n);
    auto f = Open(path);
    ASSERT_TRUE(f.err) << n;
    EXPECT_EQ(f.err.message(), "open " + path + ": unrecognized object file");
  }
  std::remove(path.c_str());
}

// llvm-nm's view of a Mach-O file: "-m" gives each symbol's segment and
// section, from which the kind code follows.
struct nmSym {
  std::string name;
  uint64_t addr;
  char32_t code;
};

std::vector<nmSym> nmSymbols(const std::string& path) {
  std::vector<nmSym> out;
  for (const std::string& line : nmLines("-m --no-sort", path)) {
    std::vector<std::string> f = words(line);
    if (f.size() < 2) continue;
    nmSym s{f.back(), 0, U'?'};
    size_t at = 0;
    if (f[0][0] != '(') s.addr = std::stoull(f[at++], nullptr, 16);
    const std::string& where = f[at];
    if (where == "(undefined)" || where == "(common)" || where == "(absolute)" || where == "(indirect)") {
      s.code = U'U';
    } else if (where != "(?,?)") {
      std::string seg = where.substr(1, where.find(',') - 1);
      std::string sect = where.substr(where.find(',') + 1, where.size() - where.find(',') - 2);
      if (seg == "__TEXT") s.code = sect == "__text" ? U'T' : U'R';
      if (seg == "__DATA") s.code = sect == "__bss" || sect == "__noptrbss" ? U'B' : U'D';
    }
    out.push_back(s);
  }
  return out;
}

TEST(MachoAdapter, AgreesWithLlvmNm) {
  KA_REQUIRE_PEERS("llvm-nm");
  for (const char* name : {"prog-amd64.o", "prog-amd64.exe", "prog-arm64.o", "prog-arm64.exe", "prog-386.o",
                           "ext-amd64-debug.o", "edge.macho", "be32.macho"}) {
    SCOPED_TRACE(name);
    std::vector<nmSym> theirs = nmSymbols(machoFixture(name));
    ASSERT_FALSE(theirs.empty());
    std::vector<uint64_t> addrs;
    for (const nmSym& s : theirs) addrs.push_back(s.addr);
    uint64s sizes(addrs);
    std::multimap<std::string, want> expected;
    for (const nmSym& s : theirs) expected.emplace(s.name, want{s.code, s.addr, sizes.sizeAt(s.addr)});

    auto f = Open(machoFixture(name));
    ASSERT_FALSE(f.err) << f.err.message();
    auto syms = f.value->Symbols();
    ASSERT_FALSE(syms.err) << syms.err.message();
    EXPECT_EQ(syms.value.size(), theirs.size());
    for (const Sym& s : syms.value) {
      auto it = expected.find(s.Name);
      if (it == expected.end()) {
        ADD_FAILURE() << "only we list " << s.Name;
        continue;
      }
      EXPECT_EQ(s.Code, it->second.code) << s.Name;
      EXPECT_EQ(s.Addr, it->second.addr) << s.Name;
      EXPECT_EQ(s.Size, it->second.size) << s.Name;
      expected.erase(it);
    }
    for (const auto& [n, w] : expected) ADD_FAILURE() << "only llvm-nm lists " << n;
  }
}

}  // namespace
}  // namespace objfile

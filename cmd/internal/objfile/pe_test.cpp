#include "cmd/internal/objfile/pe.h"
#include "cmd/internal/objfile/nm_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "lib/binary/binary.h"
#include "lib/testutil/peer.h"

namespace objfile {
namespace {

std::string fixture(const std::string& name) { return std::string(KA_TEST_DIR) + "/testdata/" + name; }

std::vector<uint8_t> readFixture(const std::string& name) {
  std::ifstream in(fixture(name), std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// An adapter over bytes in memory, which must outlive it.
errors::Result<std::unique_ptr<rawFile>> adapt(const std::vector<uint8_t>& data, bool object = false) {
  auto r = std::make_unique<io::BytesReader>(data.data(), data.size());
  return object ? newCOFFFile(std::move(r), data.size()) : newPEFile(std::move(r), data.size());
}

// pe-edge.exe with the record of a named symbol at hand for patching.
struct edgeFile {
  std::vector<uint8_t> data = readFixture("pe-edge.exe");
  std::unique_ptr<io::BytesReader> r = std::make_unique<io::BytesReader>(data.data(), data.size());
  std::unique_ptr<pe::File> f = std::move(pe::File::NewFile(*r, data.size()).value);

  // The offset of the first record called name.
  size_t record(const std::string& name) const {
    const auto le = binary::ByteOrder::LittleEndian;
    size_t lfanew = binary::Uint32(&data[0x3c], le);
    size_t symtab = binary::Uint32(&data[lfanew + 4 + 8], le);
    size_t n = binary::Uint32(&data[lfanew + 4 + 12], le);
    auto text = [](const uint8_t* p, size_t max) {
      return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), max));
    };
    for (size_t i = 0; i < n; i++) {
      const uint8_t* p = &data[symtab + 18 * i];
      bool isLong = binary::Uint32(p, le) == 0;
      std::string have = isLong ? text(&data[symtab + 18 * n + binary::Uint32(p + 4, le)], 64) : text(p, 8);
      if (have == name) return symtab + 18 * i;
      i += p[17];
    }
    ADD_FAILURE() << name;
    return 0;
  }
  void setValue(const std::string& name, uint32_t v) {
    binary::PutUint32(&data[record(name) + 8], v, binary::ByteOrder::LittleEndian);
  }
  void setSection(const std::string& name, int16_t n) {
    binary::PutUint16(&data[record(name) + 12], uint16_t(n), binary::ByteOrder::LittleEndian);
  }
  // Parses the patched bytes again.
  const pe::File& reparse() {
    f = std::move(pe::File::NewFile(*r, data.size()).value);
    return *f;
  }
};

TEST(PEAdapter, SymbolsOfTheEdgeImage) {
  struct Want {
    char32_t code;
    uint64_t addr;
    int64_t size;
  };
  const uint64_t base = 0x123400000000;  // above four gigabytes
  const std::map<std::string, Want> want = {
      {".file", {U'?', 0, 0x12345678}},  // debug section number: raw value, not moved
      {"start", {U'T', base + 0x1000, 2}},
      {".text", {U'T', base + 0x1000, 2}},  // same address: both reach the next one
      {"_rt0_amd64_windows", {U'T', base + 0x1002, 4}},
      {"_rt0_386_windows", {U'T', base + 0x1002, 4}},  // a static symbol is not lower-cased
      {"last_code", {U'T', base + 0x1006, 0x1000 - 6}},
      {"runtime.symtab", {U'R', base + 0x2000, 4}},
      {"runtime.esymtab", {U'R', base + 0x2004, 8}},
      {"pclntab", {U'R', base + 0x2004, 8}},
      {"epclntab", {U'R', base + 0x200c, 0x1000 - 12}},
      {"counter", {U'D', base + 0x3000, 0x1008}},
      {"zeroed", {U'B', base + 0x4008, 0x1000 - 7}},
      {"in_an_odd_section", {U'?', base + 0x5001, 0}},  // neither code nor data; highest address
      {"absolute", {U'C', 0x12345678, int64_t(base + 0x1000 - 0x12345678)}},
      {"imported", {U'U', 0, 0x12345678}},  // raw value 0, and it takes part in the sizes
  };
  std::vector<uint8_t> data = readFixture("pe-edge.exe");  // read by the adapter: must outlive it
  auto f = adapt(data);
  ASSERT_FALSE(f.err) << f.err.message();
  auto syms = f.value->symbols();
  ASSERT_FALSE(syms.err) << syms.err.message();
  ASSERT_EQ(syms.value.size(), want.size());
  for (const Sym& s : syms.value) {
    auto it = want.find(s.Name);
    ASSERT_NE(it, want.end()) << s.Name;
    EXPECT_EQ(char(s.Code), char(it->second.code)) << s.Name;
    EXPECT_EQ(s.Addr, it->second.addr) << s.Name;
    EXPECT_EQ(s.Size, it->second.size) << s.Name;
    EXPECT_TRUE(s.Type.empty() && s.Relocs.empty());
  }
  EXPECT_EQ(syms.value.front().Name, ".file");  // table order
  EXPECT_EQ(syms.value.back().Name, "imported");
}

TEST(PEAdapter, BadSectionNumberFailsTheWholeTable) {
  for (int16_t n : {6, 0x7fff, -3, -32768}) {
    edgeFile e;
    e.setSection("counter", n);
    auto f = adapt(e.data);
    ASSERT_FALSE(f.err) << f.err.message();
    auto syms = f.value->symbols();
    ASSERT_TRUE(syms.err) << n;
    EXPECT_EQ(syms.err.message(), "invalid section number in symbol table");
    EXPECT_TRUE(syms.value.empty());
  }
}

TEST(PEAdapter, Architecture) {
  struct Case {
    const char* file;
    const char* arch;
  } cases[] = {
      {"pe-386.exe", "386"}, {"pe-lld-386.exe", "386"}, {"pe-amd64.exe", "amd64"},
      {"pe-lld-amd64.exe", "amd64"}, {"pe-edge.exe", "386"},  // both start-up symbols: 386 wins
      {"pe-nosyms.exe", ""},
  };
  for (const auto& c : cases) {
    auto data = readFixture(c.file);
    auto f = adapt(data);
    ASSERT_FALSE(f.err) << c.file;
    EXPECT_EQ(f.value->kaarch(), c.arch) << c.file;
  }
  // A start-up symbol outside every section does not count.
  edgeFile e;
  e.setSection("_rt0_386_windows", 0);
  EXPECT_EQ(adapt(e.data).value->kaarch(), "amd64");
}

TEST(PEAdapter, MarkerSymbols) {
  edgeFile e;
  const pe::File& f = *e.f;
  auto found = findPESymbol(f, "counter");
  ASSERT_FALSE(found.err);
  EXPECT_EQ(found.value->SectionNumber, 3);
  struct Case {
    const char* name;
    const char* err;
  } finds[] = {
      {"nothing", "no nothing symbol found"},
      {"imported", "symbol imported: invalid section number 0"},
      {"absolute", "symbol absolute: invalid section number -1"},
  };
  for (const auto& c : finds) {
    auto r = findPESymbol(f, c.name);
    ASSERT_TRUE(r.err) << c.name;
    EXPECT_EQ(r.err.message(), c.err);
  }

  auto table = loadPETable(f, "runtime.symtab", "runtime.esymtab");
  ASSERT_FALSE(table.err) << table.err.message();
  EXPECT_EQ(table.value, (std::vector<uint8_t>{0xaa, 0xbb, 0xcc, 0xdd}));
  auto empty = loadPETable(f, "pclntab", "runtime.esymtab");  // both at offset 4
  ASSERT_FALSE(empty.err);
  EXPECT_TRUE(empty.value.empty());
  struct Bad {
    const char* start;
    const char* end;
    const char* err;
  } bad[] = {
      {"runtime.symtab", "counter", "runtime.symtab and counter symbols must be in the same section"},
      {"pclntab", "runtime.symtab", "runtime.symtab symbol (offset 0) lies before pclntab symbol (offset 0x4)"},
      {"nothing", "runtime.esymtab", "no nothing symbol found"},
      {"runtime.symtab", "nothing", "no nothing symbol found"},
  };
  for (const auto& c : bad) {
    auto r = loadPETable(f, c.start, c.end);
    ASSERT_TRUE(r.err) << c.start << " " << c.end;
    EXPECT_EQ(r.err.message(), c.err);
  }
  // Markers beyond the twelve bytes of contents cut nothing.
  e.setValue("epclntab", 13);
  e.setValue("runtime.symtab", 0xffffffff);
  const pe::File& g = e.reparse();
  auto past = loadPETable(g, "pclntab", "epclntab");
  ASSERT_TRUE(past.err);
  EXPECT_EQ(past.err.message(), "symbol epclntab: offset 0xd beyond the 12 bytes of section .rdata");
  past = loadPETable(g, "runtime.symtab", "runtime.esymtab");
  ASSERT_TRUE(past.err);
  EXPECT_EQ(past.err.message(), "symbol runtime.symtab: offset 0xffffffff beyond the 12 bytes of section .rdata");
  e.setSection("epclntab", 7);
  auto beyond = findPESymbol(e.reparse(), "epclntab");
  ASSERT_TRUE(beyond.err);
  EXPECT_EQ(beyond.err.message(), "symbol epclntab: section number 7 is larger than max 5");
}

TEST(PEAdapter, LineTablesAndCode) {
  auto data = readFixture("pe-edge.exe");
  auto f = adapt(data);
  ASSERT_FALSE(f.err);
  // The symbol table under its long names, the line table under its short
  // ones once the long ones are missing.
  auto p = f.value->pcln();
  ASSERT_FALSE(p.err) << p.err.message();
  EXPECT_EQ(p.value.textStart, 0x123400001000u);
  EXPECT_EQ(p.value.symtab, (std::vector<uint8_t>{0xaa, 0xbb, 0xcc, 0xdd}));
  EXPECT_EQ(p.value.pclntab, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
  auto t = f.value->text();
  ASSERT_FALSE(t.err);
  EXPECT_EQ(t.value.textStart, 0x123400001000u);
  EXPECT_EQ(t.value.text, (std::vector<uint8_t>{0x90, 0xc3, 0x90, 0xc3, 0x90, 0xc3, 0x90, 0xc3}));
  EXPECT_EQ(f.value->loadAddress().err.message(), "unknown load address");

  // Without any marker the first attempt's error is the answer.
  auto plain = readFixture("pe-386.exe");
  auto g = adapt(plain);
  ASSERT_FALSE(g.err);
  auto none = g.value->pcln();
  ASSERT_TRUE(none.err);
  EXPECT_EQ(none.err.message(), "no runtime.pclntab symbol found");
  EXPECT_TRUE(none.value.symtab.empty() && none.value.pclntab.empty());
  EXPECT_EQ(none.value.textStart, 0u);

  // An object has no optional header: no image, no code or tables to show.
  auto obj = readFixture("pe-amd64.obj");
  auto o = adapt(obj, true);
  ASSERT_FALSE(o.err) << o.err.message();
  EXPECT_EQ(o.value->text().err.message(), "pe file format not recognized");
  EXPECT_EQ(o.value->pcln().err.message(), "pe file format not recognized");
}

TEST(PEAdapter, WhichFilesEachEntryTakes) {
  // Images go through newPEFile only, bare objects through newCOFFFile only.
  auto obj = readFixture("pe-amd64.obj");
  auto asImage = adapt(obj);
  ASSERT_TRUE(asImage.err);
  EXPECT_EQ(asImage.err.message(), "unrecognized PE format");
  auto exe = readFixture("pe-amd64.exe");
  EXPECT_TRUE(adapt(exe, true).err);
  // An object of a machine no toolchain here produces is not taken for one.
  std::vector<uint8_t> odd = obj;
  odd[0] = 0x34;
  odd[1] = 0x12;
  EXPECT_TRUE(adapt(odd, true).err);

  // Section-relative values stay as they are in an object (image base 0).
  auto o = adapt(obj, true);
  ASSERT_FALSE(o.err);
  auto syms = o.value->symbols();
  ASSERT_FALSE(syms.err);
  std::map<std::string, Sym> by;
  for (const Sym& s : syms.value) by[s.Name] = s;
  EXPECT_EQ(char(by["main"].Code), 'T');
  EXPECT_EQ(by["main"].Addr, 0xeu);
  EXPECT_EQ(char(by["table"].Code), 'R');
  EXPECT_EQ(char(by["counter"].Code), 'D');
}

TEST(PEAdapter, CodeListing) {
  auto data = readFixture("pe-edge.exe");
  auto f = adapt(data);
  ASSERT_FALSE(f.err);
  auto c = f.value->codeSections();
  ASSERT_FALSE(c.err) << c.err.message();
  const uint64_t base = 0x123400000000;
  EXPECT_FALSE(c.value.Relocatable);
  ASSERT_EQ(c.value.Sections.size(), 1u);
  EXPECT_EQ(c.value.Sections[0].Name, ".text");
  EXPECT_EQ(c.value.Sections[0].Addr, base + 0x1000);
  EXPECT_EQ(c.value.Sections[0].Data.size(), 8u);
  // Absolute, undefined and debugging symbols and the section symbol name
  // no address; of the rest only those in the code section start code.
  struct Want {
    std::string name;
    uint64_t addr;
    bool code, global;
  } want[] = {
      {"start", base + 0x1000, true, true},
      {"_rt0_amd64_windows", base + 0x1002, true, true},
      {"_rt0_386_windows", base + 0x1002, true, false},
      {"last_code", base + 0x1006, true, true},
      {"runtime.symtab", base + 0x2000, false, true},
      {"runtime.esymtab", base + 0x2004, false, true},
      {"pclntab", base + 0x2004, false, true},
      {"epclntab", base + 0x200c, false, true},
      {"counter", base + 0x3000, false, true},
      {"zeroed", base + 0x4008, false, true},
      {"in_an_odd_section", base + 0x5001, false, true},
  };
  ASSERT_EQ(c.value.Syms.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); i++) {
    const CodeSym& s = c.value.Syms[i];
    EXPECT_EQ(s.Name, want[i].name);
    EXPECT_EQ(s.Addr, want[i].addr) << s.Name;
    EXPECT_EQ(s.Code, want[i].code) << s.Name;
    EXPECT_EQ(s.Section, want[i].code ? 0 : -1) << s.Name;
    EXPECT_EQ(s.Global, want[i].global) << s.Name;
  }
}

TEST(PEAdapter, OverlappingCodeSectionsAreRefused) {
  // Every section made a code section over the same 2000 bytes: holding
  // them all would take several times the file's size.
  edgeFile e;
  const auto le = binary::ByteOrder::LittleEndian;
  size_t fh = binary::Uint32(&e.data[0x3c], le) + 4;
  size_t table = fh + 20 + binary::Uint16(&e.data[fh + 16], le);
  for (size_t i = 0; i < 5; i++) {
    uint8_t* sh = &e.data[table + 40 * i];
    binary::PutUint32(sh + 8, 0, le);         // VirtualSize
    binary::PutUint32(sh + 16, 2000, le);     // SizeOfRawData
    binary::PutUint32(sh + 20, 0x400, le);    // PointerToRawData
    binary::PutUint32(sh + 36, pe::IMAGE_SCN_CNT_CODE, le);
  }
  auto f = adapt(e.data);
  ASSERT_FALSE(f.err) << f.err.message();
  auto c = f.value->codeSections();
  ASSERT_TRUE(c.err);
  EXPECT_EQ(c.err.message(), "bad PE file: code sections overlap");
}

TEST(PEAdapter, DebuggingData) {
  auto data = readFixture("pe-amd64.exe");
  auto d = adapt(data).value->dwarf();
  ASSERT_FALSE(d.err) << d.err.message();
  EXPECT_NE(d.value.Find("info"), nullptr);
  EXPECT_NE(d.value.Find(".debug_abbrev"), nullptr);
}

TEST(PEAdapter, EveryTruncationAndCorruptionEndsCleanly) {
  auto full = readFixture("pe-edge.exe");
  for (size_t len = 0; len <= full.size(); len++) {
    std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len));
    auto f = adapt(cut);
    if (f.err) continue;
    auto syms = f.value->symbols();
    if (!syms.err) {
      for (const Sym& s : syms.value) EXPECT_NE(s.Code, 0u);
    }
    (void)f.value->pcln();
    (void)f.value->text();
    (void)f.value->kaarch();
    (void)f.value->dwarf();
  }
  // Every single byte set to 0xff in turn.
  for (size_t at = 0; at < full.size(); at++) {
    std::vector<uint8_t> bad = full;
    bad[at] = 0xff;
    auto f = adapt(bad);
    if (f.err) continue;
    auto syms = f.value->symbols();
    if (!syms.err) {
      EXPECT_LE(syms.value.size(), bad.size() / 18);
    }
    auto p = f.value->pcln();
    if (!p.err) {
      EXPECT_LE(p.value.symtab.size() + p.value.pclntab.size(), bad.size());
    }
  }
}

TEST(PEAdapter, NamesAndAddressesAgreeWithLlvmNm) {
  KA_REQUIRE_PEERS("llvm-nm");
  for (const char* name : {"pe-386.exe", "pe-amd64.exe", "pe-lld-386.exe", "pe-lld-amd64.exe", "pe-edge.exe"}) {
    SCOPED_TRACE(name);
    auto data = readFixture(name);
    auto f = adapt(data);
    ASSERT_FALSE(f.err);
    auto syms = f.value->symbols();
    ASSERT_FALSE(syms.err);
    std::multiset<std::pair<std::string, uint64_t>> ours;
    for (const Sym& s : syms.value) ours.emplace(s.Name, s.Code == U'U' ? 0 : s.Addr);
    EXPECT_EQ(ours, nmNameValues(fixture(name)));
  }
}

}  // namespace
}  // namespace objfile

#include "lib/macho/macho.h"

#include <gtest/gtest.h>

#include "lib/testutil/parse.h"

namespace macho {
namespace {

std::vector<uint8_t> slurp(const std::string& name) { return testutil::Bytes(std::string(KA_TEST_DIR) + "/testdata/" + name); }

using parsed = testutil::Parsed<File>;
parsed parse(std::vector<uint8_t> b) { return testutil::Parse<File>(std::move(b)); }

// The offset of the first load command of type cmd in a little-endian
// 64-bit file.
size_t commandAt(const std::vector<uint8_t>& b, uint32_t cmd) {
  auto le = binary::ByteOrder::LittleEndian;
  uint32_t n = binary::Uint32(&b[16], le);
  size_t at = 32;
  for (uint32_t i = 0; i < n; i++) {
    if (binary::Uint32(&b[at], le) == cmd) return at;
    at += binary::Uint32(&b[at + 4], le);
  }
  ADD_FAILURE() << "no load command " << cmd;
  return 0;
}

TEST(Reader, SectionsOfAllSegmentsInOrder) {
  auto b = slurp("edge.macho");
  parsed p = parse(b);
  ASSERT_FALSE(p.err) << p.err.message();
  EXPECT_EQ(p.f->Header().Cpu, CpuAmd64);
  EXPECT_EQ(p.f->Header().ByteOrder, binary::ByteOrder::LittleEndian);
  struct want {
    const char* seg;
    const char* name;
    uint64_t addr;
    std::vector<uint8_t> data;
  } sections[] = {
      {"__TEXT", "__text", 0x1000, {0x55, 0x48, 0x89, 0xe5, 0xb8, 1, 0, 0, 0, 0x5d, 0xc3, 0x90, 0x90, 0x90, 0x90, 0x90}},
      {"__TEXT", "__const", 0x1010, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"__DATA", "__data", 0x2000, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}},
      {"__DATA", "__bss", 0x2008, {}},  // zero-fill: no bytes in the file
      {"__DATA", "__noptrbss", 0x2018, {}},
      {"__DATA", "__kapclntab", 0x2028, {0xfb, 0xff, 0xff, 0xff}},
      {"__OTHER", "__stuff", 0x3000, {0xaa, 0xbb, 0xcc, 0xdd}},
  };
  ASSERT_EQ(p.f->Sections().size(), std::size(sections));
  for (size_t i = 0; i < std::size(sections); i++) {
    const Section& s = p.f->Sections()[i];
    EXPECT_EQ(s.Seg, sections[i].seg) << i;
    EXPECT_EQ(s.Name, sections[i].name) << i;
    EXPECT_EQ(s.Addr, sections[i].addr) << i;
    auto data = p.f->Data(s);
    ASSERT_FALSE(data.err) << data.err.message();
    EXPECT_EQ(data.value, sections[i].data) << i;
  }
  EXPECT_EQ(p.f->SectionByName("__stuff"), &p.f->Sections()[6]);
  EXPECT_EQ(p.f->SectionByName("__nothing"), nullptr);
}

TEST(Reader, BothByteOrdersAndWordSizes) {
  // The big-endian 32-bit file: one unnamed segment whose sections carry
  // their own segment names.
  auto b = slurp("be32.macho");
  parsed p = parse(b);
  ASSERT_FALSE(p.err) << p.err.message();
  EXPECT_EQ(p.f->Header().ByteOrder, binary::ByteOrder::BigEndian);
  EXPECT_EQ(p.f->Header().Cpu, CpuPpc);
  ASSERT_EQ(p.f->Sections().size(), 3u);
  EXPECT_EQ(p.f->Sections()[1].Seg, "__DATA");
  EXPECT_EQ(p.f->Data(p.f->Sections()[1]).value, (std::vector<uint8_t>{0, 0, 0, 1}));
  auto syms = p.f->Symbols();
  ASSERT_FALSE(syms.err) << syms.err.message();
  ASSERT_EQ(syms.value.size(), 5u);
  EXPECT_EQ(syms.value[1].Name, "_d");
  EXPECT_EQ(syms.value[1].Value, 8u);
  EXPECT_EQ(syms.value[1].Sect, 2);
  EXPECT_EQ(syms.value[4].Type, 0x64);  // a debugging entry is delivered as it is

  for (const char* name : {"prog-386.o", "prog-amd64.o", "prog-amd64.exe", "prog-arm64.o", "prog-arm64.exe"}) {
    auto bytes = slurp(name);
    parsed q = parse(bytes);
    ASSERT_FALSE(q.err) << name << ": " << q.err.message();
    EXPECT_TRUE(q.f->HasSymtab()) << name;
    auto s = q.f->Symbols();
    EXPECT_FALSE(s.err) << name;
    EXPECT_FALSE(s.value.empty()) << name;
  }
}

TEST(Reader, NoSymbolTable) {
  parsed p = parse(slurp("nosyms.macho"));
  ASSERT_FALSE(p.err) << p.err.message();
  EXPECT_FALSE(p.f->HasSymtab());
  auto syms = p.f->Symbols();
  EXPECT_FALSE(syms.err);
  EXPECT_TRUE(syms.value.empty());
}

TEST(Reader, DebuggingSections) {
  parsed p = parse(slurp("ext-amd64-debug.o"));
  ASSERT_FALSE(p.err) << p.err.message();
  auto d = p.f->DWARF();
  ASSERT_FALSE(d.err) << d.err.message();
  for (const char* name : {"info", "abbrev", "line", "str"}) {
    const dwarf::Section* s = d.value.Find(name);
    ASSERT_NE(s, nullptr) << name;
    EXPECT_FALSE(s->Bytes.empty()) << name;
  }
  // Sections of other segments are no debugging data.
  EXPECT_EQ(d.value.Find("text"), nullptr);
  EXPECT_EQ(parse(slurp("edge.macho")).f->DWARF().err, dwarf::ErrNoData);
}

TEST(Reader, RefusesOtherFiles) {
  struct Case {
    std::vector<uint8_t> bytes;
    std::string err;
  } cases[] = {
      {{}, "too short"},
      {{0xfe, 0xed}, "too short"},
      {{0xca, 0xfe, 0xba, 0xbe, 0, 0, 0, 2}, "universal"},
      {{0x7f, 'E', 'L', 'F', 2, 1, 1, 0}, "bad magic"},
      {{0xcf, 0xfa, 0xed, 0xfe, 7, 0, 0, 1}, "too short"},  // a 64-bit magic, no header
  };
  for (const auto& c : cases) {
    parsed p = parse(c.bytes);
    ASSERT_TRUE(p.err) << c.err;
    EXPECT_NE(p.err.message().find(c.err), std::string::npos) << p.err.message();
  }
}

// Every prefix of a fixture ends in an error, never in a crash or a read
// past the data: the string table is the last thing in these files.
TEST(Reader, TruncatedAtEveryOffset) {
  for (const char* name : {"edge.macho", "be32.macho", "prog-amd64.o", "prog-386.o"}) {
    auto whole = slurp(name);
    ASSERT_FALSE(whole.empty()) << name;
    for (size_t n = 0; n < whole.size(); n++) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
      parsed p = parse(cut);
      EXPECT_TRUE(p.err) << name << " cut at " << n;
    }
  }
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { binary::PutUint32(&b[at], v, binary::ByteOrder::LittleEndian); }

TEST(Reader, CorruptHeaders) {
  const auto edge = slurp("edge.macho");
  const size_t symtab = commandAt(edge, LoadCmdSymtab);
  const size_t text = commandAt(edge, LoadCmdSegment64);
  const size_t firstSection = text + 72;
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    std::string err;  // from NewFile, or when empty from Symbols
  } cases[] = {
      {"ncmds past sizeofcmds", 16, 1000, "more load commands than fit"},
      {"sizeofcmds past the file", 20, 0xffffff00, "load commands beyond end of file"},
      {"sizeofcmds too small for ncmds", 20, 24, "more load commands than fit"},
      {"cmdsize zero", text + 4, 0, "invalid load command size 0"},
      {"cmdsize past the commands", text + 4, 0x10000, "invalid load command size"},
      {"cmdsize below the segment header", text + 4, 16, "segment command too short"},
      {"nsects past the command", text + 64, 0x7fffffff, "sections beyond their segment command"},
      {"section offset past the file", firstSection + 48, 0xfffffff0, "contents beyond end of file"},
      {"section size past the file", firstSection + 40, 0x100000, "contents beyond end of file"},
      {"32-bit segment in a 64-bit file", text, LoadCmdSegment, "other word size"},
      {"symoff past the file", symtab + 8, 0xffffffff, "symbol table beyond end of file"},
      {"nsyms past the file", symtab + 12, 0x10000000, "symbol table beyond end of file"},
      {"stroff past the file", symtab + 16, 0xffffffff, "string table beyond end of file"},
      {"strsize past the file", symtab + 20, 0xffffffff, "string table beyond end of file"},
      {"symtab command too short", symtab + 4, 16, "symbol table command too short"},
  };
  for (const auto& c : cases) {
    auto b = edge;
    put32(b, c.at, c.value);
    parsed p = parse(b);
    ASSERT_TRUE(p.err) << c.what;
    EXPECT_NE(p.err.message().find(c.err), std::string::npos) << c.what << ": " << p.err.message();
  }

  // A name index past the string table fails the symbol table, not the file.
  auto b = edge;
  uint32_t symoff = binary::Uint32(&b[symtab + 8], binary::ByteOrder::LittleEndian);
  put32(b, symoff + 16, 0x7fffffff);
  parsed p = parse(b);
  ASSERT_FALSE(p.err) << p.err.message();
  auto syms = p.f->Symbols();
  ASSERT_TRUE(syms.err);
  EXPECT_NE(syms.err.message().find("beyond string table"), std::string::npos) << syms.err.message();

  // A zero-fill section may claim any size: it has no bytes in the file.
  b = edge;
  size_t data = text + binary::Uint32(&b[text + 4], binary::ByteOrder::LittleEndian);
  put32(b, data + 72 + 80 + 40, 0xfffffff0);  // __DATA,__bss
  p = parse(b);
  ASSERT_FALSE(p.err) << p.err.message();
  EXPECT_TRUE(p.f->Data(p.f->Sections()[3]).value.empty());
}

// A small 64-bit file of nothing but a symbol table, for tables no tool
// would write.
std::vector<uint8_t> symtabOnly(uint32_t nsyms, const std::string& strings, uint32_t strx) {
  auto le = binary::ByteOrder::LittleEndian;
  std::vector<uint8_t> b(32 + 24 + 16 * size_t(nsyms));
  binary::PutUint32(&b[0], Magic64, le);
  binary::PutUint32(&b[4], CpuAmd64, le);
  binary::PutUint32(&b[16], 1, le);
  binary::PutUint32(&b[20], 24, le);
  binary::PutUint32(&b[32], LoadCmdSymtab, le);
  binary::PutUint32(&b[36], 24, le);
  binary::PutUint32(&b[40], 56, le);
  binary::PutUint32(&b[44], nsyms, le);
  binary::PutUint32(&b[48], static_cast<uint32_t>(b.size()), le);
  binary::PutUint32(&b[52], static_cast<uint32_t>(strings.size()), le);
  for (uint32_t i = 0; i < nsyms; i++) {
    binary::PutUint32(&b[56 + 16 * size_t(i)], strx, le);
    b[56 + 16 * size_t(i) + 4] = 0xf;
  }
  b.insert(b.end(), strings.begin(), strings.end());
  return b;
}

TEST(Reader, NamesBoundedByTheFile) {
  // Every entry naming the same long string would copy it once per entry.
  std::string strings = std::string(1, '\0') + std::string(20000, 'x') + std::string(1, '\0');
  auto b = symtabOnly(4000, strings, 1);
  parsed p = parse(b);
  ASSERT_FALSE(p.err) << p.err.message();
  auto syms = p.f->Symbols();
  ASSERT_TRUE(syms.err);
  EXPECT_NE(syms.err.message().find("symbol names larger than the file allows"), std::string::npos);

  // Sharing a few names, as linkers do, is fine.
  b = symtabOnly(5, strings, 1);
  p = parse(b);
  syms = p.f->Symbols();
  ASSERT_FALSE(syms.err) << syms.err.message();
  EXPECT_EQ(syms.value.size(), 5u);
  EXPECT_EQ(syms.value[4].Name.size(), 20000u);

  // A name running to the end of the table without its NUL ends there.
  b = symtabOnly(1, std::string("\0abc", 4), 1);
  syms = parse(b).f->Symbols();
  ASSERT_FALSE(syms.err);
  EXPECT_EQ(syms.value[0].Name, "abc");
}

}  // namespace
}  // namespace macho

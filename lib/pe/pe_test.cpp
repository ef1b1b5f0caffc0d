#include "lib/pe/pe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "lib/binary/binary.h"

namespace pe {
namespace {

const std::string kFixtures = std::string(KA_SOURCE_DIR) + "/cmd/internal/objfile/testdata/";
constexpr binary::ByteOrder le = binary::ByteOrder::LittleEndian;

std::vector<uint8_t> readFixture(const std::string& name) {
  std::ifstream in(kFixtures + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A parse of bytes in memory, keeping the reader alive beside the file.
struct parsed {
  std::vector<uint8_t> data;
  std::unique_ptr<io::BytesReader> r;
  errors::Result<std::unique_ptr<File>> f;
};

std::unique_ptr<parsed> parse(std::vector<uint8_t> data) {
  auto p = std::make_unique<parsed>();
  p->data = std::move(data);
  p->r = std::make_unique<io::BytesReader>(p->data.data(), p->data.size());
  p->f = File::NewFile(*p->r, p->data.size());
  return p;
}

std::vector<std::string> symbolNames(const File& f) {
  std::vector<std::string> names;
  for (const Symbol& s : f.Symbols().value) names.push_back(s.Name);
  return names;
}

TEST(Headers, EachKindOfFile) {
  struct Case {
    const char* file;
    uint16_t machine;
    uint16_t magic;  // 0: no optional header
    uint64_t imageBase;
  } cases[] = {
      {"pe-386.exe", IMAGE_FILE_MACHINE_I386, IMAGE_NT_OPTIONAL_HDR32_MAGIC, 0x400000},
      {"pe-amd64.exe", IMAGE_FILE_MACHINE_AMD64, IMAGE_NT_OPTIONAL_HDR64_MAGIC, 0x140000000},
      {"pe-lld-386.exe", IMAGE_FILE_MACHINE_I386, IMAGE_NT_OPTIONAL_HDR32_MAGIC, 0x400000},
      {"pe-lld-amd64.exe", IMAGE_FILE_MACHINE_AMD64, IMAGE_NT_OPTIONAL_HDR64_MAGIC, 0x140000000},
      {"pe-edge.exe", IMAGE_FILE_MACHINE_AMD64, IMAGE_NT_OPTIONAL_HDR64_MAGIC, 0x123400000000},
      {"pe-amd64.obj", IMAGE_FILE_MACHINE_AMD64, 0, 0},
  };
  for (const auto& c : cases) {
    auto p = parse(readFixture(c.file));
    ASSERT_FALSE(p->f.err) << c.file << ": " << p->f.err.message();
    const File& f = *p->f.value;
    EXPECT_EQ(f.Header().Machine, c.machine) << c.file;
    EXPECT_EQ(f.IsImage(), c.magic != 0) << c.file;
    ASSERT_EQ(f.Optional().has_value(), c.magic != 0) << c.file;
    if (c.magic) {
      EXPECT_EQ(f.Optional()->Magic, c.magic) << c.file;
      EXPECT_EQ(f.Optional()->ImageBase, c.imageBase) << c.file;
    }
    const Section* text = f.SectionByName(".text");
    ASSERT_NE(text, nullptr) << c.file;
    EXPECT_TRUE(text->Characteristics & IMAGE_SCN_CNT_CODE) << c.file;
    ASSERT_FALSE(f.Symbols().err) << c.file << ": " << f.Symbols().err.message();
    EXPECT_FALSE(f.Symbols().value.empty()) << c.file;
  }
}

TEST(Names, LongNamesComeFromTheStringTable) {
  auto p = parse(readFixture("pe-amd64.exe"));
  ASSERT_FALSE(p->f.err);
  const File& f = *p->f.value;
  // The linker writes ".debug_info" as "/19" and so on.
  for (const char* name : {".debug_info", ".debug_abbrev", ".debug_line", ".debug_line_str"})
    EXPECT_NE(f.SectionByName(name), nullptr) << name;
  for (const Section& s : f.Sections()) EXPECT_NE(s.Name[0], '/') << s.Name;
  auto names = symbolNames(f);
  EXPECT_NE(std::find(names.begin(), names.end(), "a_function_with_a_long_name"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "main"), names.end());

  auto edge = parse(readFixture("pe-edge.exe"));
  ASSERT_FALSE(edge->f.err);
  EXPECT_EQ(edge->f.value->Sections().back().Name, ".a_long_section_name");
}

TEST(Symbols, AuxiliaryRecordsAreSkipped) {
  // ".file" and ".text" each carry one auxiliary record, which must not be
  // read as symbols of their own.
  auto p = parse(readFixture("pe-edge.exe"));
  ASSERT_FALSE(p->f.err);
  const File& f = *p->f.value;
  EXPECT_EQ(symbolNames(f), (std::vector<std::string>{
                                ".file", "start", "_rt0_amd64_windows", "_rt0_386_windows", ".text",
                                "last_code", "runtime.symtab", "runtime.esymtab", "pclntab", "epclntab",
                                "counter", "zeroed", "in_an_odd_section", "absolute", "imported"}));
  const auto& syms = f.Symbols().value;
  EXPECT_EQ(syms[0].SectionNumber, IMAGE_SYM_DEBUG);
  EXPECT_EQ(syms[13].SectionNumber, IMAGE_SYM_ABSOLUTE);
  EXPECT_EQ(syms[13].Value, 0x12345678u);
  EXPECT_EQ(syms[14].SectionNumber, IMAGE_SYM_UNDEFINED);
  EXPECT_EQ(syms[5].Value, 6u);
  EXPECT_EQ(syms[5].SectionNumber, 1);
}

TEST(Sections, ContentsEndAtTheVirtualSize) {
  auto p = parse(readFixture("pe-edge.exe"));
  ASSERT_FALSE(p->f.err);
  const File& f = *p->f.value;
  const Section* text = f.SectionByName(".text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->SizeOfRawData, 512u);  // padded to the file alignment
  auto code = f.Data(*text);
  ASSERT_FALSE(code.err);
  EXPECT_EQ(code.value, (std::vector<uint8_t>{0x90, 0xc3, 0x90, 0xc3, 0x90, 0xc3, 0x90, 0xc3}));
  // Uninitialised data has no bytes in the file.
  auto bss = f.Data(*f.SectionByName(".bss"));
  ASSERT_FALSE(bss.err);
  EXPECT_TRUE(bss.value.empty());
  // An object's sections have no virtual size: all raw data counts.
  auto obj = parse(readFixture("pe-amd64.obj"));
  ASSERT_FALSE(obj->f.err);
  const Section* otext = obj->f.value->SectionByName(".text");
  ASSERT_NE(otext, nullptr);
  EXPECT_EQ(obj->f.value->Data(*otext).value.size(), otext->SizeOfRawData);
}

TEST(Debugging, SectionsUnderTheirLongNames) {
  auto p = parse(readFixture("pe-amd64.exe"));
  ASSERT_FALSE(p->f.err);
  auto d = p->f.value->DWARF();
  ASSERT_FALSE(d.err) << d.err.message();
  const dwarf::Section* info = d.value.Find("info");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->Name, ".debug_info");
  EXPECT_FALSE(info->Bytes.empty());

  auto none = parse(readFixture("pe-386.exe"));
  ASSERT_FALSE(none->f.err);
  EXPECT_EQ(none->f.value->DWARF().err, dwarf::ErrNoData);
}

// Offsets into pe-edge.exe, a 64-bit image.
struct edgeFile {
  std::vector<uint8_t> data = readFixture("pe-edge.exe");
  uint32_t lfanew() const { return binary::Uint32(&data[0x3c], le); }
  size_t fileHeader() const { return lfanew() + 4; }
  size_t optionalHeader() const { return fileHeader() + 20; }
  size_t section(size_t i) const {
    return optionalHeader() + binary::Uint16(&data[fileHeader() + 16], le) + 40 * i;
  }
  uint32_t symtab() const { return binary::Uint32(&data[fileHeader() + 8], le); }
  uint32_t nsyms() const { return binary::Uint32(&data[fileHeader() + 12], le); }
  size_t symbol(size_t record) const { return symtab() + 18 * record; }
  size_t strings() const { return symbol(nsyms()); }
  void put16(size_t at, uint16_t v) { binary::PutUint16(&data[at], v, le); }
  void put32(size_t at, uint32_t v) { binary::PutUint32(&data[at], v, le); }
};

TEST(Hostile, CorruptHeadersAreRefused) {
  struct Case {
    const char* what;
    std::function<void(edgeFile&)> corrupt;
  } cases[] = {
      {"signature", [](edgeFile& e) { e.data[e.lfanew() + 1] = 'X'; }},
      {"signature offset beyond the end", [](edgeFile& e) { e.put32(0x3c, uint32_t(e.data.size()) - 8); }},
      {"signature offset wraps", [](edgeFile& e) { e.put32(0x3c, 0xffffffff); }},
      {"optional header beyond the end", [](edgeFile& e) { e.put16(e.fileHeader() + 16, 0xffff); }},
      {"optional header too small", [](edgeFile& e) { e.put16(e.fileHeader() + 16, 16); }},
      {"unknown optional header magic", [](edgeFile& e) { e.put16(e.optionalHeader(), 0x107); }},
      {"too many sections", [](edgeFile& e) { e.put16(e.fileHeader() + 2, 0xffff); }},
      {"symbol table beyond the end", [](edgeFile& e) { e.put32(e.fileHeader() + 12, 0x10000000); }},
      {"symbol table offset beyond the end", [](edgeFile& e) { e.put32(e.fileHeader() + 8, 0xfffffff0); }},
      {"string table beyond the end", [](edgeFile& e) { e.put32(e.strings(), 0x7fffffff); }},
      {"long section name beyond the string table",
       [](edgeFile& e) { std::memcpy(&e.data[e.section(4)], "/9999\0\0\0", 8); }},
      {"long section name in the size field",
       [](edgeFile& e) { std::memcpy(&e.data[e.section(4)], "/0\0\0\0\0\0\0", 8); }},
      {"section contents beyond the end", [](edgeFile& e) { e.put32(e.section(0) + 16, 0x7fffffff); }},
      {"section contents offset wraps", [](edgeFile& e) { e.put32(e.section(0) + 20, 0xffffff00); }},
  };
  for (const auto& c : cases) {
    edgeFile e;
    c.corrupt(e);
    auto p = parse(e.data);
    EXPECT_TRUE(p->f.err) << c.what;
  }
  // Too short for any header.
  for (std::string bytes : {std::string(), std::string("M"), std::string("MZ"), std::string(19, 0)})
    EXPECT_TRUE(parse(std::vector<uint8_t>(bytes.begin(), bytes.end()))->f.err) << bytes.size();
}

TEST(Hostile, CorruptSymbolTablesFailInSymbols) {
  struct Case {
    const char* what;
    std::function<void(edgeFile&)> corrupt;
  } cases[] = {
      // Record 2 ("start", after ".file" and its auxiliary record) gets a
      // long name outside the table.
      {"long name beyond the string table", [](edgeFile& e) {
         e.put32(e.symbol(2), 0);
         e.put32(e.symbol(2) + 4, 0x7ffffff0);
       }},
      {"long name in the size field", [](edgeFile& e) {
         e.put32(e.symbol(2), 0);
         e.put32(e.symbol(2) + 4, 2);
       }},
      // The last record ("imported") claims auxiliary records past the end.
      {"auxiliary records beyond the table", [](edgeFile& e) { e.data[e.symbol(e.nsyms() - 1) + 17] = 1; }},
  };
  for (const auto& c : cases) {
    edgeFile e;
    c.corrupt(e);
    auto p = parse(e.data);
    ASSERT_FALSE(p->f.err) << c.what << ": " << p->f.err.message();
    EXPECT_TRUE(p->f.value->Symbols().err) << c.what;
    EXPECT_TRUE(p->f.value->Symbols().value.empty()) << c.what;
  }
}

// A COFF object of n symbol records that all name one string of len bytes.
std::vector<uint8_t> sharedNames(uint32_t n, uint32_t len) {
  std::vector<uint8_t> obj(20 + 18 * n + 4 + len + 1, 0);
  binary::PutUint16(&obj[0], IMAGE_FILE_MACHINE_AMD64, le);
  binary::PutUint32(&obj[8], 20, le);
  binary::PutUint32(&obj[12], n, le);
  for (uint32_t i = 0; i < n; i++) binary::PutUint32(&obj[20 + 18 * i + 4], 4, le);
  size_t strings = 20 + 18 * n;
  binary::PutUint32(&obj[strings], len + 5, le);
  std::fill(obj.begin() + strings + 4, obj.end() - 1, 'x');
  return obj;
}

TEST(Hostile, SharedLongNamesCannotMultiplyMemory) {
  // 2000 names of 4000 bytes would be over 200 times the file's size.
  const uint32_t len = 4000;
  auto p = parse(sharedNames(2000, len));
  ASSERT_FALSE(p->f.err) << p->f.err.message();
  ASSERT_TRUE(p->f.value->Symbols().err);
  EXPECT_EQ(p->f.value->Symbols().err.message(), "bad PE file: symbol names too long for the file");

  // A few such names are fine.
  auto few = parse(sharedNames(5, len));
  ASSERT_FALSE(few->f.err);
  ASSERT_FALSE(few->f.value->Symbols().err) << few->f.value->Symbols().err.message();
  EXPECT_EQ(few->f.value->Symbols().value[4].Name, std::string(len, 'x'));
}

TEST(Hostile, EveryTruncationIsHandled) {
  struct Case {
    const char* name;
    bool endsWithStrings;  // lld-link pads the file after its string table
  } cases[] = {{"pe-edge.exe", true}, {"pe-amd64.obj", true}, {"pe-lld-386.exe", false}};
  for (const auto& [name, endsWithStrings] : cases) {
    auto full = readFixture(name);
    for (size_t len = 0; len < full.size(); len++) {
      auto p = parse(std::vector<uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len)));
      if (p->f.err) continue;
      // What parsed must only describe bytes that are there.
      const File& f = *p->f.value;
      for (const Section& s : f.Sections()) {
        auto d = f.Data(s);
        ASSERT_FALSE(d.err) << name << " cut at " << len;
        EXPECT_LE(d.value.size(), len);
      }
      const auto& syms = f.Symbols();
      if (!syms.err) {
        EXPECT_LE(syms.value.size() * 18, len);
      }
      (void)f.DWARF();
    }
    if (!endsWithStrings) continue;
    // The symbol and string tables sit at the end, so any cut loses them.
    std::vector<uint8_t> cut(full.begin(), full.end() - 1);
    auto p = parse(cut);
    EXPECT_TRUE(p->f.err || p->f.value->Symbols().err) << name;
  }
}

}  // namespace
}  // namespace pe

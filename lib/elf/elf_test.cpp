#include "lib/elf/elf.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "lib/testutil/testutil.h"

namespace elf {
namespace {

const std::string kFixtures = std::string(KA_SOURCE_DIR) + "/cmd/internal/objfile/testdata/";

std::vector<uint8_t> readFixture(const std::string& name) {
  std::ifstream in(kFixtures + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A parse of bytes in memory, keeping the reader alive beside the file.
struct parsed {
  std::unique_ptr<io::BytesReader> r;
  errors::Result<std::unique_ptr<File>> f;
};

parsed parse(const std::vector<uint8_t>& data) {
  parsed p;
  p.r = std::make_unique<io::BytesReader>(data.data(), data.size());
  p.f = File::NewFile(*p.r, data.size());
  return p;
}

TEST(Header, FixturesOfEachClassAndOrder) {
  struct Case {
    const char* file;
    uint8_t cls;
    binary::ByteOrder order;
    uint16_t machine;
    bool linked;
  } cases[] = {
      {"prog-amd64.exe", ELFCLASS64, binary::ByteOrder::LittleEndian, EM_X86_64, true},
      {"prog-386.o", ELFCLASS32, binary::ByteOrder::LittleEndian, EM_386, false},
      {"prog-arm.exe", ELFCLASS32, binary::ByteOrder::LittleEndian, EM_ARM, true},
      {"prog-arm64.o", ELFCLASS64, binary::ByteOrder::LittleEndian, EM_AARCH64, false},
      {"prog-ppc64.exe", ELFCLASS64, binary::ByteOrder::BigEndian, EM_PPC64, true},
      {"prog-ppc64le.o", ELFCLASS64, binary::ByteOrder::LittleEndian, EM_PPC64, false},
      {"prog-s390x.o", ELFCLASS64, binary::ByteOrder::BigEndian, EM_S390, false},
      {"be32.elf", ELFCLASS32, binary::ByteOrder::BigEndian, 8, true},
  };
  for (const auto& c : cases) {
    auto data = readFixture(c.file);
    auto p = parse(data);
    ASSERT_FALSE(p.f.err) << c.file << ": " << p.f.err.message();
    const File& f = *p.f.value;
    EXPECT_EQ(f.Header().Class, c.cls) << c.file;
    EXPECT_EQ(f.Header().ByteOrder, c.order) << c.file;
    EXPECT_EQ(f.Header().Machine, c.machine) << c.file;
    EXPECT_EQ(f.Progs().empty(), !c.linked) << c.file;
    ASSERT_NE(f.SectionByName(".text"), nullptr) << c.file;
    ASSERT_NE(f.SectionByName(".symtab"), nullptr) << c.file;
    EXPECT_EQ(f.SectionByName(".no-such"), nullptr);
    auto syms = f.Symbols();
    ASSERT_FALSE(syms.err) << c.file << ": " << syms.err.message();
    EXPECT_FALSE(syms.value.empty());
  }
}

TEST(Sections, BigEndian32Fields) {
  auto data = readFixture("be32.elf");
  auto p = parse(data);
  ASSERT_FALSE(p.f.err);
  const File& f = *p.f.value;
  const Section* text = f.SectionByName(".text");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->Addr, 0x400100u);
  EXPECT_EQ(text->Flags, SHF_ALLOC | SHF_EXECINSTR);
  auto bytes = f.Data(*text);
  ASSERT_FALSE(bytes.err);
  EXPECT_EQ(bytes.value, (std::vector<uint8_t>{0x03, 0xe0, 0x00, 0x08, 0, 0, 0, 0}));
  ASSERT_EQ(f.Progs().size(), 2u);
  EXPECT_EQ(f.Progs()[1].Type, PT_LOAD);
  EXPECT_EQ(f.Progs()[1].Vaddr, 0x400000u);

  auto syms = f.Symbols();
  ASSERT_FALSE(syms.err);
  ASSERT_EQ(syms.value.size(), 3u);  // the null entry is not listed
  EXPECT_EQ(syms.value[0].Name, "__start");
  EXPECT_EQ(syms.value[0].Value, 0x400100u);
  EXPECT_EQ(syms.value[0].Size, 8u);
  EXPECT_EQ(syms.value[0].Bind(), STB_GLOBAL);
  EXPECT_EQ(syms.value[2].Name, "local_fn");
  EXPECT_EQ(syms.value[2].Bind(), STB_LOCAL);
}

TEST(Sections, NoBitsHasNoContents) {
  auto data = readFixture("edge.elf");
  auto p = parse(data);
  ASSERT_FALSE(p.f.err);
  const Section* bss = p.f.value->SectionByName(".bss");
  ASSERT_NE(bss, nullptr);
  EXPECT_EQ(bss->Size, 16u);
  auto bytes = p.f.value->Data(*bss);
  EXPECT_FALSE(bytes.err);
  EXPECT_TRUE(bytes.value.empty());
}

// Field offsets of a 64-bit header and section header.
constexpr size_t kShoff = 40, kPhoff = 32, kPhnum = 56, kShentsize = 58, kShnum = 60, kShstrndx = 62;
constexpr size_t kShName = 0, kShLink = 40, kShOffset = 24, kShSize = 32, kShEnt = 64;

struct edgeFile {
  std::vector<uint8_t> data = readFixture("edge.elf");
  const binary::ByteOrder le = binary::ByteOrder::LittleEndian;
  uint64_t shoff() const { return binary::Uint64(&data[kShoff], le); }
  uint16_t shnum() const { return binary::Uint16(&data[kShnum], le); }
  size_t sectionIndex(const std::string& name) const {
    std::vector<uint8_t> copy = data;
    auto p = parse(copy);
    const auto& secs = p.f.value->Sections();
    for (size_t i = 0; i < secs.size(); i++)
      if (secs[i].Name == name) return i;
    ADD_FAILURE() << name;
    return 0;
  }
  uint8_t* section(size_t i) { return &data[shoff() + i * kShEnt]; }
  void put16(size_t at, uint16_t v) { binary::PutUint16(&data[at], v, le); }
  void put32(uint8_t* p, uint32_t v) { binary::PutUint32(p, v, le); }
  void put64(uint8_t* p, uint64_t v) { binary::PutUint64(p, v, le); }
};

TEST(Hostile, CorruptHeadersAreRefused) {
  struct Case {
    const char* what;
    std::function<void(edgeFile&)> corrupt;
  } cases[] = {
      {"bad magic", [](edgeFile& e) { e.data[1] = 'X'; }},
      {"unknown class", [](edgeFile& e) { e.data[4] = 3; }},
      {"unknown byte order", [](edgeFile& e) { e.data[5] = 0; }},
      {"unknown version", [](edgeFile& e) { e.data[6] = 2; }},
      {"section table beyond the end", [](edgeFile& e) { e.put64(&e.data[kShoff], e.data.size()); }},
      {"section table offset wraps", [](edgeFile& e) { e.put64(&e.data[kShoff], ~uint64_t(0) - 8); }},
      {"too many sections", [](edgeFile& e) { e.put16(kShnum, 0xfeff); }},
      {"section entries too small", [](edgeFile& e) { e.put16(kShentsize, 8); }},
      {"name table index out of range", [](edgeFile& e) { e.put16(kShstrndx, e.shnum()); }},
      {"name table not a string table", [](edgeFile& e) { e.put16(kShstrndx, 1); }},
      {"section name beyond its table", [](edgeFile& e) { e.put32(e.section(1) + kShName, 0xfffffff0); }},
      {"section contents beyond the end",
       [](edgeFile& e) { e.put64(e.section(1) + kShSize, e.data.size()); }},
      {"section contents offset wraps", [](edgeFile& e) {
         e.put64(e.section(1) + kShOffset, ~uint64_t(0) - 2);
         e.put64(e.section(1) + kShSize, 16);
       }},
      {"extended section count too large", [](edgeFile& e) {
         e.put16(kShnum, 0);
         e.put64(e.section(0) + kShSize, uint64_t(1) << 40);
       }},
      {"program headers beyond the end", [](edgeFile& e) {
         e.put16(kPhnum, 0xffff);
         e.put64(&e.data[kPhoff], 64);
         e.put16(54, 56);
       }},
      {"program header entries too small", [](edgeFile& e) {
         e.put16(kPhnum, 1);
         e.put16(54, 4);
       }},
  };
  for (const auto& c : cases) {
    edgeFile e;
    c.corrupt(e);
    auto p = parse(e.data);
    EXPECT_TRUE(p.f.err) << c.what;
  }
}

TEST(Hostile, CorruptSymbolTablesFailInSymbols) {
  struct Case {
    const char* what;
    std::function<void(edgeFile&)> corrupt;
  } cases[] = {
      {"string table index out of range",
       [](edgeFile& e) { e.put32(e.section(e.sectionIndex(".symtab")) + kShLink, 0x7fff); }},
      {"name offset beyond the string table", [](edgeFile& e) {
         uint8_t* sh = e.section(e.sectionIndex(".symtab"));
         uint64_t off = binary::Uint64(sh + kShOffset, e.le);
         e.put32(&e.data[off + 24 * 3], 0x7ffffff0);  // third entry's st_name
       }},
      {"table size not a multiple of the entry", [](edgeFile& e) {
         uint8_t* sh = e.section(e.sectionIndex(".symtab"));
         e.put64(sh + kShSize, binary::Uint64(sh + kShSize, e.le) - 1);
       }},
  };
  for (const auto& c : cases) {
    edgeFile e;
    c.corrupt(e);
    auto p = parse(e.data);
    ASSERT_FALSE(p.f.err) << c.what << ": " << p.f.err.message();
    auto syms = p.f.value->Symbols();
    EXPECT_TRUE(syms.err) << c.what;
    EXPECT_TRUE(syms.value.empty()) << c.what;
  }
}

// Headers claiming far more than the file holds end in an error, and
// reading them never takes memory beyond a small multiple of the file:
// each runs in a child whose address space may grow by 16 MiB only.
TEST(Hostile, HugeClaimsStayWithinMemory) {
  if (testutil::Sanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  struct Case {
    const char* what;
    std::function<void(edgeFile&)> corrupt;
  } cases[] = {
      {"billions of sections", [](edgeFile& e) {
         e.put16(kShnum, 0);
         e.put64(e.section(0) + kShSize, uint64_t(1) << 34);
       }},
      {"billions of symbols", [](edgeFile& e) {
         e.put64(e.section(e.sectionIndex(".symtab")) + kShSize, uint64_t(24) << 32);
       }},
      {"string table past the end", [](edgeFile& e) {
         uint8_t* symtab = e.section(e.sectionIndex(".symtab"));
         uint8_t* strtab = e.section(binary::Uint32(symtab + kShLink, e.le));
         e.put64(strtab + kShOffset, e.data.size() - 4);
         e.put64(strtab + kShSize, uint64_t(1) << 33);
       }},
      {"every program header", [](edgeFile& e) {
         e.put16(kPhnum, 0xffff);
         e.put16(54, 0xffff);
       }},
  };
  for (const auto& c : cases) {
    edgeFile e;
    c.corrupt(e);
    bool refused = testutil::WithinAddressSpace(16 << 20, [&e] {
      auto p = parse(e.data);
      if (p.f.err) return true;
      if (!p.f.value->Symbols().err) return false;
      for (const Section& s : p.f.value->Sections()) (void)p.f.value->Data(s);
      (void)p.f.value->DWARF();
      return true;
    });
    EXPECT_TRUE(refused) << c.what;
  }
  // The limit itself bites: an allocation of 1 GiB fails in the child.
  EXPECT_FALSE(testutil::WithinAddressSpace(16 << 20, [] { return std::vector<uint8_t>(1 << 30, 1).size() > 0; }));
}

TEST(Hostile, ExtendedNumbering) {
  // Counts that do not fit the header live in section 0; a reader that
  // honours them sees the same file.
  edgeFile e;
  uint16_t n = e.shnum(), strndx = binary::Uint16(&e.data[kShstrndx], e.le);
  e.put16(kShnum, 0);
  e.put64(e.section(0) + kShSize, n);
  e.put16(kShstrndx, SHN_XINDEX);
  e.put32(e.section(0) + kShLink, strndx);
  auto p = parse(e.data);
  ASSERT_FALSE(p.f.err) << p.f.err.message();
  EXPECT_EQ(p.f.value->Sections().size(), n);
  EXPECT_NE(p.f.value->SectionByName(".rodata"), nullptr);
  EXPECT_EQ(p.f.value->Sections()[0].Size, 0u);  // section 0 reads as the null section
  EXPECT_FALSE(p.f.value->Symbols().err);
}

TEST(Hostile, EveryTruncationIsHandled) {
  for (const char* name : {"edge.elf", "be32.elf", "prog-ppc64.exe"}) {
    auto full = readFixture(name);
    for (size_t len = 0; len < full.size(); len++) {
      std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(len));
      auto p = parse(cut);
      if (p.f.err) continue;
      // What parsed must only describe bytes that are there.
      for (const Section& s : p.f.value->Sections()) {
        auto d = p.f.value->Data(s);
        if (!d.err && s.Type != SHT_NOBITS) {
          EXPECT_EQ(d.value.size(), s.Size);
        }
      }
      (void)p.f.value->Symbols();
    }
    // The section table sits at the end, so any cut loses it.
    EXPECT_TRUE(parse(std::vector<uint8_t>(full.begin(), full.end() - 1)).f.err) << name;
  }
}

TEST(Hostile, OverlappingDebugSectionsAreRefused) {
  // Every section made a debugging section over the whole file: reading
  // them all would take many times the file's size.
  edgeFile e;
  uint8_t* info = e.section(e.sectionIndex(".debug_info"));
  uint32_t name = binary::Uint32(info + kShName, e.le);
  for (size_t i = 1; i < e.shnum(); i++) {
    uint8_t* sh = e.section(i);
    if (binary::Uint32(sh + 4, e.le) == SHT_STRTAB) continue;  // keep the names readable
    e.put32(sh + kShName, name);
    e.put32(sh + 4, SHT_PROGBITS);
    e.put64(sh + kShOffset, 0);
    e.put64(sh + kShSize, e.data.size());
  }
  auto p = parse(e.data);
  ASSERT_FALSE(p.f.err) << p.f.err.message();
  auto d = p.f.value->DWARF();
  ASSERT_TRUE(d.err);
  EXPECT_EQ(d.err.message(), "bad ELF file: debugging sections overlap");
}

TEST(Hostile, SharedLongNamesAreBounded) {
  // Every symbol names one long string appended to the file: the copies
  // together would be many times the file, so the table is refused.
  edgeFile e;
  size_t strOff = e.data.size();
  e.data.insert(e.data.end(), 64 * 1024, 'a');
  e.data.push_back(0);
  uint8_t* symtab = e.section(e.sectionIndex(".symtab"));
  uint8_t* strtab = e.section(binary::Uint32(symtab + kShLink, e.le));
  e.put64(strtab + kShOffset, strOff);
  e.put64(strtab + kShSize, e.data.size() - strOff);
  uint64_t off = binary::Uint64(symtab + kShOffset, e.le), size = binary::Uint64(symtab + kShSize, e.le);
  ASSERT_GT(size / 24, 8u);
  for (uint64_t at = off + 24; at < off + size; at += 24) e.put32(&e.data[at], 0);
  auto p = parse(e.data);
  ASSERT_FALSE(p.f.err) << p.f.err.message();
  auto syms = p.f.value->Symbols();
  ASSERT_TRUE(syms.err);
  EXPECT_EQ(syms.err.message(), "bad ELF file: symbol names too long for the file");

  // A few entries sharing it stay within the bound and list.
  for (uint64_t at = off + 24 * 4; at < off + size; at += 24) e.put32(&e.data[at], 64 * 1024);
  auto q = parse(e.data);
  ASSERT_FALSE(q.f.err);
  EXPECT_FALSE(q.f.value->Symbols().err);
}

TEST(Symbols, NoSymbolSection) {
  auto data = readFixture("dynonly.elf");
  auto p = parse(data);
  ASSERT_FALSE(p.f.err);
  auto syms = p.f.value->Symbols();
  EXPECT_EQ(syms.err, ErrNoSymbols);
  EXPECT_EQ(syms.err.message(), "no symbol section");
}

}  // namespace
}  // namespace elf

#include "cmd/internal/objfile/objfile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "cmd/internal/objfile/openers.h"

namespace objfile {
namespace {

std::string fixture(const std::string& name) { return std::string(KA_TEST_DIR) + "/testdata/" + name; }

std::unique_ptr<File> mustOpen(const std::string& name) {
  auto f = Open(fixture(name));
  EXPECT_FALSE(f.err) << f.err.message();
  return std::move(f.value);
}

// Number of open descriptors of this process, or -1 where that is not known.
int openDescriptors() {
  std::error_code ec;
  auto it = std::filesystem::directory_iterator("/proc/self/fd", ec);
  if (ec) return -1;
  return static_cast<int>(std::distance(it, std::filesystem::directory_iterator()));
}

// Open hands each file to the reader of its format: the listing Open
// gives is that reader's own, and no reader offered the file before it
// takes it.
TEST(Openers, EachFormatOpensWithItsReader) {
  const struct {
    std::string path;
    openerFunc reader;
  } cases[] = {
      {fixture("prog-amd64.o"), openElf},
      {fixture("be32.elf"), openElf},
      {std::string(KA_SOURCE_DIR) + "/samples/kaobj/hello.a", openKaobj},
      {std::string(KA_SOURCE_DIR) + "/lib/macho/testdata/edge.macho", openMacho},
      {fixture("pe-386.exe"), openPE},
  };
  auto listing = [](errors::Result<std::vector<Sym>> syms) {
    std::string out = syms.err ? "error: " + syms.err.message() : "";
    sortByAddr(syms.value);
    std::multiset<std::string> lines;
    for (const Sym& s : syms.value)
      lines.insert(s.Name + " " + std::to_string(s.Addr) + " " + std::to_string(s.Size) + " " + char(s.Code));
    for (const std::string& l : lines) out += l + "\n";
    return out;
  };
  for (const auto& c : cases) {
    auto opened = io::File::Open(c.path);
    ASSERT_FALSE(opened.err) << opened.err.message();
    auto direct = c.reader(*opened.value);
    ASSERT_FALSE(direct.err) << c.path << ": " << direct.err.message();
    std::string want = listing(direct.value->symbols());
    opened.value->Close();
    bool earlier = true;
    for (openerFunc o : openers) {
      if (o == c.reader) {
        earlier = false;
        break;
      }
      auto f = io::File::Open(c.path);
      ASSERT_FALSE(f.err);
      EXPECT_TRUE(o(*f.value).err) << c.path << " is taken by a reader offered it earlier";
      f.value->Close();
    }
    EXPECT_FALSE(earlier) << c.path << ": its reader is not offered";
    auto f = Open(c.path);
    ASSERT_FALSE(f.err) << f.err.message();
    EXPECT_EQ(listing(f.value->Symbols()), want) << c.path;
    EXPECT_FALSE(want.empty());
    f.value->Close();
  }
}

TEST(Open, Failures) {
  // A file that cannot be opened: the system's error, naming the file.
  auto missing = Open(fixture("no-such-file"));
  ASSERT_TRUE(missing.err);
  EXPECT_NE(missing.err.message().find("no-such-file"), std::string::npos);
  EXPECT_EQ(missing.err.message().find("unrecognized"), std::string::npos);

  // A file no reader accepts is closed again, and the error names it as given.
  int before = openDescriptors();
  for (const char* name : {"prog.c", "make-fixtures.sh"}) {
    std::string path = fixture(name);
    auto r = Open(path);
    ASSERT_TRUE(r.err);
    EXPECT_EQ(r.err.message(), "open " + path + ": unrecognized object file");
  }
  if (before >= 0) {
    EXPECT_EQ(openDescriptors(), before);
  }
}

TEST(Symbols, SortedByAddress) {
  for (const char* name : {"edge.elf", "prog-amd64.exe", "prog-ppc64.exe", "be32.elf"}) {
    auto f = mustOpen(name);
    auto syms = f->Symbols();
    ASSERT_FALSE(syms.err) << name;
    ASSERT_FALSE(syms.value.empty()) << name;
    EXPECT_TRUE(std::is_sorted(syms.value.begin(), syms.value.end(),
                               [](const Sym& a, const Sym& b) { return a.Addr < b.Addr; }))
        << name;
    // Asking again gives the same symbols.
    auto again = f->Symbols();
    EXPECT_EQ(again.value.size(), syms.value.size());
    EXPECT_FALSE(f->Close());
  }
}

// A closed handle answers every call with an error instead of reaching
// the adapter it no longer has; closing it again does nothing.
TEST(File, CallsAfterCloseFail) {
  for (const char* name : {"prog-amd64.exe", "pcln.elf"}) {
    auto f = mustOpen(name);
    ASSERT_FALSE(f->Close()) << name;
    EXPECT_EQ(f->Symbols().err, ErrClosed);
    EXPECT_EQ(f->DWARF().err, ErrClosed);
    EXPECT_EQ(f->LoadAddress().err, ErrClosed);
    EXPECT_EQ(f->Text().err, ErrClosed);
    EXPECT_EQ(f->PCLineTable().err, ErrClosed);
    EXPECT_EQ(f->CodeSections().err, ErrClosed);
    EXPECT_EQ(f->KAARCH(), "");
    EXPECT_EQ(ErrClosed.message(), "file already closed");
    EXPECT_FALSE(f->Close());
  }
}

TEST(Symbols, EmptyTableIsNoError) {
  auto f = mustOpen("nosyms.elf");
  auto syms = f->Symbols();
  EXPECT_FALSE(syms.err);
  EXPECT_TRUE(syms.value.empty());
}

TEST(Symbols, DynamicTableOnlyIsNoSymbolSection) {
  auto f = mustOpen("dynonly.elf");
  auto syms = f->Symbols();
  ASSERT_TRUE(syms.err);
  EXPECT_EQ(syms.err.message(), "no symbol section");
  EXPECT_TRUE(syms.value.empty());
}

TEST(ElfAdapter, KindCodes) {
  struct Want {
    char32_t code;
    uint64_t addr;
    int64_t size;
  };
  // Keyed by name; the nameless data symbol is checked below.
  const std::map<std::string, Want> want = {
      {"edge.c", {U'_', 0, 0}},        // file name: local, absolute
      {"local_undef", {U'u', 0, 0}},   // local undefined
      {"ltext", {U't', 1, 1}},
      {".text", {U't', 0, 0}},         // section symbol
      {"lrodata", {U'r', 2, 2}},
      {"ldata", {U'd', 3, 0}},
      {"lbss", {U'd', 4, 4}},          // uninitialised data section: d, not b
      {"lcommon", {U'b', 8, 8}},       // only common symbols get b or B
      {"ldebug", {U'_', 0, 0}},        // section without the alloc flag
      {"lwax", {U'_', 0, 0}},          // write, alloc and exec all set
      {"lwronly", {U'_', 0, 0}},
      {"lreserved", {U'_', 0, 0}},     // reserved index
      {"gtext", {U'T', 0x123456789a, 3}},
      {"gweak", {U'T', 2, 0}},         // weak is not local
      {"gunique", {U'D', 5, 0}},       // other bindings are not local
      {"gneg", {U'D', 6, -1}},         // size taken as signed
      {"gcommon", {U'B', 0x10, 16}},
      {"gabs", {U'?', 0x42, 0}},       // global absolute
      {"gundef", {U'U', 0, 0}},
      {"gbeyond", {U'?', 9, 0}},       // index past the section table: no error
      {"Gtext", {U'T', 0, 0}},
      {"gtex", {U'T', 0, 0}},
  };
  auto f = mustOpen("edge.elf");
  auto syms = f->Symbols();
  ASSERT_FALSE(syms.err) << syms.err.message();
  int anonymous = 0;
  for (const Sym& s : syms.value) {
    EXPECT_TRUE(s.Type.empty());
    EXPECT_TRUE(s.Relocs.empty());
    if (s.Name.empty()) {
      anonymous++;
      EXPECT_EQ(char(s.Code), 'D');
      EXPECT_EQ(s.Addr, 7u);
      continue;
    }
    auto it = want.find(s.Name);
    ASSERT_NE(it, want.end()) << s.Name;
    EXPECT_EQ(char(s.Code), char(it->second.code)) << s.Name;
    EXPECT_EQ(s.Addr, it->second.addr) << s.Name;
    EXPECT_EQ(s.Size, it->second.size) << s.Name;
  }
  EXPECT_EQ(anonymous, 1);  // every entry is listed, nameless ones included
  EXPECT_EQ(syms.value.size(), want.size() + 1);
}

TEST(ElfAdapter, Architecture) {
  struct Case {
    const char* file;
    const char* arch;
  } cases[] = {
      {"prog-amd64.o", "amd64"},  {"prog-amd64.exe", "amd64"}, {"prog-386.o", "386"},
      {"prog-386.exe", "386"},    {"prog-arm.o", "arm"},       {"prog-arm.exe", "arm"},
      {"prog-arm64.o", ""},       {"prog-arm64.exe", ""},      {"prog-ppc64.o", "ppc64"},
      {"prog-ppc64.exe", "ppc64"}, {"prog-ppc64le.o", "ppc64le"}, {"prog-ppc64le.exe", "ppc64le"},
      {"prog-s390x.o", "s390x"},  {"pcln.elf", "s390x"},       {"be32.elf", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(mustOpen(c.file)->KAARCH(), c.arch) << c.file;
}

TEST(ElfAdapter, LoadAddress) {
  // The first loadable segment, not the first program header.
  auto be = mustOpen("be32.elf")->LoadAddress();
  ASSERT_FALSE(be.err);
  EXPECT_EQ(be.value, 0x400000u);
  auto exe = mustOpen("prog-amd64.exe")->LoadAddress();
  ASSERT_FALSE(exe.err);
  EXPECT_NE(exe.value, 0u);
  auto obj = mustOpen("prog-amd64.o")->LoadAddress();
  ASSERT_TRUE(obj.err);
  EXPECT_EQ(obj.err.message(), "unknown load address");
}

TEST(ElfAdapter, TextAndTables) {
  auto f = mustOpen("pcln.elf");
  auto t = f->Text();
  ASSERT_FALSE(t.err);
  EXPECT_EQ(t.value.textStart, 0x10000u);
  EXPECT_EQ(t.value.text, (std::vector<uint8_t>{0x07, 0xfe, 0x07, 0xfe}));
  auto p = f->PCLineTable();
  ASSERT_FALSE(p.err);
  EXPECT_EQ(p.value.textStart, 0x10000u);
  EXPECT_EQ(p.value.symtab, (std::vector<uint8_t>{0xaa, 0xbb, 0xcc}));
  EXPECT_TRUE(p.value.pclntab.empty());

  // No tables is no error; no code section is.
  auto nosyms = mustOpen("nosyms.elf");
  auto none = nosyms->PCLineTable();
  EXPECT_FALSE(none.err);
  EXPECT_EQ(none.value.textStart, 0u);
  EXPECT_TRUE(none.value.symtab.empty() && none.value.pclntab.empty());
  auto missing = nosyms->Text();
  ASSERT_TRUE(missing.err);
  EXPECT_EQ(missing.err.message(), "text section not found");
}

TEST(ElfAdapter, DebuggingData) {
  auto d = mustOpen("prog-amd64-debug.o")->DWARF();
  ASSERT_FALSE(d.err) << d.err.message();
  const ::dwarf::Section* info = d.value.Find(".debug_info");
  ASSERT_NE(info, nullptr);
  EXPECT_FALSE(info->Bytes.empty());
  EXPECT_EQ(d.value.Find("info"), info);
  EXPECT_NE(d.value.Find("abbrev"), nullptr);

  auto none = mustOpen("prog-amd64.o")->DWARF();
  ASSERT_TRUE(none.err);
  EXPECT_EQ(none.err, ::dwarf::ErrNoData);
}

TEST(Sizes, FromNextAddress) {
  uint64s list({0x30, 0x10, 0x20, 0x20});
  struct Case {
    uint64_t addr;
    int64_t size;
  } cases[] = {{0x10, 0x10}, {0x18, 8}, {0x20, 0x10}, {0x30, 0}, {0x40, 0}, {0, 0x10}};
  for (const auto& c : cases) EXPECT_EQ(list.sizeAt(c.addr), c.size) << c.addr;
  EXPECT_EQ(uint64s({}).sizeAt(5), 0);
}

}  // namespace
}  // namespace objfile

namespace objfile {
namespace {

// An adapter with code bytes and symbols only, as most formats are.
class textOnly : public rawFile {
 public:
  errors::Result<::dwarf::Data> dwarf() override { return errors::New("none"); }
  std::string kaarch() override { return "amd64"; }
  errors::Result<uint64_t> loadAddress() override { return errUnknownLoadAddress; }
  errors::Result<PclnTables> pcln() override { return PclnTables{}; }
  errors::Result<std::vector<Sym>> symbols() override {
    auto sym = [](const char* name, uint64_t addr, int64_t size, char32_t code) {
      Sym s;
      s.Name = name;
      s.Addr = addr;
      s.Size = size;
      s.Code = code;
      return s;
    };
    return std::vector<Sym>{
        sym("main", 0x1000, 4, U'T'), sym("helper", 0x1004, 0, U't'),
        sym("end", 0x1008, 0, U'T'),  // just past the code
        sym("data", 0x2000, 0, U'D'), sym("ext", 0, 0, U'U'), sym("file.c", 0, 0, U'_'),
    };
  }
  errors::Result<TextSegment> text() override { return TextSegment{0x1000, std::vector<uint8_t>(8, 0x90)}; }
};

// The code listing of such an adapter is its code section and the symbols
// that hold addresses, code marked as such.
TEST(Objfile, DefaultCodeSections) {
  textOnly f;
  auto c = f.codeSections();
  ASSERT_FALSE(c.err) << c.err.message();
  ASSERT_EQ(c.value.Sections.size(), 1u);
  EXPECT_EQ(c.value.Sections[0].Addr, 0x1000u);
  EXPECT_EQ(c.value.Sections[0].Data.size(), 8u);
  EXPECT_FALSE(c.value.Relocatable);
  struct want {
    std::string name;
    bool code, global;
    int section;
  };
  std::vector<want> got;
  for (const CodeSym& s : c.value.Syms) got.push_back({s.Name, s.Code, s.Global, s.Section});
  std::vector<want> expect = {{"main", true, true, 0}, {"helper", true, false, 0},
                              {"end", false, true, -1}, {"data", false, true, -1}};
  ASSERT_EQ(got.size(), expect.size());
  for (size_t i = 0; i < got.size(); i++) {
    EXPECT_EQ(got[i].name, expect[i].name);
    EXPECT_EQ(got[i].code, expect[i].code) << got[i].name;
    EXPECT_EQ(got[i].global, expect[i].global) << got[i].name;
    EXPECT_EQ(got[i].section, expect[i].section) << got[i].name;
  }
}

}  // namespace
}  // namespace objfile

#include "lib/plan9obj/plan9obj.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "lib/plan9obj/writer_test.h"
#include "lib/testutil/parse.h"

namespace plan9obj {
namespace {

std::string fixturePath(const std::string& name) { return std::string(KA_TEST_DIR) + "/testdata/" + name; }

std::vector<uint8_t> slurp(const std::string& name) { return testutil::Bytes(fixturePath(name)); }

testwriter::Image nokept() {
  testwriter::Image im = testwriter::program(Magic386);
  im.syms = {{0, 'f', "a.c"}, {1, 'z', "", {1}}, {4, 'a', "x"}, {8, 'p', "y"}};
  return im;
}

// The committed fixtures are this writer's output; KA_UPDATE_FIXTURES=1
// writes them afresh.
TEST(Writer, FixturesAreCurrent) {
  std::vector<std::pair<std::string, testwriter::Image>> files = {
      {"prog-386.aout", testwriter::program(Magic386)},
      {"prog-amd64.aout", testwriter::program(MagicAMD64)},
      {"prog-arm.aout", testwriter::program(MagicARM)},
      {"nokept.aout", nokept()},
  };
  bool update = std::getenv("KA_UPDATE_FIXTURES") != nullptr;
  for (const auto& [name, im] : files) {
    std::vector<uint8_t> bytes = testwriter::write(im);
    if (update) std::ofstream(fixturePath(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    EXPECT_EQ(slurp(name), bytes) << name << " is stale: run with KA_UPDATE_FIXTURES=1";
  }
}

using parsed = testutil::Parsed<File>;
parsed parse(std::vector<uint8_t> b) { return testutil::Parse<File>(std::move(b)); }

TEST(Reader, HeaderAndSections) {
  struct Case {
    const char* file;
    uint32_t magic;
    uint64_t hdrSize, ptrSize, load, entry;
  } cases[] = {
      {"prog-386.aout", Magic386, 32, 4, 0x1000, 0x1020},
      {"prog-arm.aout", MagicARM, 32, 4, 0x1000, 0x1020},
      {"prog-amd64.aout", MagicAMD64, 40, 8, 0x200000, 0x200028},  // the entry from the 64-bit word
  };
  for (const auto& c : cases) {
    auto b = slurp(c.file);
    parsed p = parse(b);
    ASSERT_FALSE(p.err) << c.file << ": " << p.err.message();
    const FileHeader& h = p.f->Header();
    EXPECT_EQ(h.Magic, c.magic) << c.file;
    EXPECT_EQ(h.HdrSize, c.hdrSize) << c.file;
    EXPECT_EQ(h.PtrSize, c.ptrSize) << c.file;
    EXPECT_EQ(h.LoadAddress, c.load) << c.file;
    EXPECT_EQ(h.Entry, c.entry) << c.file;
    EXPECT_EQ(h.Bss, 16u) << c.file;
    const Section* text = p.f->SectionByName("text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Offset, c.hdrSize);
    auto code = p.f->Data(*text);
    ASSERT_FALSE(code.err);
    EXPECT_EQ(code.value.size(), text->Size);
    auto data = p.f->Data(*p.f->SectionByName("data"));
    EXPECT_EQ(data.value, (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0})) << c.file;
    EXPECT_TRUE(p.f->Data(*p.f->SectionByName("bss")).value.empty());
    EXPECT_EQ(p.f->SectionByName("rodata"), nullptr);
  }
}

TEST(Reader, SymbolTable) {
  for (uint32_t magic : {Magic386, MagicAMD64, MagicARM}) {
    testwriter::Image im = testwriter::program(magic);
    im.syms.push_back({0xfedcba98, 'T', "high"});
    auto b = testwriter::write(im);
    parsed p = parse(b);
    ASSERT_FALSE(p.err) << p.err.message();
    auto syms = p.f->Symbols();
    ASSERT_FALSE(syms.err) << syms.err.message();
    ASSERT_EQ(syms.value.size(), im.syms.size());
    for (size_t i = 0; i < im.syms.size(); i++) {
      EXPECT_EQ(syms.value[i].Type, im.syms[i].type) << i;
      EXPECT_EQ(syms.value[i].Value, im.syms[i].value) << i;
      EXPECT_EQ(syms.value[i].Name, im.syms[i].name) << i;  // empty for paths
    }
  }
  // 64-bit values in full.
  testwriter::Image im = testwriter::program(MagicAMD64);
  im.syms = {{0x123456789abcdef0, 'T', "far"}};
  auto b = testwriter::write(im);
  EXPECT_EQ(parse(b).f->Symbols().value.at(0).Value, 0x123456789abcdef0u);

  im.syms = {};
  b = testwriter::write(im);
  EXPECT_EQ(parse(b).f->Symbols().err, ErrNoSymbols);
}

TEST(Reader, RefusesOtherFiles) {
  auto good = slurp("prog-386.aout");
  auto with = [&](size_t at, uint32_t v) {
    auto b = good;
    binary::PutUint32(&b[at], v, binary::ByteOrder::BigEndian);
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string err;
  } cases[] = {
      {"empty", {}, "too short"},
      {"ELF", {0x7f, 'E', 'L', 'F', 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "unknown magic"},
      {"magic not of the form", with(0, 0x1ec), "unknown magic"},
      {"64-bit flag on a 32-bit magic", with(0, Magic386 | Magic64), "unknown magic"},
      {"text past the file", with(4, 0xfffffff0), "text beyond end of file"},
      {"data past the file", with(8, 0x10000), "data beyond end of file"},
      {"symbols past the file", with(16, 0x10000), "symbol table beyond end of file"},
      {"line table past the file", with(28, 1), "line table beyond end of file"},
  };
  for (const auto& c : cases) {
    parsed p = parse(c.bytes);
    ASSERT_TRUE(p.err) << c.what;
    EXPECT_NE(p.err.message().find(c.err), std::string::npos) << c.what << ": " << p.err.message();
  }
  // A 64-bit magic without room for its entry word.
  auto amd64 = slurp("prog-amd64.aout");
  amd64.resize(36);
  EXPECT_NE(parse(amd64).err.message().find("too short"), std::string::npos);
}

// The last bytes of these files belong to the symbol table, so every
// prefix fails at the header.
TEST(Reader, TruncatedAtEveryOffset) {
  for (const char* name : {"prog-386.aout", "prog-amd64.aout", "prog-arm.aout", "nokept.aout"}) {
    auto whole = slurp(name);
    ASSERT_FALSE(whole.empty());
    for (size_t n = 0; n < whole.size(); n++) {
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
      EXPECT_TRUE(parse(cut).err) << name << " cut at " << n;
    }
  }
}

// Tables whose sizes are right but whose entries are not: Symbols fails,
// the file still opens.
TEST(Reader, CorruptSymbolTables) {
  auto table = [](std::vector<uint8_t> syms) {
    testwriter::Image im;
    im.text = {0xc3};
    std::vector<uint8_t> b = testwriter::write(im);
    binary::PutUint32(&b[16], static_cast<uint32_t>(syms.size()), binary::ByteOrder::BigEndian);
    b.insert(b.end(), syms.begin(), syms.end());
    return b;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> syms;
    std::string err;
  } cases[] = {
      {"value cut short", {0, 0, 0}, "symbol entry beyond the table"},
      {"no type byte", {0, 0, 0, 1}, "symbol entry beyond the table"},
      {"type byte without the high bit", {0, 0, 0, 1, 'T', 'm', 0}, "symbol type byte 0x54 without the high bit"},
      {"name without its end", {0, 0, 0, 1, 0x80 | 'T', 'm', 'a'}, "symbol name beyond the table"},
      {"name missing", {0, 0, 0, 1, 0x80 | 'T'}, "symbol name beyond the table"},
      {"path without its zero byte", {0, 0, 0, 1, 0x80 | 'z', 1, 0, 1, 0, 0}, "without its leading zero byte"},
      {"path cut before its end", {0, 0, 0, 1, 0x80 | 'Z', 0, 0, 1, 0}, "path entry beyond the table"},
      {"path with nothing after the type", {0, 0, 0, 1, 0x80 | 'z'}, "without its leading zero byte"},
  };
  for (const auto& c : cases) {
    auto b = table(c.syms);
    parsed p = parse(b);
    ASSERT_FALSE(p.err) << c.what << ": " << p.err.message();
    auto syms = p.f->Symbols();
    ASSERT_TRUE(syms.err) << c.what;
    EXPECT_NE(syms.err.message().find(c.err), std::string::npos) << c.what << ": " << syms.err.message();
  }
  // An empty path and an empty name are entries like any other.
  auto b = table({0, 0, 0, 1, 0x80 | 'z', 0, 0, 0, 0, 0, 0, 2, 0x80 | 'T', 0});
  auto syms = parse(b).f->Symbols();
  ASSERT_FALSE(syms.err) << syms.err.message();
  ASSERT_EQ(syms.value.size(), 2u);
  EXPECT_EQ(syms.value[1].Type, 'T');
  EXPECT_EQ(syms.value[1].Value, 2u);
}

}  // namespace
}  // namespace plan9obj

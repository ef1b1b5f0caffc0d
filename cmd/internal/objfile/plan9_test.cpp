// The Plan 9 adapter over images of the test writer: kept letters, sizes,
// the marker-symbol tables and the other views.
#include "cmd/internal/objfile/plan9.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "lib/plan9obj/writer_test.h"

namespace objfile {
namespace {

namespace tw = plan9obj::testwriter;

struct image {
  std::vector<uint8_t> bytes;
  std::unique_ptr<io::BytesReader> r;
  std::unique_ptr<plan9obj::File> f;
};

image parse(const tw::Image& im) {
  image out;
  out.bytes = tw::write(im);
  out.r = std::make_unique<io::BytesReader>(out.bytes.data(), out.bytes.size());
  auto f = plan9obj::File::NewFile(*out.r, out.bytes.size());
  EXPECT_FALSE(f.err) << f.err.message();
  out.f = std::move(f.value);
  return out;
}

// A reader that owns the bytes it reads, so an adapter over a temporary
// image stays valid.
class ownedBytes : public io::ReaderAt {
 public:
  explicit ownedBytes(std::vector<uint8_t> b) : b_(std::move(b)), r_(b_.data(), b_.size()) {}
  errors::Result<size_t> ReadAt(void* p, size_t len, int64_t off) override { return r_.ReadAt(p, len, off); }

 private:
  std::vector<uint8_t> b_;
  io::BytesReader r_;
};

std::unique_ptr<rawFile> adapter(std::vector<uint8_t> b) {
  uint64_t size = b.size();
  auto raw = newPlan9File(std::make_unique<ownedBytes>(std::move(b)), size);
  EXPECT_FALSE(raw.err) << raw.err.message();
  return std::move(raw.value);
}

TEST(Plan9Adapter, KeptLettersAndSizes) {
  struct arch {
    uint32_t magic;
    uint64_t base, code, main;  // code start, code length, length of main
  } arches[] = {{plan9obj::Magic386, 0x1020, 8, 5},
                {plan9obj::MagicAMD64, 0x200028, 12, 6},
                {plan9obj::MagicARM, 0x1020, 16, 8}};
  for (const auto& a : arches) {
    SCOPED_TRACE(a.magic);
    std::vector<uint8_t> b = tw::write(tw::program(a.magic));
    auto syms = adapter(b)->symbols();
    ASSERT_FALSE(syms.err) << syms.err.message();
    uint64_t tables = a.base + a.code, data = tables + 12, bss = data + 8;
    struct want {
      const char* name;
      char32_t code;
      uint64_t addr;
      int64_t size;
    } wanted[] = {
        // File names, the paths, the automatic x inside main and the
        // parameter are left out, of the list and of the sizes.
        {"main", U'T', a.base, int64_t(a.main)},
        {"helper", U't', a.base + a.main, int64_t(a.code - a.main)},
        {"runtime.pclntab", U'd', tables, 8},
        {"runtime.epclntab", U'd', tables + 8, 4},
        {"runtime.symtab", U'd', tables + 8, 4},  // same address, same size
        {"runtime.esymtab", U'd', tables + 12, 4},
        {"counter", U'D', data, 4},
        {"hidden", U'd', data + 4, 4},
        {"zeroed", U'B', bss, 8},
        {"scratch", U'b', bss + 8, 0},  // the highest address gets 0
        {"scratch2", U'b', bss + 8, 0},
    };
    ASSERT_EQ(syms.value.size(), std::size(wanted));
    for (size_t i = 0; i < std::size(wanted); i++) {
      const Sym& s = syms.value[i];  // table order
      EXPECT_EQ(s.Name, wanted[i].name);
      EXPECT_EQ(s.Code, wanted[i].code) << s.Name;
      EXPECT_EQ(s.Addr, wanted[i].addr) << s.Name;
      EXPECT_EQ(s.Size, wanted[i].size) << s.Name;
      EXPECT_TRUE(s.Type.empty());
    }
  }

  // No kept letter at all: an empty list, no error. Only the six letters
  // above are kept, whatever else the table holds.
  tw::Image im = tw::program(plan9obj::Magic386);
  im.syms = {{0, 'f', "a.c"}, {1, 'z', "", {1}}, {2, 'Z', "", {1}}};
  for (char c = '!'; c <= '~'; c++) {
    if (!std::strchr("TtDdBbzZ", c)) im.syms.push_back({uint64_t(c), c, std::string("sym") + c});
  }
  auto syms = adapter(tw::write(im))->symbols();
  EXPECT_FALSE(syms.err) << syms.err.message();
  for (const Sym& s : syms.value) ADD_FAILURE() << "listed " << s.Name;

  // No symbol table: the reader's error.
  im.syms.clear();
  syms = adapter(tw::write(im))->symbols();
  EXPECT_EQ(syms.err, plan9obj::ErrNoSymbols);
}

TEST(Plan9Adapter, Views) {
  struct Case {
    uint32_t magic;
    const char* arch;
  } cases[] = {{plan9obj::Magic386, "386"}, {plan9obj::MagicAMD64, "amd64"}, {plan9obj::MagicARM, "arm"},
               {0x8000 | (4 * 28 * 28 + 7), ""}, {4 * 21 * 21 + 7, ""}};
  for (const auto& c : cases) {
    tw::Image im = tw::program(c.magic);
    auto raw = adapter(tw::write(im));
    EXPECT_EQ(raw->kaarch(), c.arch) << c.magic;
    EXPECT_EQ(raw->loadAddress().err.message(), "unknown load address");
    EXPECT_EQ(raw->dwarf().err.message(), "no DWARF data in Plan 9 file");
    auto t = raw->text();
    ASSERT_FALSE(t.err);
    EXPECT_EQ(t.value.textStart, (c.magic & 0x8000) ? 0x200028u : 0x1020u);
    EXPECT_EQ(t.value.text, im.text);
  }
}

TEST(Plan9Adapter, LineTables) {
  tw::Image im = tw::program(plan9obj::Magic386);
  auto raw = adapter(tw::write(im));
  auto p = raw->pcln();
  ASSERT_FALSE(p.err) << p.err.message();
  EXPECT_EQ(p.value.textStart, 0x1020u);
  EXPECT_EQ(p.value.pclntab, (std::vector<uint8_t>{0xfb, 0xff, 0xff, 0xff, 0, 0, 1, 4}));
  EXPECT_EQ(p.value.symtab, (std::vector<uint8_t>{1, 2, 3, 4}));

  // The short marker names serve when the long ones are missing.
  for (auto& s : im.syms)
    if (s.name.rfind("runtime.", 0) == 0) s.name = s.name.substr(8);
  p = adapter(tw::write(im))->pcln();
  ASSERT_FALSE(p.err) << p.err.message();
  EXPECT_EQ(p.value.symtab, (std::vector<uint8_t>{1, 2, 3, 4}));

  // Markers that cut nothing out of the code fail, naming the marker.
  struct Case {
    const char* what;
    std::string start, end;                  // the pair of markers looked at
    std::map<std::string, uint64_t> values;  // marker values changed
    std::string err;
  } cases[] = {
      {"start before the code", "runtime.pclntab", "runtime.epclntab", {{"runtime.pclntab", 0x101f}},
       "runtime.pclntab symbol outside the text section"},
      {"end past the code", "runtime.pclntab", "runtime.epclntab", {{"runtime.epclntab", 0x1020 + 21}},
       "runtime.epclntab symbol outside the text section"},
      {"end below the start", "runtime.pclntab", "runtime.epclntab", {{"runtime.epclntab", 0x1024}},
       "runtime.epclntab symbol below runtime.pclntab symbol"},
      {"far beyond", "runtime.symtab", "runtime.esymtab", {{"runtime.symtab", ~uint64_t(0)}},
       "runtime.symtab symbol outside the text section"},
  };
  for (const auto& c : cases) {
    tw::Image bad = tw::program(plan9obj::Magic386);
    for (auto& s : bad.syms)
      if (c.values.count(s.name)) s.value = c.values.at(s.name);
    image parsed = parse(bad);
    auto table = loadPlan9Table(*parsed.f, c.start, c.end);
    ASSERT_TRUE(table.err) << c.what;
    EXPECT_EQ(table.err.message(), c.err) << c.what;
    // pcln reports the first attempt's error, not the fallback's.
    EXPECT_EQ(adapter(parsed.bytes)->pcln().err.message(), c.err) << c.what;
  }

  // Without markers.
  tw::Image none = tw::program(plan9obj::Magic386);
  none.syms.resize(3);
  p = adapter(tw::write(none))->pcln();
  ASSERT_TRUE(p.err);
  EXPECT_EQ(p.err.message(), "no runtime.pclntab symbol found");
  EXPECT_EQ(p.value.textStart, 0u);
}

TEST(Plan9Adapter, FindSymbol) {
  tw::Image im = tw::program(plan9obj::MagicARM);
  im.syms.push_back({0x42, 'T', "main"});
  image parsed = parse(im);
  auto s = findPlan9Symbol(*parsed.f, "main");
  ASSERT_FALSE(s.err);
  EXPECT_EQ(s.value.Value, 0x1020u);  // the first of that name
  EXPECT_EQ(findPlan9Symbol(*parsed.f, "mai").err.message(), "no mai symbol found");
  im.syms.clear();
  parsed = parse(im);
  EXPECT_EQ(findPlan9Symbol(*parsed.f, "main").err, plan9obj::ErrNoSymbols);
}

}  // namespace
}  // namespace objfile

#include <gtest/gtest.h>

#include "cmd/internal/kaobj/testutil_test.h"

namespace kaobj {
namespace {

using namespace std::string_literals;

using kaobjtest::encodeObject;
using kaobjtest::FuncDesc;
using kaobjtest::ObjDesc;
using kaobjtest::Ref;
using kaobjtest::RelocDesc;
using kaobjtest::SymDesc;

TEST(Parse, MinimalObject) {
  std::string b = "ka object os arch\n!\n"s + "\0\0ka17ld"s + "\x01"s + "\x00"s + "\xff"s +
                  std::string(6, '\0') + "\xff\xffka17ld"s;
  auto r = parseBytes(b);
  ASSERT_FALSE(r.err) << r.err.message();
  const Package& p = *r.value;
  EXPECT_EQ(p.ImportPath, "\"\"");
  EXPECT_EQ(p.Arch, "arch");
  EXPECT_TRUE(p.Imports.empty());
  ASSERT_EQ(p.SymRefs.size(), 1u);
  EXPECT_EQ(p.SymRefs[0], SymID());
  EXPECT_TRUE(p.Syms.empty());
  EXPECT_EQ(p.MaxVersion, 1);
}

TEST(Parse, ArchFromFourthHeaderField) {
  struct {
    const char* header;
    const char* arch;
  } cases[] = {
      {"ka object windows 386\n!\n", "386"},
      {"ka object\twindows   amd64 extra fields\n!\n", "amd64"},
      {"ka object\n!\n", ""},
      // The "!" line is a field too.
      {"ka object windows\n!\n", "!"},
      // Unicode spaces separate fields as well.
      {"ka object a\xc2\xa0" "b c\n!\n", "b"},
  };
  for (const auto& c : cases) {
    ObjDesc d;
    d.header = c.header;
    auto r = parseBytes(encodeObject(d).bytes);
    ASSERT_FALSE(r.err) << c.header << ": " << r.err.message();
    EXPECT_EQ(r.value->Arch, c.arch) << c.header;
  }
}

TEST(Parse, RecognisesOnlyTheTwoSignatures) {
  EXPECT_EQ(parseError(""), "unexpected EOF");
  EXPECT_EQ(parseError("ka obj"), "unexpected EOF");
  EXPECT_EQ(parseError("\x7f" "ELF\x02\x01\x01\x00 and more"s), "unrecognized object file format");
  EXPECT_EQ(parseError("ka object without end"), "corrupt object file");
}

ObjDesc sampleObject() {
  ObjDesc d;
  d.imports = {"fmt", "os"};
  SymDesc f;
  f.kind = 1;
  f.id = {"\"\".main", 0};
  f.size = 40;
  f.type = Ref{"type.func()", 0};
  f.dataLen = 40;
  f.relocs = {{12, 4, 8, 0, Ref{"fmt.Println", 0}}, {20, 4, 1, -3, std::nullopt}};
  FuncDesc fn;
  fn.args = 16;
  fn.frame = 32;
  fn.leaf = true;
  fn.vars = {{Ref{"x", 0}, -8, 1, Ref{"type.int", 0}}};
  fn.pcsp = 3;
  fn.pcfile = 2;
  fn.pcline = 5;
  fn.pcdata = {7, 1};
  fn.funcdata = {{Ref{"gclocals.1", 0}, 0}, {Ref{"gclocals.2", 0}, 8}};
  fn.files = {Ref{"main.ka", 0}};
  f.fn = fn;
  SymDesc s;
  s.kind = 30;
  s.id = {"\"\".counter", 1};
  s.dupok = true;
  s.size = 8;
  s.dataLen = 8;
  d.syms = {f, s};
  return d;
}

TEST(Parse, SymbolsRelocationsAndFunctions) {
  auto enc = encodeObject(sampleObject());
  auto r = parseBytes(enc.bytes);
  ASSERT_FALSE(r.err) << r.err.message();
  const Package& p = *r.value;
  EXPECT_EQ(p.Imports, (std::vector<std::string>{"fmt", "os"}));
  ASSERT_EQ(p.Syms.size(), 2u);

  const Sym& f = *p.Syms[0];
  EXPECT_EQ(f.ID, (SymID{"%22%22.main", 0}));
  EXPECT_EQ(f.Kind, STEXT);
  EXPECT_FALSE(f.DupOK);
  EXPECT_EQ(f.Size, 40);
  EXPECT_EQ(f.Type, (SymID{"type.func()", 0}));
  EXPECT_EQ(f.Data.Offset, static_cast<int64_t>(enc.dataStart));
  EXPECT_EQ(f.Data.Size, 40);
  ASSERT_EQ(f.Reloc.size(), 2u);
  EXPECT_EQ(f.Reloc[0].Offset, 12);
  EXPECT_EQ(f.Reloc[0].Size, 4);
  EXPECT_EQ(f.Reloc[0].Type, obj::R_CALL);
  EXPECT_EQ(f.Reloc[0].Sym, (SymID{"fmt.Println", 0}));
  EXPECT_EQ(f.Reloc[1].Sym, SymID());
  EXPECT_EQ(f.Reloc[1].Add, -3);
  ASSERT_TRUE(f.Func);
  const Func& fn = *f.Func;
  EXPECT_EQ(fn.Args, 16);
  EXPECT_EQ(fn.Frame, 32);
  EXPECT_TRUE(fn.Leaf);
  EXPECT_FALSE(fn.NoSplit);
  ASSERT_EQ(fn.Var.size(), 1u);
  EXPECT_EQ(fn.Var[0].Name, "x");
  EXPECT_EQ(fn.Var[0].Offset, -8);
  EXPECT_EQ(fn.Var[0].Kind, 1);
  EXPECT_EQ(fn.Var[0].Type, (SymID{"type.int", 0}));
  // The tables follow the contents in the data block, in reading order.
  int64_t at = f.Data.Offset + 40;
  EXPECT_EQ(fn.PCSP.Offset, at);
  EXPECT_EQ(fn.PCFile.Offset, at + 3);
  EXPECT_EQ(fn.PCLine.Offset, at + 5);
  ASSERT_EQ(fn.PCData.size(), 2u);
  EXPECT_EQ(fn.PCData[0].Offset, at + 10);
  EXPECT_EQ(fn.PCData[1].Offset, at + 17);
  ASSERT_EQ(fn.FuncData.size(), 2u);
  EXPECT_EQ(fn.FuncData[1].Sym, (SymID{"gclocals.2", 0}));
  EXPECT_EQ(fn.FuncData[1].Offset, 8);
  EXPECT_EQ(std::vector<std::string>(fn.File.begin(), fn.File.end()), (std::vector<std::string>{"main.ka"}));

  const Sym& s = *p.Syms[1];
  EXPECT_EQ(s.ID, (SymID{"%22%22.counter", 1}));
  EXPECT_TRUE(s.DupOK);
  EXPECT_FALSE(s.Func);
  EXPECT_EQ(s.Data.Offset, at + 18);
  EXPECT_EQ(s.Data.Offset + s.Data.Size, static_cast<int64_t>(enc.symsStart));
}

TEST(Parse, FuncOnlyForTextKind) {
  ObjDesc d;
  SymDesc s;
  s.kind = 30;  // data named like a function has no function block
  s.id = {"pkg.Func", 0};
  d.syms = {s};
  auto r = parseBytes(encodeObject(d).bytes);
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_FALSE(r.value->Syms[0]->Func);
}

TEST(Parse, LocalPackageMarkerUsesImportPath) {
  struct {
    const char* importPath;
    const char* ref;
    const char* want;
  } cases[] = {
      {"", "\"\".main", "%22%22.main"},
      {"x/y.z", "\"\".main", "x/y%2ez.main"},
      {"p", "type.\"\".T.\"\".m", "type.p.T.p.m"},
      {"p", "\"\"", "\"\""},
      {"p", "\"\"\".\"\"..", "\"p.p.."},
      // More markers than the reader notes in one pass.
      {"q", "\"\".1\"\".2\"\".3\"\".4\"\".5\"\".6\"\".7\"\".8\"\".9\"\".", "q.1q.2q.3q.4q.5q.6q.7q.8q.9q."},
  };
  for (const auto& c : cases) {
    ObjDesc d;
    d.extraRefs = {Ref{c.ref, 0}};
    auto r = parseBytes(encodeObject(d).bytes, c.importPath);
    ASSERT_FALSE(r.err) << r.err.message();
    ASSERT_EQ(r.value->SymRefs.size(), 2u);
    EXPECT_EQ(r.value->SymRefs[1].Name, c.want) << c.importPath << " " << c.ref;
  }
}

TEST(Parse, ReferenceNamesAcrossTheBufferEdge) {
  // References whose names, markers and versions fall on every position
  // relative to the ends of the 4096-byte reads: an import of growing
  // length shifts the whole table by one byte at a time. Some names are
  // longer than the buffer.
  std::vector<Ref> refs;
  std::vector<std::string> want;
  for (int i = 0; i < 400; i++) {
    std::string name = std::string(static_cast<size_t>(i % 23), static_cast<char>('a' + i % 26)) + std::to_string(i);
    std::string expanded = name;
    if (i % 3 == 0) {
      name = "\"\"." + name;
      expanded = "p%2eq." + expanded;
    }
    if (i % 5 == 0) {
      name += ".\"\".m";
      expanded += ".p%2eq.m";
    }
    if (i % 200 == 7) {
      name += std::string(5000, 'z') + "\"\".";
      expanded += std::string(5000, 'z') + "p%2eq.";
    }
    refs.push_back(Ref{name, i % 7 == 0 ? 300 : 0});  // a version of two bytes
    want.push_back(expanded);
  }
  for (size_t shift = 1; shift <= 40; shift++) {
    ObjDesc d;
    d.imports = {std::string(shift, 'i')};
    d.extraRefs = refs;
    auto r = parseBytes(encodeObject(d).bytes, "p.q");
    ASSERT_FALSE(r.err) << r.err.message();
    ASSERT_EQ(r.value->SymRefs.size(), want.size() + 1);
    for (size_t i = 0; i < want.size(); i++) {
      ASSERT_EQ(r.value->SymRefs[i + 1].Name, want[i]) << "shift " << shift << ", reference " << i;
      ASSERT_EQ(r.value->SymRefs[i + 1].Version, i % 7 == 0 ? 1 : 0) << "shift " << shift << ", reference " << i;
    }
  }
}

// trickleInput hands out at most a few bytes per read, so the reader never
// holds a whole record and reads every field the careful way.
class trickleInput : public Input {
 public:
  trickleInput(const std::string& b, size_t step) : in_(b.data(), b.size()), step_(step) {}
  errors::Result<size_t> Read(void* p, size_t len) override { return in_.Read(p, len < step_ ? len : step_); }
  errors::Result<int64_t> Seek(int64_t off, io::Whence whence) override { return in_.Seek(off, whence); }

 private:
  BytesInput in_;
  size_t step_;
};

// describe writes out everything Parse kept of a package, for comparing two parses.
std::string describe(const Package& p) {
  std::string out;
  for (const Sym* s : p.Syms) {
    out += s->ID.String() + " " + std::to_string(s->Kind) + " " + std::to_string(s->DupOK) + " " +
           std::to_string(s->Size) + " " + s->Type.String() + " " + std::to_string(s->Data.Offset) + "+" +
           std::to_string(s->Data.Size);
    for (const Reloc& r : s->Reloc) out += " " + r.String(0);
    if (const Func* f = s->Func) {
      out += " func " + std::to_string(f->Args) + " " + std::to_string(f->Frame) + " " + std::to_string(f->Leaf) +
             std::to_string(f->NoSplit);
      for (const Var& v : f->Var)
        out += " var " + std::string(v.Name) + " " + std::to_string(v.Offset) + " " + std::to_string(v.Kind) + " " +
               v.Type.String();
      for (const Data& d : {f->PCSP, f->PCFile, f->PCLine})
        out += " " + std::to_string(d.Offset) + "+" + std::to_string(d.Size);
      for (const Data& d : f->PCData) out += " pc " + std::to_string(d.Offset) + "+" + std::to_string(d.Size);
      for (const FuncData& d : f->FuncData) out += " fd " + d.Sym.String() + "@" + std::to_string(d.Offset);
      for (std::string_view file : f->File) out += " file " + std::string(file);
    }
    out += "\n";
  }
  return out;
}

TEST(Parse, RecordsAcrossReadsOfAnySize) {
  // Records of many shapes and sizes, with integers of one to five bytes,
  // over several buffers: parsed from reads of the whole buffer, records
  // mostly come from the buffer in one go and those cut by its end are read
  // again field by field; from reads of a few bytes, every record is read
  // field by field. Both must keep the same.
  ObjDesc d;
  for (int i = 0; i < 300; i++) {
    SymDesc s;
    s.id = {"\"\".s" + std::to_string(i), i % 9 == 0 ? 1 : 0};
    s.kind = i % 4 == 0 ? 30 : 1;
    s.dupok = i % 5 == 0;
    s.size = i * 977 % 300000 - 1000;
    s.type = Ref{"type.t" + std::to_string(i % 7), 0};
    s.dataLen = i % 70;
    for (int k = 0; k < i % 6; k++)
      s.relocs.push_back({i * k * 131, 4 + k, 1 + k, k % 2 ? -70000 * k : k,
                          k == 2 ? std::nullopt : std::optional<Ref>(Ref{"t" + std::to_string(i + k), 0})});
    if (s.kind == 1) {
      FuncDesc fn;
      fn.args = i * 8;
      fn.frame = i * 100000;
      fn.leaf = i % 2 == 0;
      fn.nosplit = i % 3 == 0;
      for (int k = 0; k < i % 3; k++) fn.vars.push_back({Ref{"v" + std::to_string(k), 0}, -8 * k, k, Ref{"type.int", 0}});
      fn.pcsp = i % 5;
      fn.pcfile = 1;
      fn.pcline = i % 200;
      for (int k = 0; k < i % 4; k++) fn.pcdata.push_back(k * 3);
      for (int k = 0; k < i % 3; k++) fn.funcdata.push_back({Ref{"gclocals." + std::to_string(k), 0}, 8 * k * i});
      for (int k = 0; k < 1 + i % 2; k++) fn.files.push_back(Ref{"f" + std::to_string(k) + ".ka", 0});
      s.fn = fn;
    }
    d.syms.push_back(s);
  }
  std::string b = encodeObject(d).bytes;
  ASSERT_GT(b.size(), 3u * 4096);
  auto whole = parseBytes(b);
  ASSERT_FALSE(whole.err) << whole.err.message();
  ASSERT_EQ(whole.value->Syms.size(), 300u);
  std::string want = describe(*whole.value);
  for (size_t step : {1, 7, 100, 4095}) {
    trickleInput in(b, step);
    auto r = Parse(in, "");
    ASSERT_FALSE(r.err) << "reads of " << step << ": " << r.err.message();
    EXPECT_EQ(describe(*r.value), want) << "reads of " << step;
  }
}

TEST(Parse, KeepSymbolsDropsOnlyFunctionRecords) {
  auto enc = encodeObject(sampleObject());
  auto parse = [](const std::string& b, Keep keep) {
    BytesInput in(b.data(), b.size());
    return Parse(in, "", keep);
  };
  auto all = parse(enc.bytes, Keep::All);
  auto syms = parse(enc.bytes, Keep::Symbols);
  ASSERT_FALSE(all.err) << all.err.message();
  ASSERT_FALSE(syms.err) << syms.err.message();
  ASSERT_EQ(syms.value->Syms.size(), all.value->Syms.size());
  ASSERT_TRUE(all.value->Syms[0]->Func);
  for (size_t i = 0; i < all.value->Syms.size(); i++) {
    const Sym& a = *all.value->Syms[i];
    const Sym& s = *syms.value->Syms[i];
    EXPECT_EQ(s.ID, a.ID);
    EXPECT_EQ(s.Kind, a.Kind);
    EXPECT_EQ(s.DupOK, a.DupOK);
    EXPECT_EQ(s.Size, a.Size);
    EXPECT_EQ(s.Type, a.Type);
    EXPECT_EQ(s.Data.Offset, a.Data.Offset);
    EXPECT_EQ(s.Data.Size, a.Data.Size);
    ASSERT_EQ(s.Reloc.size(), a.Reloc.size());
    for (size_t k = 0; k < a.Reloc.size(); k++) EXPECT_EQ(s.Reloc[k].String(0), a.Reloc[k].String(0));
    EXPECT_FALSE(s.Func);
  }

  // The function fields are still checked: every truncation and every
  // byte changed to a few telling values fails, or succeeds, alike.
  for (size_t n = 0; n < enc.bytes.size(); n++) {
    std::string cut = enc.bytes.substr(0, n);
    EXPECT_EQ(parse(cut, Keep::Symbols).err, parse(cut, Keep::All).err) << "cut at " << n;
    for (char c : {'\x00', '\x01', '\x7f', '\x80', '\xfe', '\xff'}) {
      std::string b = enc.bytes;
      b[n] = c;
      auto a = parse(b, Keep::All);
      auto s = parse(b, Keep::Symbols);
      EXPECT_EQ(s.err.message(), a.err.message()) << "byte " << n << " set to " << int(c);
      if (!a.err && !s.err) {
        EXPECT_EQ(s.value->Syms.size(), a.value->Syms.size()) << "byte " << n;
      }
    }
  }
}

TEST(Parse, ImportPathToPrefix) {
  struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"a.b/c.d", "a.b/c%2ed"}, {"\"\"", "%22%22"},     {"x y", "x%20y"},
      {"plain/path", "plain/path"}, {"a%b\x7f\xc3\xa9", "a%25b%7f%c3%a9"}, {"a.b", "a%2eb"},
      {"tab\there", "tab%09here"},
  };
  for (const auto& c : cases) EXPECT_EQ(importPathToPrefix(c.in), c.want) << c.in;
}

TEST(Parse, StartsAtTheCurrentPosition) {
  // Offsets are positions in the whole input, not from where parsing began.
  std::string junk = "0123456";
  auto enc = encodeObject(sampleObject());
  std::string b = junk + enc.bytes;
  BytesInput in(b.data(), b.size());
  ASSERT_FALSE(in.Seek(static_cast<int64_t>(junk.size()), io::Whence::Start).err);
  auto r = Parse(in, "");
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.value->Syms[0]->Data.Offset, static_cast<int64_t>(junk.size() + enc.dataStart));
}

TEST(Parse, DataBlockSkippedAtEverySize) {
  // Small gaps go through the buffer, buffered ones in pieces, large ones
  // by seeking; the next symbol's fields must be read right after each.
  for (int len : {0, 1, 255, 256, 300, 4000, 4096, 5000, 100000}) {
    ObjDesc d;
    SymDesc big;
    big.kind = 8;
    big.id = {"big", 0};
    big.dataLen = len;
    SymDesc small;
    small.kind = 31;
    small.id = {"small", 0};
    small.size = 3;
    small.dataLen = 2;
    d.syms = {big, small};
    auto enc = encodeObject(d);
    auto r = parseBytes(enc.bytes);
    ASSERT_FALSE(r.err) << len << ": " << r.err.message();
    ASSERT_EQ(r.value->Syms.size(), 2u);
    EXPECT_EQ(r.value->Syms[1]->ID.Name, "small");
    EXPECT_EQ(r.value->Syms[1]->Size, 3);
    EXPECT_EQ(r.value->Syms[1]->Data.Offset, static_cast<int64_t>(enc.dataStart) + len);
  }
}

TEST(Parse, EveryTruncationFails) {
  auto enc = encodeObject(sampleObject());
  size_t headerEnd = std::string("ka object windows 386\n!\n").size();
  for (size_t n = 0; n < enc.bytes.size(); n++) {
    std::string got = parseError(enc.bytes.substr(0, n));
    if (n >= 8 && n < headerEnd)
      EXPECT_EQ(got, "corrupt object file") << "cut at " << n;
    else
      EXPECT_EQ(got, "unexpected EOF") << "cut at " << n;
  }
}

TEST(Parse, BadMarkersAndMagic) {
  auto enc = encodeObject(sampleObject());
  size_t headerEnd = std::string("ka object windows 386\n!\n").size();
  struct {
    size_t at;
    char byte;
  } cases[] = {
      {headerEnd + 2, 'K'},     // start magic
      {headerEnd + 8, 2},       // version
      {enc.symsStart, 0x01},    // symbol marker
      {enc.bytes.size() - 1, 'x'},  // end magic
      {enc.symsEnd + 1, 0x00},  // end magic's first 0xFF
  };
  for (const auto& c : cases) {
    std::string b = enc.bytes;
    b[c.at] = c.byte;
    EXPECT_EQ(parseError(b), "corrupt object file") << "byte " << c.at;
  }
  // Trailing bytes after the end magic are not part of the object.
  EXPECT_EQ(parseError(enc.bytes + "junk"), "ok");
}

}  // namespace
}  // namespace kaobj

// The layout of one object file, after its text header:
//   start magic "\x00\x00ka17ld", version byte 1,
//   import paths up to an empty one,
//   reference table: 0xFE name version ... 0xFF,
//   data length and five further counts, the data block,
//   symbols: 0xFE record ... 0xFF,
//   end magic "\xffka17ld".
#include <cstring>
#include <vector>

#include "cmd/internal/kaobj/reader.h"

namespace kaobj {

namespace {

constexpr char startMagic[8] = {'\x00', '\x00', 'k', 'a', '1', '7', 'l', 'd'};
constexpr char endMagic[7] = {'\xff', 'k', 'a', '1', '7', 'l', 'd'};

// The length of the white-space character at s[i], or 0: the ASCII
// spaces and the UTF-8 forms of the other Unicode spaces.
size_t spaceLen(const std::string& s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
  auto at = [&](size_t k) { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0; };
  if (c == 0xC2 && (at(1) == 0x85 || at(1) == 0xA0)) return 2;
  if (c == 0xE1 && at(1) == 0x9A && at(2) == 0x80) return 3;  // U+1680
  if (c == 0xE2 && at(1) == 0x80 && (at(2) <= 0x8A || at(2) == 0xA8 || at(2) == 0xA9 || at(2) == 0xAF) &&
      at(2) >= 0x80)
    return 3;  // U+2000 to U+200A, U+2028, U+2029, U+202F
  if (c == 0xE2 && at(1) == 0x81 && at(2) == 0x9F) return 3;  // U+205F
  if (c == 0xE3 && at(1) == 0x80 && at(2) == 0x80) return 3;  // U+3000
  return 0;
}

// fourthField is the fourth white-space separated field of the header, or
// empty when it has fewer.
std::string fourthField(const std::string& h) {
  int field = 0;
  size_t i = 0;
  while (i < h.size()) {
    while (i < h.size()) {
      size_t n = spaceLen(h, i);
      if (n == 0) break;
      i += n;
    }
    if (i >= h.size()) break;
    size_t start = i;
    while (i < h.size() && spaceLen(h, i) == 0) i++;
    if (++field == 4) return h.substr(start, i - start);
  }
  return std::string();
}

}  // namespace

errors::Error objReader::parseObject(std::string_view prefix) {
  p->MaxVersion++;

  // Text header, up to and including the first "\n!\n" read here.
  std::string header(prefix);
  uint8_t c1 = 0, c2 = 0, c3 = 0;
  for (size_t n = 0;; n++) {
    uint8_t c = readByte();
    if (err) return errCorruptObject;
    header.push_back(static_cast<char>(c));
    c1 = c2;
    c2 = c3;
    c3 = c;
    if (n >= 2 && c1 == '\n' && c2 == '!' && c3 == '\n') break;
  }
  std::string arch = fourthField(header);
  if (!arch.empty()) p->Arch = std::move(arch);

  if (readFull(tmp, sizeof startMagic) || std::memcmp(tmp, startMagic, sizeof startMagic) != 0)
    return fail();
  if (readByte() != 1) return fail();

  for (;;) {
    std::string s = readString();
    if (err) return err;
    if (s.empty()) break;
    p->Imports.push_back(std::move(s));
  }

  p->SymRefs.assign(1, SymID());
  for (;;) {
    uint8_t c = readByte();
    if (err) return err;
    if (c == 0xFF) break;
    if (c != 0xFE) return fail();
    readRef();
  }

  int32_t dataLength = readInt();
  for (int i = 0; i < 5; i++) readInt();
  if (err) return err;
  if (dataLength < 0) return error(errCorruptObject);
  dataOffset = offset;
  dataEnd = offset + dataLength;
  skip(dataLength);

  for (;;) {
    uint8_t c = readByte();
    if (err) return err;
    if (c == 0xFF) break;
    if (c != 0xFE) return fail();
    if (errors::Error e = parseSym()) return e;
  }

  if (readFull(tmp, sizeof endMagic) || std::memcmp(tmp, endMagic, sizeof endMagic) != 0) return fail();
  return errors::Error();
}

errors::Error objReader::parseSym() {
  Sym* s = p->make<Sym>();
  s->Kind = static_cast<SymKind>(readInt());
  s->ID = readSymID();
  s->DupOK = (readInt() & 1) != 0;
  s->Size = readInt();
  s->Type = readSymID();
  s->Data = readData();
  // Lists are gathered as their elements are read, so memory follows the
  // input actually present rather than a count taken from it.
  int32_t nreloc = readCount(5);
  relocs_.clear();
  for (int32_t i = 0; i < nreloc; i++) {
    Reloc& r = relocs_.emplace_back();
    r.Offset = readInt();
    r.Size = readInt();
    r.Type = static_cast<obj::RelocType>(readInt());
    r.Add = readInt();
    r.Sym = readSymID();
    if (err) return err;
  }
  s->Reloc = p->keep(relocs_);
  if (s->Kind == STEXT) {
    if (errors::Error e = parseFunc(*s)) return e;
  }
  if (err) return err;
  p->Syms.push_back(s);
  return errors::Error();
}

errors::Error objReader::parseFunc(Sym& s) {
  // Without keepFuncs every field is read and checked as usual, and
  // nothing is stored.
  Func scratch;
  Func* fn = keepFuncs ? p->make<Func>() : &scratch;
  fn->Args = readInt();
  fn->Frame = readInt();
  fn->Leaf = (readInt() & 1) != 0;
  fn->NoSplit = readInt() != 0;
  int32_t nvar = readCount(4);
  vars_.clear();
  for (int32_t i = 0; i < nvar; i++) {
    Var v;
    v.Name = readSymID().Name;
    v.Offset = readInt();
    v.Kind = readInt();
    v.Type = readSymID();
    if (err) return err;
    if (keepFuncs) vars_.push_back(v);
  }
  fn->PCSP = readData();
  fn->PCFile = readData();
  fn->PCLine = readData();
  int32_t npcdata = readCount(1);
  pcdata_.clear();
  for (int32_t i = 0; i < npcdata; i++) {
    Data d = readData();
    if (err) return err;
    if (keepFuncs) pcdata_.push_back(d);
  }
  // The function data's symbols come first, then their offsets.
  int32_t nfuncdata = readCount(2);
  funcdata_.clear();
  for (int32_t i = 0; i < nfuncdata; i++) {
    SymID id = readSymID();
    if (err) return err;
    if (keepFuncs) funcdata_.push_back(FuncData{id, 0});
  }
  for (int32_t i = 0; i < nfuncdata; i++) {
    int64_t off = readInt();
    if (err) return err;
    if (keepFuncs) funcdata_[static_cast<size_t>(i)].Offset = off;
  }
  int32_t nfile = readCount(1);
  files_.clear();
  for (int32_t i = 0; i < nfile; i++) {
    std::string_view file = readSymID().Name;
    if (err) return err;
    if (keepFuncs) files_.push_back(file);
  }
  if (err) return err;
  if (!keepFuncs) return errors::Error();
  fn->Var = p->keep(vars_);
  fn->PCData = p->keep(pcdata_);
  fn->FuncData = p->keep(funcdata_);
  fn->File = p->keep(files_);
  s.Func = fn;
  return errors::Error();
}

}  // namespace kaobj

// The layout of one object file, after its text header:
//   start magic "\x00\x00ka17ld", version byte 1,
//   import paths up to an empty one,
//   reference table: 0xFE name version ... 0xFF,
//   data length and five further counts, the data block,
//   symbols: 0xFE record ... 0xFF,
//   end magic "\xffka17ld".
#include <algorithm>
#include <climits>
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

namespace {

// bufferSource decodes a symbol record from the bytes the reader holds in
// its buffer, within the readable region, without any of the reader's
// bookkeeping per field. It gives up at the first thing that is not plainly
// well formed (a field that may run past the window, a bad count, index or
// range), and the reader then reads the record again the careful way, which
// finds the same error or reads on past the buffer's end.
class bufferSource {
 public:
  bufferSource(const uint8_t* p, size_t n, int64_t dataOffset, int64_t dataEnd, const std::vector<SymID>& refs)
      : p_(p), end_(p + n), dataOffset_(dataOffset), dataEnd_(dataEnd), refs_(refs) {}

  bool ok() const { return ok_; }
  const uint8_t* pos() const { return p_; }
  int64_t dataOffset() const { return dataOffset_; }

  int32_t num() {
    if (end_ - p_ < 10) return fail();
    if (p_[0] < 0x80) {
      uint8_t c = *p_++;
      return static_cast<int32_t>(c >> 1) ^ -static_cast<int32_t>(c & 1);
    }
    uint64_t u = 0;
    for (size_t n = 0; n < 10; n++) {
      uint8_t c = p_[n];
      u |= static_cast<uint64_t>(c & 0x7F) << (7 * n);
      if ((c & 0x80) == 0) {
        int64_t v = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
        if (v < INT32_MIN || v > INT32_MAX) break;
        p_ += n + 1;
        return static_cast<int32_t>(v);
      }
    }
    return fail();
  }

  SymID ref() {
    int32_t i = num();
    if (i < 0 || static_cast<size_t>(i) >= refs_.size()) {
      fail();
      return SymID();
    }
    return refs_[static_cast<size_t>(i)];
  }

  Data data() {
    int32_t n = num();
    if (n < 0 || n > dataEnd_ - dataOffset_) {
      fail();
      return Data();
    }
    Data d{dataOffset_, n};
    dataOffset_ += n;
    return d;
  }

  int32_t count(int minBytes) {
    int32_t n = num();
    if (n < 0 || static_cast<int64_t>(n) * minBytes > end_ - p_) return fail();
    return n;
  }

 private:
  int32_t fail() {
    ok_ = false;
    return 0;
  }

  const uint8_t* p_;
  const uint8_t* end_;
  int64_t dataOffset_;
  int64_t dataEnd_;
  const std::vector<SymID>& refs_;
  bool ok_ = true;
};

}  // namespace

// The reader as a source for decodeSym: every field checked, errors latched.
struct objReader::checkedSource {
  objReader& r;
  bool ok() const { return !r.err; }
  int32_t num() { return r.readInt(); }
  SymID ref() { return r.readSymID(); }
  Data data() { return r.readData(); }
  int32_t count(int minBytes) { return r.readCount(minBytes); }
};

errors::Error objReader::parseSym() {
  Sym s;
  Func fn;
  if (!err) {
    size_t window = bufferedInRegion();
    bufferSource in(buf_ + r_, window, dataOffset, dataEnd, p->SymRefs);
    if (decodeSym(in, s, fn)) {
      size_t used = static_cast<size_t>(in.pos() - (buf_ + r_));
      r_ += used;
      offset += static_cast<int64_t>(used);
      dataOffset = in.dataOffset();
      keepSym(s, fn);
      return errors::Error();
    }
  }
  checkedSource in{*this};
  if (!decodeSym(in, s, fn)) return err;
  keepSym(s, fn);
  return errors::Error();
}

// decodeSym reads one symbol record, after its 0xFE marker, into s, fn and
// the list buffers, and reports whether the source stayed well.
template <typename Source>
bool objReader::decodeSym(Source& in, Sym& s, Func& fn) {
  s.Kind = static_cast<SymKind>(in.num());
  s.ID = in.ref();
  s.DupOK = (in.num() & 1) != 0;
  s.Size = in.num();
  s.Type = in.ref();
  s.Data = in.data();
  // Lists are gathered as their elements are read, so memory follows the
  // input actually present rather than a count taken from it.
  int32_t nreloc = in.count(5);
  relocs_.clear();
  for (int32_t i = 0; i < nreloc; i++) {
    Reloc r;
    r.Offset = in.num();
    r.Size = in.num();
    r.Type = static_cast<obj::RelocType>(in.num());
    r.Add = in.num();
    r.Sym = in.ref();
    if (!in.ok()) return false;
    relocs_.push_back(r);
  }
  if (s.Kind != STEXT) return in.ok();

  // Without keepFuncs every field of the function is read and checked as
  // usual, and nothing is stored.
  fn.Args = in.num();
  fn.Frame = in.num();
  fn.Leaf = (in.num() & 1) != 0;
  fn.NoSplit = in.num() != 0;
  int32_t nvar = in.count(4);
  vars_.clear();
  for (int32_t i = 0; i < nvar; i++) {
    Var v;
    v.Name = in.ref().Name;
    v.Offset = in.num();
    v.Kind = in.num();
    v.Type = in.ref();
    if (!in.ok()) return false;
    if (keepFuncs) vars_.push_back(v);
  }
  fn.PCSP = in.data();
  fn.PCFile = in.data();
  fn.PCLine = in.data();
  int32_t npcdata = in.count(1);
  pcdata_.clear();
  for (int32_t i = 0; i < npcdata; i++) {
    Data d = in.data();
    if (!in.ok()) return false;
    if (keepFuncs) pcdata_.push_back(d);
  }
  // The function data's symbols come first, then their offsets.
  int32_t nfuncdata = in.count(2);
  funcdata_.clear();
  for (int32_t i = 0; i < nfuncdata; i++) {
    SymID id = in.ref();
    if (!in.ok()) return false;
    if (keepFuncs) funcdata_.push_back(FuncData{id, 0});
  }
  for (int32_t i = 0; i < nfuncdata; i++) {
    int64_t off = in.num();
    if (!in.ok()) return false;
    if (keepFuncs) funcdata_[static_cast<size_t>(i)].Offset = off;
  }
  int32_t nfile = in.count(1);
  files_.clear();
  for (int32_t i = 0; i < nfile; i++) {
    std::string_view file = in.ref().Name;
    if (!in.ok()) return false;
    if (keepFuncs) files_.push_back(file);
  }
  return in.ok();
}

// keepSym moves a decoded record and its lists into the package.
void objReader::keepSym(const Sym& s, const Func& fn) {
  Sym* rec = p->make<Sym>();
  *rec = s;
  rec->Reloc = p->keep(relocs_);
  if (s.Kind == STEXT && keepFuncs) {
    Func* f = p->make<Func>();
    *f = fn;
    f->Var = p->keep(vars_);
    f->PCData = p->keep(pcdata_);
    f->FuncData = p->keep(funcdata_);
    f->File = p->keep(files_);
    rec->Func = f;
  }
  p->Syms.push_back(rec);
}

}  // namespace kaobj

#include "lib/plan9obj/plan9obj.h"

#include <cstring>

#include "lib/binary/binary.h"
#include "lib/fmt/fmt.h"
#include "lib/io/range.h"

namespace plan9obj {

const errors::Error ErrNoSymbols = errors::New("no symbol table");

namespace {

constexpr uint64_t kHeader = 32, kEntry64 = 8;
constexpr auto kBE = binary::ByteOrder::BigEndian;

// Magics are 4*b*b+7 for a small number b per architecture, some with
// Magic64 added; these are the ones assigned.
bool knownMagic(uint32_t magic) {
  for (uint32_t b : {8u, 11u, 12u, 13u, 16u, 17u, 18u, 19u, 20u, 21u, 22u, 23u, 24u, 25u})
    if (magic == 4 * b * b + 7) return true;
  for (uint32_t b : {26u, 27u, 28u})
    if (magic == (Magic64 | (4 * b * b + 7))) return true;
  return false;
}

// Where a kind of image is loaded: 32-bit images at the first page above
// zero, 64-bit ones at two megabytes.
uint64_t loadAddress(uint32_t magic) { return (magic & Magic64) ? 0x200000 : 0x1000; }

errors::Error formatError(uint64_t off, const std::string& msg) {
  return errors::New(fmt::Sprintf("bad Plan 9 file: %s at offset %#llx", msg.c_str(),
                                  static_cast<unsigned long long>(off)));
}

}  // namespace

errors::Result<std::unique_ptr<File>> File::NewFile(io::ReaderAt& r, uint64_t size) {
  std::unique_ptr<File> f(new File(r, size));
  if (auto err = f->readHeader()) return err;
  return f;
}

errors::Error File::readHeader() {
  uint8_t buf[kHeader + kEntry64];
  if (size_ < kHeader) return errors::New("bad Plan 9 file: too short for a header");
  if (auto err = io::ReadFullAt(r_, buf, kHeader, 0)) return err;
  uint32_t w[8];
  for (int i = 0; i < 8; i++) w[i] = binary::Uint32(buf + 4 * i, kBE);
  hdr_.Magic = w[0];
  if (!knownMagic(hdr_.Magic)) return errors::New("bad Plan 9 file: unknown magic number");
  hdr_.Bss = w[3];
  hdr_.Entry = w[5];
  hdr_.HdrSize = kHeader;
  hdr_.PtrSize = 4;
  if (hdr_.Magic & Magic64) {
    if (size_ < kHeader + kEntry64) return errors::New("bad Plan 9 file: too short for a header");
    if (auto err = io::ReadFullAt(r_, buf + kHeader, kEntry64, kHeader)) return err;
    hdr_.Entry = binary::Uint64(buf + kHeader, kBE);
    hdr_.HdrSize += kEntry64;
    hdr_.PtrSize = 8;
  }
  hdr_.LoadAddress = loadAddress(hdr_.Magic);
  // Text, data, symbols and the line table follow the header in this
  // order; each must lie within the file.
  uint64_t off = hdr_.HdrSize;
  const char* parts[] = {"text", "data", "symbol table", "line table"};
  uint64_t sizes[] = {w[1], w[2], w[4], w[7]};
  uint64_t offs[4];
  for (int i = 0; i < 4; i++) {
    if (!io::Within(size_, off, sizes[i])) return formatError(off, std::string(parts[i]) + " beyond end of file");
    offs[i] = off;
    off += sizes[i];
  }
  sections_ = {Section{"text", sizes[0], offs[0]}, Section{"data", sizes[1], offs[1]}, Section{"bss", w[3], 0}};
  symOff_ = offs[2];
  symSize_ = sizes[2];
  return {};
}

const Section* File::SectionByName(const std::string& name) const {
  for (const Section& s : sections_)
    if (s.Name == name) return &s;
  return nullptr;
}

errors::Result<std::vector<uint8_t>> File::Data(const Section& s) const {
  if (s.Name == "bss") return std::vector<uint8_t>();
  auto buf = io::ReadRange(r_, size_, s.Offset, s.Size);
  if (buf.err == io::ErrRange) return formatError(s.Offset, "section beyond end of file");
  if (buf.err == io::ErrRangeTooLarge) return formatError(s.Offset, "section too large for this machine");
  return buf;
}

errors::Result<std::vector<Sym>> File::Symbols() const {
  return io::Collect<Sym>([this](SymbolVisitor& v) { return VisitSymbols(v); });
}

errors::Error File::VisitSymbols(SymbolVisitor& v) const {
  if (symSize_ == 0) return ErrNoSymbols;
  // The header placed the table within the file.
  auto read = io::ReadRange(r_, size_, symOff_, symSize_);
  if (read.err == io::ErrRangeTooLarge) return formatError(symOff_, "symbol table too large for this machine");
  if (read.err) return read.err;
  const std::vector<uint8_t>& table = read.value;
  const size_t width = static_cast<size_t>(hdr_.PtrSize);
  size_t at = 0;
  while (at < table.size()) {
    uint64_t entry = symOff_ + at;
    if (table.size() - at < width + 1) return formatError(entry, "symbol entry beyond the table");
    Sym s;
    s.Value = width == 8 ? binary::Uint64(&table[at], kBE) : binary::Uint32(&table[at], kBE);
    uint8_t type = table[at + width];
    at += width + 1;
    if ((type & 0x80) == 0) return formatError(entry, fmt::Sprintf("symbol type byte %#x without the high bit", type));
    s.Type = static_cast<char>(type & 0x7f);
    if (s.Type == 'z' || s.Type == 'Z') {
      // A path: a zero byte, then 16-bit indexes of file-name entries
      // ended by a zero pair.
      if (at >= table.size() || table[at] != 0) return formatError(entry, "path entry without its leading zero byte");
      at++;
      for (;;) {
        if (table.size() - at < 2) return formatError(entry, "path entry beyond the table");
        bool end = table[at] == 0 && table[at + 1] == 0;
        at += 2;
        if (end) break;
      }
    } else {
      const void* nul = std::memchr(table.data() + at, 0, table.size() - at);
      if (!nul) return formatError(entry, "symbol name beyond the table");
      size_t len = static_cast<size_t>(static_cast<const uint8_t*>(nul) - (table.data() + at));
      s.Name.assign(reinterpret_cast<const char*>(table.data() + at), len);
      at += len + 1;
    }
    v.Visit(s);
  }
  return {};
}

}  // namespace plan9obj

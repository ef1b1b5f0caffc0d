#include "lib/pe/pe.h"

#include <cstring>

#include "lib/binary/binary.h"
#include "lib/fmt/fmt.h"
#include "lib/io/budget.h"
#include "lib/io/range.h"

namespace pe {

namespace {

constexpr uint64_t kDOSHeader = 64, kLfanewAt = 0x3c;
constexpr uint64_t kFileHeader = 20, kSectionHeader = 40, kSymbol = 18;
// The optional header fields up to and including ImageBase, in either form.
constexpr uint64_t kOptionalThroughImageBase = 32;

constexpr binary::ByteOrder le = binary::ByteOrder::LittleEndian;
uint16_t u16(const uint8_t* p) { return binary::Uint16(p, le); }
uint32_t u32(const uint8_t* p) { return binary::Uint32(p, le); }
uint64_t u64(const uint8_t* p) { return binary::Uint64(p, le); }

errors::Error formatError(const std::string& msg) { return errors::New("bad PE file: " + msg); }

// The text of a fixed-size name field, up to its first NUL.
std::string fixedName(const uint8_t* p, size_t n) {
  const void* nul = std::memchr(p, 0, n);
  return std::string(reinterpret_cast<const char*>(p),
                     nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - p) : n);
}

// The offset a section name of the form "/123" or "//BASE64" stands for;
// false for an ordinary name.
bool longNameOffset(const std::string& name, uint64_t* off) {
  if (name.size() < 2 || name[0] != '/') return false;
  uint64_t v = 0;
  if (name[1] == '/') {
    // Offsets past seven decimal digits are written in base 64.
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (name.size() < 3) return false;
    for (size_t i = 2; i < name.size(); i++) {
      const char* d = std::strchr(digits, name[i]);
      if (!d) return false;
      v = v * 64 + static_cast<uint64_t>(d - digits);
    }
  } else {
    for (size_t i = 1; i < name.size(); i++) {
      if (name[i] < '0' || name[i] > '9') return false;
      v = v * 10 + static_cast<uint64_t>(name[i] - '0');
    }
  }
  *off = v;
  return true;
}

}  // namespace

errors::Result<std::unique_ptr<File>> File::NewFile(io::ReaderAt& r, uint64_t size) {
  std::unique_ptr<File> f(new File(r, size));
  if (auto err = f->readHeaders()) return err;
  return f;
}

errors::Result<std::vector<uint8_t>> File::readRange(uint64_t off, uint64_t len) const {
  auto buf = io::ReadRange(r_, size_, off, len);
  if (buf.err == io::ErrRange)
    return formatError(fmt::Sprintf("range of %llu bytes at offset %#llx beyond end of file",
                                    static_cast<unsigned long long>(len),
                                    static_cast<unsigned long long>(off)));
  if (buf.err == io::ErrRangeTooLarge) return formatError("range too large for this machine");
  return buf;
}

errors::Error File::readHeaders() {
  // An image starts with a DOS header whose e_lfanew field gives the
  // offset of the "PE\0\0" signature; a COFF object starts with its file
  // header.
  uint64_t fh = 0;
  uint8_t mz[2] = {};
  if (size_ >= 2) {
    if (auto err = io::ReadFullAt(r_, mz, 2, 0)) return err;
  }
  if (mz[0] == 'M' && mz[1] == 'Z') {
    if (size_ < kDOSHeader) return formatError("too short for a DOS header");
    uint8_t b[4];
    if (auto err = io::ReadFullAt(r_, b, 4, kLfanewAt)) return err;
    uint64_t sig = u32(b);
    if (sig > size_ || size_ - sig < 4 + kFileHeader) return formatError("PE signature beyond end of file");
    if (auto err = io::ReadFullAt(r_, b, 4, static_cast<int64_t>(sig))) return err;
    if (std::memcmp(b, "PE\0\0", 4) != 0) return formatError("invalid PE signature");
    image_ = true;
    fh = sig + 4;
  } else if (size_ < kFileHeader) {
    return formatError("too short for a COFF file header");
  }

  auto head = readRange(fh, kFileHeader);
  if (head.err) return head.err;
  const uint8_t* p = head.value.data();
  hdr_.Machine = u16(p);
  hdr_.NumberOfSections = u16(p + 2);
  hdr_.TimeDateStamp = u32(p + 4);
  hdr_.PointerToSymbolTable = u32(p + 8);
  hdr_.NumberOfSymbols = u32(p + 12);
  hdr_.SizeOfOptionalHeader = u16(p + 16);
  hdr_.Characteristics = u16(p + 18);

  uint64_t optOff = fh + kFileHeader;
  if (hdr_.SizeOfOptionalHeader > 0) {
    auto opt = readRange(optOff, hdr_.SizeOfOptionalHeader);
    if (opt.err) return opt.err;
    if (opt.value.size() < 2) return formatError("optional header too small");
    OptionalHeader o;
    o.Magic = u16(opt.value.data());
    if (o.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC && o.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
      return formatError(fmt::Sprintf("unknown optional header magic %#x", o.Magic));
    if (opt.value.size() < kOptionalThroughImageBase) return formatError("optional header too small");
    o.ImageBase = o.Magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC ? u64(opt.value.data() + 24)
                                                           : u32(opt.value.data() + 28);
    opt_ = o;
  }

  if (hdr_.PointerToSymbolTable != 0 &&
      (hdr_.PointerToSymbolTable > size_ ||
       uint64_t(hdr_.NumberOfSymbols) > (size_ - hdr_.PointerToSymbolTable) / kSymbol))
    return formatError("symbol table beyond end of file");
  if (auto err = readStringTable()) return err;
  return readSections(optOff + hdr_.SizeOfOptionalHeader);
}

errors::Error File::readStringTable() {
  // The string table follows the symbol table; its first four bytes hold
  // its size, themselves included. A file that ends with the symbol table
  // has none.
  if (hdr_.PointerToSymbolTable == 0) return {};
  uint64_t off = hdr_.PointerToSymbolTable + uint64_t(hdr_.NumberOfSymbols) * kSymbol;
  if (size_ - off < 4) return {};
  uint8_t b[4];
  if (auto err = io::ReadFullAt(r_, b, 4, static_cast<int64_t>(off))) return err;
  uint64_t n = u32(b);
  if (n <= 4) return {};
  auto table = readRange(off, n);
  if (table.err) return formatError("string table beyond end of file");
  strings_ = std::move(table.value);
  return {};
}

errors::Result<std::string> File::stringAt(uint64_t off, const std::string& what) const {
  if (off < 4 || off >= strings_.size())
    return formatError(fmt::Sprintf("%s: string offset %llu outside the string table of %llu bytes",
                                    what.c_str(), static_cast<unsigned long long>(off),
                                    static_cast<unsigned long long>(strings_.size())));
  return fixedName(strings_.data() + off, strings_.size() - static_cast<size_t>(off));
}

errors::Error File::readSections(uint64_t off) {
  uint64_t n = hdr_.NumberOfSections;
  if (off > size_ || n > (size_ - off) / kSectionHeader) return formatError("section table beyond end of file");
  auto table = readRange(off, n * kSectionHeader);
  if (table.err) return table.err;
  sections_.resize(static_cast<size_t>(n));
  for (size_t i = 0; i < sections_.size(); i++) {
    const uint8_t* p = table.value.data() + i * kSectionHeader;
    Section& s = sections_[i];
    s.Name = fixedName(p, 8);
    s.VirtualSize = u32(p + 8);
    s.VirtualAddress = u32(p + 12);
    s.SizeOfRawData = u32(p + 16);
    s.PointerToRawData = u32(p + 20);
    s.Characteristics = u32(p + 36);
    uint64_t at;
    if (longNameOffset(s.Name, &at)) {
      auto name = stringAt(at, fmt::Sprintf("section %u name", static_cast<unsigned>(i + 1)));
      if (name.err) return name.err;
      s.Name = std::move(name.value);
    }
    if (s.PointerToRawData != 0 && !io::Within(size_, s.PointerToRawData, s.SizeOfRawData))
      return formatError(fmt::Sprintf("section %u contents beyond end of file", static_cast<unsigned>(i + 1)));
  }
  return {};
}

const Section* File::SectionByName(const std::string& name) const {
  for (const Section& s : sections_)
    if (s.Name == name) return &s;
  return nullptr;
}

errors::Result<std::vector<uint8_t>> File::Data(const Section& s) const {
  if (s.PointerToRawData == 0) return std::vector<uint8_t>();
  uint64_t n = s.SizeOfRawData;
  if (s.VirtualSize != 0 && s.VirtualSize < n) n = s.VirtualSize;
  return readRange(s.PointerToRawData, n);
}

const errors::Result<std::vector<Symbol>>& File::Symbols() const {
  if (!symbols_) symbols_ = readSymbols();
  return *symbols_;
}

errors::Result<std::vector<Symbol>> File::readSymbols() const {
  std::vector<Symbol> out;
  if (hdr_.PointerToSymbolTable == 0 || hdr_.NumberOfSymbols == 0) return out;
  auto table = readRange(hdr_.PointerToSymbolTable, uint64_t(hdr_.NumberOfSymbols) * kSymbol);
  if (table.err) return table.err;
  io::Budget names(4 * size_ + 4096);
  size_t n = hdr_.NumberOfSymbols;
  out.reserve(n);
  for (size_t i = 0; i < n; i++) {
    const uint8_t* p = table.value.data() + i * kSymbol;
    Symbol& s = out.emplace_back();
    if (u32(p) == 0) {
      auto name = stringAt(u32(p + 4), fmt::Sprintf("symbol %zu name", i));
      if (name.err) return name.err;
      s.Name = std::move(name.value);
    } else {
      s.Name = fixedName(p, 8);
    }
    if (!names.Take(s.Name.size())) return formatError("symbol names too long for the file");
    s.Value = u32(p + 8);
    s.SectionNumber = static_cast<int16_t>(u16(p + 12));
    s.Type = u16(p + 14);
    s.StorageClass = p[16];
    uint8_t aux = p[17];
    if (aux > n - 1 - i) return formatError(fmt::Sprintf("symbol %zu: auxiliary records beyond the symbol table", i));
    i += aux;
  }
  return out;
}

errors::Result<dwarf::Data> File::DWARF() const {
  std::vector<dwarf::Section> found;
  bool haveInfo = false;
  uint64_t total = 0;
  for (const Section& s : sections_) {
    std::string_view shortName;
    if (!dwarf::IsDebugSection(s.Name, &shortName)) continue;
    // Sections of a sound file do not overlap, so their bytes together fit
    // in the file; overlapping ones must not multiply what is read.
    if (s.PointerToRawData != 0) {
      total += s.SizeOfRawData;
      if (total > size_) return formatError("debugging sections overlap");
    }
    auto bytes = Data(s);
    if (bytes.err) return bytes.err;
    bool compressed = s.Name.rfind(".zdebug_", 0) == 0;
    found.push_back(dwarf::Section{s.Name, std::move(bytes.value), compressed});
    if (shortName == "info") haveInfo = true;
  }
  if (!haveInfo) return dwarf::ErrNoData;
  return dwarf::Data(std::move(found));
}

}  // namespace pe

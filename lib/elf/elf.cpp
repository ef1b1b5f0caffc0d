#include "lib/elf/elf.h"

#include <cstdint>
#include <cstring>

#include "lib/fmt/fmt.h"
#include "lib/io/budget.h"
#include "lib/io/range.h"

namespace elf {

const errors::Error ErrNoSymbols = errors::New("no symbol section");

namespace {

constexpr uint64_t kIdentSize = 16;
constexpr uint64_t kHeader32 = 52, kHeader64 = 64;
constexpr uint64_t kSection32 = 40, kSection64 = 64;
constexpr uint64_t kProg32 = 32, kProg64 = 56;
constexpr uint64_t kSym32 = 16, kSym64 = 24;

errors::Error formatError(uint64_t off, const std::string& msg) {
  return errors::New(fmt::Sprintf("bad ELF file: %s at offset %#llx", msg.c_str(),
                                  static_cast<unsigned long long>(off)));
}

// Field access on one table entry in the file's byte order.
struct cursor {
  const uint8_t* p;
  binary::ByteOrder o;
  uint16_t u16(size_t at) const { return binary::Uint16(p + at, o); }
  uint32_t u32(size_t at) const { return binary::Uint32(p + at, o); }
  uint64_t u64(size_t at) const { return binary::Uint64(p + at, o); }
};

// The text at off in a string table, to its NUL or the table's end.
errors::Result<std::string> stringAt(const std::vector<uint8_t>& table, uint64_t off) {
  if (off >= table.size()) {
    if (off == 0) return std::string();  // empty table, empty name
    return errors::New(fmt::Sprintf("bad ELF file: string offset %llu beyond table of %llu bytes",
                                    static_cast<unsigned long long>(off),
                                    static_cast<unsigned long long>(table.size())));
  }
  const char* start = reinterpret_cast<const char*>(table.data() + off);
  size_t max = table.size() - static_cast<size_t>(off);
  const void* nul = std::memchr(start, 0, max);
  size_t len = nul ? static_cast<size_t>(static_cast<const char*>(nul) - start) : max;
  return std::string(start, len);
}

}  // namespace

errors::Result<std::unique_ptr<File>> File::NewFile(io::ReaderAt& r, uint64_t size) {
  std::unique_ptr<File> f(new File(r, size));
  if (auto err = f->readHeader()) return err;
  if (auto err = f->readSections()) return err;
  if (auto err = f->readProgs()) return err;
  return f;
}

errors::Result<std::vector<uint8_t>> File::readRange(uint64_t off, uint64_t len) const {
  auto buf = io::ReadRange(r_, size_, off, len);
  if (buf.err == io::ErrRange)
    return formatError(off, fmt::Sprintf("range of %llu bytes beyond end of file",
                                         static_cast<unsigned long long>(len)));
  if (buf.err == io::ErrRangeTooLarge) return formatError(off, "range too large for this machine");
  return buf;
}

errors::Error File::readHeader() {
  uint8_t buf[kHeader64] = {};
  if (size_ < kIdentSize) return errors::New("bad ELF file: too short for an ELF header");
  if (auto err = io::ReadFullAt(r_, buf, kIdentSize, 0)) return err;
  if (std::memcmp(buf, "\x7f" "ELF", 4) != 0) return errors::New("bad ELF file: bad magic number");
  hdr_.Class = buf[4];
  hdr_.Data = buf[5];
  if (hdr_.Class != ELFCLASS32 && hdr_.Class != ELFCLASS64)
    return formatError(4, fmt::Sprintf("unknown ELF class %u", hdr_.Class));
  if (hdr_.Data == ELFDATA2LSB) hdr_.ByteOrder = binary::ByteOrder::LittleEndian;
  else if (hdr_.Data == ELFDATA2MSB) hdr_.ByteOrder = binary::ByteOrder::BigEndian;
  else return formatError(5, fmt::Sprintf("unknown ELF data encoding %u", hdr_.Data));
  if (buf[6] != 1) return formatError(6, fmt::Sprintf("unknown ELF version %u", buf[6]));
  hdr_.OSABI = buf[7];
  hdr_.ABIVersion = buf[8];

  bool is64 = hdr_.Class == ELFCLASS64;
  uint64_t hsize = is64 ? kHeader64 : kHeader32;
  if (size_ < hsize) return errors::New("bad ELF file: too short for an ELF header");
  if (auto err = io::ReadFullAt(r_, buf, hsize, 0)) return err;
  cursor c{buf, hdr_.ByteOrder};
  hdr_.Type = c.u16(16);
  hdr_.Machine = c.u16(18);
  if (c.u32(20) != 1) return formatError(20, fmt::Sprintf("unknown ELF version %u", c.u32(20)));
  uint16_t ehsize, phnum, shnum, shstrndx;
  if (is64) {
    hdr_.Entry = c.u64(24);
    phoff_ = c.u64(32);
    shoff_ = c.u64(40);
    ehsize = c.u16(52);
    phentsize_ = c.u16(54);
    phnum = c.u16(56);
    shentsize_ = c.u16(58);
    shnum = c.u16(60);
    shstrndx = c.u16(62);
  } else {
    hdr_.Entry = c.u32(24);
    phoff_ = c.u32(28);
    shoff_ = c.u32(32);
    ehsize = c.u16(40);
    phentsize_ = c.u16(42);
    phnum = c.u16(44);
    shentsize_ = c.u16(46);
    shnum = c.u16(48);
    shstrndx = c.u16(50);
  }
  (void)ehsize;
  phnum_ = phnum;
  shnum_ = shnum;
  shstrndx_ = shstrndx;
  return {};
}

errors::Error File::readSections() {
  bool is64 = hdr_.Class == ELFCLASS64;
  uint64_t entsize = is64 ? kSection64 : kSection32;
  if (shoff_ == 0) {
    if (shnum_ != 0) return formatError(0, "section headers without an offset");
    return {};
  }
  if (shentsize_ < entsize) return formatError(shoff_, "section header entries too small");

  // Section 0 holds the real count and string-table index when they do
  // not fit the header.
  auto first = readRange(shoff_, entsize);
  if (first.err) return first.err;
  cursor c0{first.value.data(), hdr_.ByteOrder};
  uint64_t count = shnum_;
  if (count == 0) count = is64 ? c0.u64(32) : c0.u32(20);
  if (shstrndx_ == SHN_XINDEX) shstrndx_ = c0.u32(is64 ? 40 : 24);
  if (count == 0) return {};
  if (count > (size_ - shoff_) / shentsize_) return formatError(shoff_, "section header table beyond end of file");
  if (shstrndx_ >= count) return formatError(shoff_, fmt::Sprintf("invalid section name table index %u", shstrndx_));

  auto table = readRange(shoff_, count * shentsize_);
  if (table.err) return table.err;
  sections_.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < sections_.size(); i++) {
    cursor c{table.value.data() + i * shentsize_, hdr_.ByteOrder};
    Section& s = sections_[i];
    if (is64) {
      s.Type = c.u32(4);
      s.Flags = c.u64(8);
      s.Addr = c.u64(16);
      s.Offset = c.u64(24);
      s.Size = c.u64(32);
      s.Link = c.u32(40);
      s.Info = c.u32(44);
      s.Addralign = c.u64(48);
      s.Entsize = c.u64(56);
    } else {
      s.Type = c.u32(4);
      s.Flags = c.u32(8);
      s.Addr = c.u32(12);
      s.Offset = c.u32(16);
      s.Size = c.u32(20);
      s.Link = c.u32(24);
      s.Info = c.u32(28);
      s.Addralign = c.u32(32);
      s.Entsize = c.u32(36);
    }
    if (i == 0) continue;  // the null section's fields hold the counts above
    if (s.Type != SHT_NOBITS && !io::Within(size_, s.Offset, s.Size))
      return formatError(shoff_ + i * shentsize_,
                         fmt::Sprintf("section %u contents beyond end of file", static_cast<unsigned>(i)));
  }
  sections_[0] = Section{};

  if (shstrndx_ == SHN_UNDEF) return {};  // no section names
  const Section& names = sections_[shstrndx_];
  if (names.Type != SHT_STRTAB)
    return formatError(shoff_ + shstrndx_ * shentsize_, "section name table is not a string table");
  auto strtab = Data(names);
  if (strtab.err) return strtab.err;
  for (size_t i = 0; i < sections_.size(); i++) {
    cursor c{table.value.data() + i * shentsize_, hdr_.ByteOrder};
    auto name = stringAt(strtab.value, c.u32(0));
    if (name.err) return name.err;
    sections_[i].Name = std::move(name.value);
  }
  return {};
}

errors::Error File::readProgs() {
  bool is64 = hdr_.Class == ELFCLASS64;
  uint64_t entsize = is64 ? kProg64 : kProg32;
  if (phnum_ == 0) return {};
  if (phentsize_ < entsize) return formatError(phoff_, "program header entries too small");
  if (phoff_ > size_ || phnum_ > (size_ - phoff_) / phentsize_)
    return formatError(phoff_, "program header table beyond end of file");
  auto table = readRange(phoff_, uint64_t(phnum_) * phentsize_);
  if (table.err) return table.err;
  progs_.resize(phnum_);
  for (size_t i = 0; i < progs_.size(); i++) {
    cursor c{table.value.data() + i * phentsize_, hdr_.ByteOrder};
    Prog& p = progs_[i];
    p.Type = c.u32(0);
    if (is64) {
      p.Flags = c.u32(4);
      p.Off = c.u64(8);
      p.Vaddr = c.u64(16);
      p.Paddr = c.u64(24);
      p.Filesz = c.u64(32);
      p.Memsz = c.u64(40);
      p.Align = c.u64(48);
    } else {
      p.Off = c.u32(4);
      p.Vaddr = c.u32(8);
      p.Paddr = c.u32(12);
      p.Filesz = c.u32(16);
      p.Memsz = c.u32(20);
      p.Flags = c.u32(24);
      p.Align = c.u32(28);
    }
  }
  return {};
}

const Section* File::SectionByName(const std::string& name) const {
  for (const Section& s : sections_)
    if (s.Name == name) return &s;
  return nullptr;
}

errors::Result<std::vector<uint8_t>> File::Data(const Section& s) const {
  if (s.Type == SHT_NOBITS || s.Type == SHT_NULL) return std::vector<uint8_t>();
  return readRange(s.Offset, s.Size);
}

errors::Result<std::vector<Symbol>> File::Symbols() const {
  return io::Collect<Symbol>([this](SymbolVisitor& v) { return VisitSymbols(v); });
}

errors::Error File::VisitSymbols(SymbolVisitor& v) const {
  const Section* symtab = nullptr;
  for (const Section& s : sections_) {
    if (s.Type == SHT_SYMTAB) {
      symtab = &s;
      break;
    }
  }
  if (!symtab) return ErrNoSymbols;
  bool is64 = hdr_.Class == ELFCLASS64;
  uint64_t entsize = is64 ? kSym64 : kSym32;
  if (symtab->Size % entsize != 0)
    return errors::New("bad ELF file: length of symbol section is not a multiple of the symbol size");
  if (symtab->Link >= sections_.size())
    return errors::New(fmt::Sprintf("bad ELF file: symbol string table index %u out of range", symtab->Link));
  auto syms = Data(*symtab);
  if (syms.err) return syms.err;
  auto strtab = Data(sections_[symtab->Link]);
  if (strtab.err) return strtab.err;

  size_t n = syms.value.size() / entsize;
  v.Count(n == 0 ? 0 : n - 1);  // no entry for the null symbol
  io::Budget names(4 * size_ + 4096);
  Symbol sym;
  for (size_t i = 1; i < n; i++) {
    cursor c{syms.value.data() + i * entsize, hdr_.ByteOrder};
    uint32_t name = c.u32(0);
    if (is64) {
      sym.Info = c.p[4];
      sym.Other = c.p[5];
      sym.Section = c.u16(6);
      sym.Value = c.u64(8);
      sym.Size = c.u64(16);
    } else {
      sym.Value = c.u32(4);
      sym.Size = c.u32(8);
      sym.Info = c.p[12];
      sym.Other = c.p[13];
      sym.Section = c.u16(14);
    }
    auto text = stringAt(strtab.value, name);
    if (text.err) return text.err;
    if (!names.Take(text.value.size())) return errors::New("bad ELF file: symbol names too long for the file");
    sym.Name = std::move(text.value);
    v.Visit(sym);
  }
  return {};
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
    if (s.Type != SHT_NOBITS) {
      total += s.Size;
      if (total > size_) return errors::New("bad ELF file: debugging sections overlap");
    }
    auto bytes = Data(s);
    if (bytes.err) return bytes.err;
    bool compressed = (s.Flags & SHF_COMPRESSED) != 0 || s.Name.rfind(".zdebug_", 0) == 0;
    found.push_back(dwarf::Section{s.Name, std::move(bytes.value), compressed});
    if (shortName == "info") haveInfo = true;
  }
  if (!haveInfo) return dwarf::ErrNoData;
  return dwarf::Data(std::move(found));
}

}  // namespace elf

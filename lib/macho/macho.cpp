#include "lib/macho/macho.h"

#include <cstring>

#include "lib/fmt/fmt.h"
#include "lib/io/budget.h"
#include "lib/io/range.h"

namespace macho {

namespace {

constexpr uint64_t kHeader32 = 28, kHeader64 = 32;
constexpr uint64_t kLoadCmd = 8;
constexpr uint64_t kSegment32 = 56, kSegment64 = 72;
constexpr uint64_t kSection32 = 68, kSection64 = 80;
constexpr uint64_t kSymtabCmd = 24;
constexpr uint64_t kNlist32 = 12, kNlist64 = 16;
// Names of a sound file come from its string table, which some linkers
// share between symbols with equal names or suffixes. The copies together
// may not exceed this many times the file's size, so a table pointing every
// entry at one long string cannot make the reader allocate without bound.
constexpr uint64_t kNameBudget = 8;

errors::Error formatError(uint64_t off, const std::string& msg) {
  return errors::New(fmt::Sprintf("bad Mach-O file: %s at offset %#llx", msg.c_str(),
                                  static_cast<unsigned long long>(off)));
}

// The length of the text at s up to its NUL, or max when none comes first.
size_t boundedLength(const char* s, size_t max) {
  const void* nul = std::memchr(s, 0, max);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - s) : max;
}

struct cursor {
  const uint8_t* p;
  binary::ByteOrder o;
  uint16_t u16(size_t at) const { return binary::Uint16(p + at, o); }
  uint32_t u32(size_t at) const { return binary::Uint32(p + at, o); }
  uint64_t u64(size_t at) const { return binary::Uint64(p + at, o); }
  // A fixed 16-byte name field, ended by its first NUL if it has one.
  std::string name(size_t at) const {
    const char* s = reinterpret_cast<const char*>(p + at);
    return std::string(s, boundedLength(s, 16));
  }
};

}  // namespace

bool Section::HasData() const {
  uint32_t type = Flags & SectionTypeMask;
  return type != S_ZEROFILL && type != S_GB_ZEROFILL && type != S_THREAD_LOCAL_ZEROFILL;
}

errors::Result<std::unique_ptr<File>> File::NewFile(io::ReaderAt& r, uint64_t size) {
  std::unique_ptr<File> f(new File(r, size));
  if (auto err = f->readHeader()) return err;
  if (auto err = f->readLoadCommands()) return err;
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
  if (size_ < 4) return errors::New("bad Mach-O file: too short for a Mach-O header");
  if (auto err = io::ReadFullAt(r_, buf, 4, 0)) return err;
  uint32_t be = binary::Uint32(buf, binary::ByteOrder::BigEndian);
  uint32_t le = binary::Uint32(buf, binary::ByteOrder::LittleEndian);
  if (be == MagicFat) return errors::New("universal Mach-O files are not supported");
  if (le == Magic32 || le == Magic64) {
    hdr_.ByteOrder = binary::ByteOrder::LittleEndian;
    hdr_.Magic = le;
  } else if (be == Magic32 || be == Magic64) {
    hdr_.ByteOrder = binary::ByteOrder::BigEndian;
    hdr_.Magic = be;
  } else {
    return errors::New("bad Mach-O file: bad magic number");
  }
  is64_ = hdr_.Magic == Magic64;
  uint64_t hsize = is64_ ? kHeader64 : kHeader32;
  if (size_ < hsize) return errors::New("bad Mach-O file: too short for a Mach-O header");
  if (auto err = io::ReadFullAt(r_, buf, hsize, 0)) return err;
  cursor c{buf, hdr_.ByteOrder};
  hdr_.Cpu = c.u32(4);
  hdr_.SubCpu = c.u32(8);
  hdr_.Type = c.u32(12);
  ncmds_ = c.u32(16);
  sizeofcmds_ = c.u32(20);
  return {};
}

errors::Error File::readLoadCommands() {
  uint64_t start = is64_ ? kHeader64 : kHeader32;
  if (sizeofcmds_ > size_ - start) return formatError(start, "load commands beyond end of file");
  if (ncmds_ > sizeofcmds_ / kLoadCmd) return formatError(start, "more load commands than fit their size");
  auto cmds = readRange(start, sizeofcmds_);
  if (cmds.err) return cmds.err;
  uint64_t at = 0;
  for (uint32_t i = 0; i < ncmds_; i++) {
    if (sizeofcmds_ - at < kLoadCmd) return formatError(start + at, "load command beyond the commands' size");
    cursor c{cmds.value.data() + at, hdr_.ByteOrder};
    uint32_t cmd = c.u32(0), cmdsize = c.u32(4);
    if (cmdsize < kLoadCmd || cmdsize > sizeofcmds_ - at)
      return formatError(start + at, fmt::Sprintf("invalid load command size %u", cmdsize));
    errors::Error err;
    if (cmd == LoadCmdSegment || cmd == LoadCmdSegment64) {
      if ((cmd == LoadCmdSegment64) != is64_)
        return formatError(start + at, "segment command of the other word size");
      err = readSegment(c.p, cmdsize, start + at);
    } else if (cmd == LoadCmdSymtab && !haveSymtab_) {
      err = readSymtab(c.p, cmdsize, start + at);
    }
    if (err) return err;
    at += cmdsize;
  }
  return {};
}

errors::Error File::readSegment(const uint8_t* cmd, uint64_t cmdsize, uint64_t at) {
  uint64_t hsize = is64_ ? kSegment64 : kSegment32, ssize = is64_ ? kSection64 : kSection32;
  if (cmdsize < hsize) return formatError(at, "segment command too short");
  cursor c{cmd, hdr_.ByteOrder};
  uint32_t nsects = c.u32(is64_ ? 64 : 48);
  if (nsects > (cmdsize - hsize) / ssize) return formatError(at, "sections beyond their segment command");
  for (uint32_t i = 0; i < nsects; i++) {
    cursor sc{cmd + hsize + i * ssize, hdr_.ByteOrder};
    Section s;
    s.Name = sc.name(0);
    s.Seg = sc.name(16);
    if (is64_) {
      s.Addr = sc.u64(32);
      s.Size = sc.u64(40);
      s.Offset = sc.u32(48);
      s.Flags = sc.u32(64);
    } else {
      s.Addr = sc.u32(32);
      s.Size = sc.u32(36);
      s.Offset = sc.u32(40);
      s.Flags = sc.u32(56);
    }
    if (s.HasData() && !io::Within(size_, s.Offset, s.Size))
      return formatError(at + hsize + i * ssize,
                         fmt::Sprintf("section %s,%s contents beyond end of file", s.Seg.c_str(), s.Name.c_str()));
    sections_.push_back(std::move(s));
  }
  return {};
}

errors::Error File::readSymtab(const uint8_t* cmd, uint64_t cmdsize, uint64_t at) {
  if (cmdsize < kSymtabCmd) return formatError(at, "symbol table command too short");
  cursor c{cmd, hdr_.ByteOrder};
  symoff_ = c.u32(8);
  nsyms_ = c.u32(12);
  stroff_ = c.u32(16);
  strsize_ = c.u32(20);
  uint64_t entsize = is64_ ? kNlist64 : kNlist32;
  if (symoff_ > size_ || nsyms_ > (size_ - symoff_) / entsize)
    return formatError(at, "symbol table beyond end of file");
  if (!io::Within(size_, stroff_, strsize_)) return formatError(at, "string table beyond end of file");
  haveSymtab_ = true;
  return {};
}

const Section* File::SectionByName(const std::string& name) const {
  for (const Section& s : sections_)
    if (s.Name == name) return &s;
  return nullptr;
}

errors::Result<std::vector<uint8_t>> File::Data(const Section& s) const {
  if (!s.HasData()) return std::vector<uint8_t>();
  return readRange(s.Offset, s.Size);
}

errors::Result<std::vector<Symbol>> File::Symbols() const {
  return io::Collect<Symbol>([this](SymbolVisitor& v) { return VisitSymbols(v); });
}

errors::Error File::VisitSymbols(SymbolVisitor& v) const {
  if (!haveSymtab_) return {};
  uint64_t entsize = is64_ ? kNlist64 : kNlist32;
  auto table = readRange(symoff_, uint64_t(nsyms_) * entsize);
  if (table.err) return table.err;
  auto strtab = readRange(stroff_, strsize_);
  if (strtab.err) return strtab.err;
  const std::vector<uint8_t>& str = strtab.value;
  io::Budget names(kNameBudget * size_);
  v.Count(nsyms_);
  for (uint32_t i = 0; i < nsyms_; i++) {
    cursor c{table.value.data() + i * entsize, hdr_.ByteOrder};
    Symbol s;
    uint32_t strx = c.u32(0);
    s.Type = c.p[4];
    s.Sect = c.p[5];
    s.Desc = c.u16(6);
    s.Value = is64_ ? c.u64(8) : c.u32(8);
    if (strx >= str.size()) {
      if (strx != 0)  // index 0 of an empty table is the empty name
        return formatError(symoff_ + i * entsize,
                           fmt::Sprintf("symbol name index %u beyond string table of %u bytes", strx, strsize_));
    } else {
      const char* name = reinterpret_cast<const char*>(str.data() + strx);
      size_t len = boundedLength(name, str.size() - strx);
      if (!names.Take(len)) return formatError(symoff_ + i * entsize, "symbol names larger than the file allows");
      s.Name.assign(name, len);
    }
    v.Visit(s);
  }
  return {};
}

errors::Result<dwarf::Data> File::DWARF() const {
  std::vector<dwarf::Section> found;
  bool haveInfo = false;
  uint64_t total = 0;
  for (const Section& s : sections_) {
    if (s.Seg != "__DWARF" || s.Name.rfind("__", 0) != 0) continue;
    std::string name = "." + s.Name.substr(2);
    std::string_view shortName;
    if (!dwarf::IsDebugSection(name, &shortName)) continue;
    // Sections of a sound file do not overlap, so their bytes together fit
    // in the file; overlapping ones must not multiply what is read.
    if (s.HasData()) {
      total += s.Size;
      if (total > size_) return errors::New("bad Mach-O file: debugging sections overlap");
    }
    auto bytes = Data(s);
    if (bytes.err) return bytes.err;
    if (shortName == "info") haveInfo = true;
    found.push_back(dwarf::Section{std::move(name), std::move(bytes.value), false});
  }
  if (!haveInfo) return dwarf::ErrNoData;
  return dwarf::Data(std::move(found));
}

}  // namespace macho

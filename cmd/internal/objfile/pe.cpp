// The PE adapter: COFF symbols placed at the image base plus their
// section's address, classified by the section's characteristics, sized
// by the distance to the next symbol; the toolchain's tables found between
// pairs of marker symbols.
#include "cmd/internal/objfile/pe.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "cmd/internal/objfile/adapter.h"
#include "cmd/internal/objfile/openers.h"
#include "lib/fmt/fmt.h"

namespace objfile {

namespace {

const errors::Error errNotRecognized = errors::New("pe file format not recognized");

// Storage classes of symbols visible outside their object.
constexpr uint8_t kClassExternal = 2, kClassWeakExternal = 105;

// peCode classifies a symbol defined in section s.
char32_t peCode(const pe::Section& s) {
  uint32_t ch = s.Characteristics;
  if (ch & pe::IMAGE_SCN_CNT_CODE) return U'T';
  if (ch & pe::IMAGE_SCN_CNT_INITIALIZED_DATA) return (ch & pe::IMAGE_SCN_MEM_WRITE) ? U'D' : U'R';
  if (ch & pe::IMAGE_SCN_CNT_UNINITIALIZED_DATA) return U'B';
  return U'?';
}

class peFile : public rawFile {
 public:
  peFile(std::unique_ptr<io::ReaderAt> r, std::unique_ptr<pe::File> f, uint64_t size)
      : r_(std::move(r)), pe_(std::move(f)), size_(size) {}

  uint64_t imageBase() const { return pe_->Optional() ? pe_->Optional()->ImageBase : 0; }

  errors::Result<std::vector<Sym>> symbols() override {
    const auto& records = pe_->Symbols();
    if (records.err) return records.err;
    const auto& sections = pe_->Sections();
    uint64_t base = imageBase();
    std::vector<Sym> out;
    out.reserve(records.value.size());
    for (const pe::Symbol& rec : records.value) {
      Sym& s = out.emplace_back();
      s.Name = rec.Name;
      s.Addr = rec.Value;
      s.Code = U'?';
      switch (rec.SectionNumber) {
        case pe::IMAGE_SYM_DEBUG: break;
        case pe::IMAGE_SYM_ABSOLUTE: s.Code = U'C'; break;
        case pe::IMAGE_SYM_UNDEFINED: s.Code = U'U'; break;
        default: {
          if (rec.SectionNumber < 0 || size_t(rec.SectionNumber) > sections.size())
            return errors::New("invalid section number in symbol table");
          const pe::Section& sect = sections[size_t(rec.SectionNumber) - 1];
          s.Code = peCode(sect);
          s.Addr = base + sect.VirtualAddress + rec.Value;
        }
      }
    }
    sizeToNextAddress(out);
    return out;
  }

  errors::Result<PclnTables> pcln() override {
    if (!pe_->Optional()) return errNotRecognized;
    PclnTables r;
    if (const pe::Section* text = pe_->SectionByName(".text")) r.textStart = imageBase() + text->VirtualAddress;
    for (auto [names, dst] : {std::pair{std::array{"runtime.pclntab", "runtime.epclntab", "pclntab", "epclntab"}, &r.pclntab},
                              std::pair{std::array{"runtime.symtab", "runtime.esymtab", "symtab", "esymtab"}, &r.symtab}}) {
      auto table = loadPETable(*pe_, names[0], names[1]);
      if (table.err) {
        auto second = loadPETable(*pe_, names[2], names[3]);
        if (second.err) return table.err;
        table = std::move(second);
      }
      *dst = std::move(table.value);
    }
    return r;
  }

  // Every code section, and the symbols that name an address in a
  // section: not the undefined, absolute and debugging ones, nor the
  // section symbols that only repeat their section's name.
  errors::Result<CodeListing> codeSections() override {
    CodeListing c;
    c.Relocatable = !pe_->Optional();
    switch (pe_->Header().Machine) {
      case pe::IMAGE_FILE_MACHINE_I386: c.Arch = "386"; break;
      case pe::IMAGE_FILE_MACHINE_AMD64: c.Arch = "amd64"; break;
    }
    uint64_t base = imageBase();
    const auto& sections = pe_->Sections();
    std::vector<int> sectionOf(sections.size(), -1);
    uint64_t total = 0;
    for (size_t i = 0; i < sections.size(); i++) {
      if ((sections[i].Characteristics & pe::IMAGE_SCN_CNT_CODE) == 0) continue;
      auto data = pe_->Data(sections[i]);
      if (data.err) return data.err;
      // Sections of a sound file do not share bytes; many that do must not
      // multiply what is held.
      total += data.value.size();
      if (total > size_) return errors::New("bad PE file: code sections overlap");
      sectionOf[i] = int(c.Sections.size());
      c.Sections.push_back(CodeSection{sections[i].Name, base + sections[i].VirtualAddress, std::move(data.value)});
    }
    const auto& records = pe_->Symbols();
    if (records.err) return records.err;
    std::vector<size_t> home;  // the section of each of c.Syms
    for (const pe::Symbol& rec : records.value) {
      if (rec.SectionNumber <= 0 || rec.Name.empty()) continue;
      if (size_t(rec.SectionNumber) > sections.size()) return errors::New("invalid section number in symbol table");
      size_t n = size_t(rec.SectionNumber) - 1;
      if (rec.Name == sections[n].Name) continue;
      CodeSym cs{rec.Name, base + sections[n].VirtualAddress + rec.Value, 0, false,
                 rec.StorageClass == kClassExternal || rec.StorageClass == kClassWeakExternal, sectionOf[n]};
      // A symbol outside its section's bytes, or past the top of the
      // address space, names nothing there.
      if (cs.Section >= 0) {
        const CodeSection& code = c.Sections[size_t(cs.Section)];
        if (rec.Value >= code.Data.size() || cs.Addr < code.Addr) cs.Section = -1;
      }
      cs.Code = cs.Section >= 0;
      c.Syms.push_back(std::move(cs));
      home.push_back(n);
    }
    sizeSymbols(c.Syms, home);
    return c;
  }

  // sizeSymbols gives each symbol the extent COFF does not record: up to
  // the next symbol of its section, or to the section's end. Without it a
  // symbol would reach across the gap to the next section's, and a number
  // such as -16 would be named as a far offset from the last marker below
  // it. A marker at the end of its section (__bss_end__) holds only its own
  // address.
  void sizeSymbols(std::vector<CodeSym>& syms, const std::vector<size_t>& home) const {
    const auto& sections = pe_->Sections();
    uint64_t base = imageBase();
    std::vector<size_t> order(syms.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return home[a] != home[b] ? home[a] < home[b] : syms[a].Addr < syms[b].Addr;
    });
    // From the top down, so that the next greater address is at hand
    // however many symbols share one.
    uint64_t next = UINT64_MAX;
    for (size_t k = order.size(); k-- > 0;) {
      CodeSym& s = syms[order[k]];
      size_t n = home[order[k]];
      if (k + 1 == order.size() || home[order[k + 1]] != n) {
        next = UINT64_MAX;
      } else if (syms[order[k + 1]].Addr > s.Addr) {
        next = syms[order[k + 1]].Addr;
      }
      const pe::Section& sec = sections[n];
      uint64_t extent = sec.VirtualSize ? sec.VirtualSize : sec.SizeOfRawData;
      uint64_t end = std::min(next, base + sec.VirtualAddress + extent);
      s.Size = end > s.Addr ? int64_t(std::min<uint64_t>(end - s.Addr, INT64_MAX)) : 1;
    }
  }

  errors::Result<TextSegment> text() override {
    if (!pe_->Optional()) return errNotRecognized;
    const pe::Section* s = pe_->SectionByName(".text");
    if (!s) return errors::New("text section not found");
    auto data = pe_->Data(*s);
    return {TextSegment{imageBase() + s->VirtualAddress, std::move(data.value)}, data.err};
  }

  std::string kaarch() override {
    if (!findPESymbol(*pe_, "_rt0_386_windows").err) return "386";
    if (!findPESymbol(*pe_, "_rt0_amd64_windows").err) return "amd64";
    return "";
  }

  errors::Result<uint64_t> loadAddress() override { return errUnknownLoadAddress; }

  errors::Result<::dwarf::Data> dwarf() override { return pe_->DWARF(); }

 private:
  std::unique_ptr<io::ReaderAt> r_;
  std::unique_ptr<pe::File> pe_;
  uint64_t size_;
};

bool knownObjectMachine(uint16_t m) {
  switch (m) {
    case pe::IMAGE_FILE_MACHINE_I386:
    case pe::IMAGE_FILE_MACHINE_AMD64:
    case pe::IMAGE_FILE_MACHINE_ARM:
    case pe::IMAGE_FILE_MACHINE_THUMB:
    case pe::IMAGE_FILE_MACHINE_ARMNT:
    case pe::IMAGE_FILE_MACHINE_ARM64:
      return true;
  }
  return false;
}

}  // namespace

errors::Result<const pe::Symbol*> findPESymbol(const pe::File& f, const std::string& name) {
  const auto& records = f.Symbols();
  if (records.err) return records.err;
  for (const pe::Symbol& s : records.value) {
    if (s.Name != name) continue;
    if (s.SectionNumber <= 0)
      return errors::New(fmt::Sprintf("symbol %s: invalid section number %d", name.c_str(), s.SectionNumber));
    if (size_t(s.SectionNumber) > f.Sections().size())
      return errors::New(fmt::Sprintf("symbol %s: section number %d is larger than max %d", name.c_str(),
                                      s.SectionNumber, static_cast<int>(f.Sections().size())));
    return &s;
  }
  return errors::New(fmt::Sprintf("no %s symbol found", name.c_str()));
}

errors::Result<std::vector<uint8_t>> loadPETable(const pe::File& f, const std::string& sname,
                                                 const std::string& ename) {
  auto start = findPESymbol(f, sname);
  if (start.err) return start.err;
  auto end = findPESymbol(f, ename);
  if (end.err) return end.err;
  if (start.value->SectionNumber != end.value->SectionNumber)
    return errors::New(fmt::Sprintf("%s and %s symbols must be in the same section", sname.c_str(), ename.c_str()));
  const pe::Section& sect = f.Sections()[size_t(start.value->SectionNumber) - 1];
  auto data = f.Data(sect);
  if (data.err) return data.err;
  uint32_t from = start.value->Value, to = end.value->Value;
  // The markers come from the file: cut nothing outside the contents.
  for (const auto& [name, at] : {std::pair{&sname, from}, std::pair{&ename, to}}) {
    if (at > data.value.size())
      return errors::New(fmt::Sprintf("symbol %s: offset %#x beyond the %zu bytes of section %s", name->c_str(), at,
                                      data.value.size(), sect.Name.c_str()));
  }
  if (to < from)
    return errors::New(fmt::Sprintf("%s symbol (offset %#x) lies before %s symbol (offset %#x)", ename.c_str(), to,
                                    sname.c_str(), from));
  return std::vector<uint8_t>(data.value.begin() + from, data.value.begin() + to);
}

errors::Result<std::unique_ptr<rawFile>> newPEFile(std::unique_ptr<io::ReaderAt> r, uint64_t size) {
  auto parsed = pe::File::NewFile(*r, size);
  if (parsed.err) return parsed.err;
  if (!parsed.value->Optional()) return errors::New("unrecognized PE format");
  return std::unique_ptr<rawFile>(new peFile(std::move(r), std::move(parsed.value), size));
}

errors::Result<std::unique_ptr<rawFile>> newCOFFFile(std::unique_ptr<io::ReaderAt> r, uint64_t size) {
  auto parsed = pe::File::NewFile(*r, size);
  if (parsed.err) return parsed.err;
  const pe::File& f = *parsed.value;
  if (f.IsImage() || f.Optional() || !knownObjectMachine(f.Header().Machine))
    return errors::New("not a COFF object");
  return std::unique_ptr<rawFile>(new peFile(std::move(r), std::move(parsed.value), size));
}

errors::Result<std::unique_ptr<rawFile>> openPE(io::File& f) { return openWhole(f, newPEFile); }

}  // namespace objfile

// The ELF adapter: symbols classified by the flags of their section,
// architecture from the machine field, load address from the first
// loadable segment.
#include <map>
#include <memory>
#include <tuple>

#include "cmd/internal/objfile/elf.h"
#include "cmd/internal/objfile/adapter.h"
#include "cmd/internal/objfile/openers.h"
#include "lib/elf/elf.h"

namespace objfile {

namespace {

char32_t elfCode(const elf::File& f, const elf::Symbol& s) {
  char32_t code;
  if (s.Section == elf::SHN_UNDEF) {
    code = U'U';
  } else if (s.Section == elf::SHN_COMMON) {
    code = U'B';
  } else if (s.Section < f.Sections().size()) {
    switch (f.Sections()[s.Section].Flags & (elf::SHF_WRITE | elf::SHF_ALLOC | elf::SHF_EXECINSTR)) {
      case elf::SHF_ALLOC: code = U'R'; break;
      case elf::SHF_ALLOC | elf::SHF_WRITE: code = U'D'; break;
      case elf::SHF_ALLOC | elf::SHF_EXECINSTR: code = U'T'; break;
      default: code = U'?';
    }
  } else {
    code = U'?';
  }
  if (s.Bind() == elf::STB_LOCAL) code = localCode(code);
  return code;
}

constexpr uint16_t ET_REL = 1;
constexpr uint64_t SHF_TLS = 0x400;
constexpr uint8_t STT_TLS = 6;
constexpr uint32_t PF_X = 1;

bool isCodeSection(const elf::Section& s) {
  return (s.Flags & (elf::SHF_ALLOC | elf::SHF_EXECINSTR)) == (elf::SHF_ALLOC | elf::SHF_EXECINSTR) &&
         s.Type != elf::SHT_NOBITS && s.Size > 0;
}

// codeSymbols turns the symbol table into the symbols of a code listing.
// sectionOf maps ELF section indexes to listing sections (-1 for others).
class codeSymbols : public elf::File::SymbolVisitor {
 public:
  codeSymbols(const elf::File& f, const CodeListing& c, std::vector<int> sectionOf)
      : f_(f), c_(c), sectionOf_(std::move(sectionOf)) {
    // Big-endian PPC64 programs put function symbols on descriptors in
    // .opd, whose first doubleword is the code address.
    if (f.Header().Machine != elf::EM_PPC64 || f.Header().ByteOrder != binary::ByteOrder::BigEndian)
      return;
    for (size_t i = 0; i < f.Sections().size(); i++) {
      if (f.Sections()[i].Name != ".opd") continue;
      auto data = f.Data(f.Sections()[i]);
      if (data.err) return;  // the descriptors then name nothing
      opd_ = i;
      opdData_ = std::move(data.value);
      break;
    }
    // In a relocatable object that doubleword is still to be relocated.
    if (opd_ != SIZE_MAX && f.Header().Type == ET_REL) readOpdRelocs();
  }

  void Count(size_t n) override { out.reserve(n); }

  void Visit(elf::Symbol& s) override {
    uint8_t type = s.SymType();
    if (type == elf::STT_SECTION || type == elf::STT_FILE || type == STT_TLS) return;
    if (s.Name.empty() || s.Section == elf::SHN_UNDEF || s.Section >= f_.Sections().size()) return;
    const elf::Section& sec = f_.Sections()[s.Section];
    if ((sec.Flags & elf::SHF_ALLOC) == 0 || (sec.Flags & SHF_TLS) != 0) return;
    CodeSym cs{std::move(s.Name), s.Value, int64_t(s.Size), false, s.Bind() != elf::STB_LOCAL,
               sectionOf_[s.Section]};
    if (s.Section == opd_ && type == elf::STT_FUNC) {
      // The name stays on the descriptor too, which is what calls and
      // function pointers refer to.
      CodeSym entry = cs;
      if (descriptorEntry(sec, &entry)) out.push_back(std::move(entry));
    }
    if (cs.Section >= 0) {
      // A symbol outside its section's bytes names nothing there.
      const CodeSection& code = c_.Sections[size_t(cs.Section)];
      if (cs.Addr < code.Addr || cs.Addr - code.Addr >= code.Data.size()) cs.Section = -1;
    }
    cs.Code = cs.Section >= 0;
    out.push_back(std::move(cs));
  }

  std::vector<CodeSym> out;

 private:
  // descriptorEntry moves a descriptor symbol to the code it describes.
  bool descriptorEntry(const elf::Section& opd, CodeSym* cs) {
    if (cs->Addr < opd.Addr || cs->Addr - opd.Addr > opdData_.size() ||
        opdData_.size() - (cs->Addr - opd.Addr) < 8)
      return false;
    cs->Size = 0;  // the descriptor's size, not the code's
    if (f_.Header().Type == ET_REL) {
      auto it = opdRelocs_.find(cs->Addr - opd.Addr);
      if (it == opdRelocs_.end()) return false;
      std::tie(cs->Section, cs->Addr) = it->second;
      const CodeSection& code = c_.Sections[size_t(cs->Section)];
      cs->Code = cs->Addr >= code.Addr && cs->Addr - code.Addr < code.Data.size();
      return cs->Code;
    }
    uint64_t entry = bigEndian64(opdData_.data() + (cs->Addr - opd.Addr));
    cs->Addr = entry;
    cs->Section = -1;
    for (size_t i = 0; i < c_.Sections.size(); i++) {
      const CodeSection& code = c_.Sections[i];
      if (entry >= code.Addr && entry - code.Addr < code.Data.size()) cs->Section = int(i);
    }
    cs->Code = cs->Section >= 0;
    return true;
  }

  static uint64_t bigEndian64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; i++) v = v << 8 | p[i];
    return v;
  }

  // readOpdRelocs finds the code address each descriptor will hold: the
  // value of the symbol its first doubleword's relocation names, plus the
  // addend. Anything it cannot read leaves the descriptor unresolved.
  void readOpdRelocs() {
    constexpr uint32_t R_PPC64_ADDR64 = 38;
    constexpr size_t relaSize = 24;  // r_offset, r_info, r_addend
    if (f_.Header().Class != elf::ELFCLASS64) return;
    auto syms = f_.Symbols();
    if (syms.err) return;
    for (const elf::Section& rs : f_.Sections()) {
      if (rs.Type != elf::SHT_RELA || rs.Info != opd_) continue;
      auto data = f_.Data(rs);
      if (data.err) return;
      for (size_t off = 0; data.value.size() - off >= relaSize; off += relaSize) {
        const uint8_t* p = data.value.data() + off;
        uint64_t where = bigEndian64(p), info = bigEndian64(p + 8), addend = bigEndian64(p + 16);
        uint64_t sym = info >> 32;
        // Symbol 0 is the null entry, which the symbol list leaves out.
        if (uint32_t(info) != R_PPC64_ADDR64 || sym == 0 || sym > syms.value.size()) continue;
        const elf::Symbol& target = syms.value[sym - 1];
        if (target.Section >= sectionOf_.size() || sectionOf_[target.Section] < 0) continue;
        opdRelocs_[where] = {sectionOf_[target.Section], target.Value + addend};
      }
      return;
    }
  }

  const elf::File& f_;
  const CodeListing& c_;
  std::vector<int> sectionOf_;
  size_t opd_ = SIZE_MAX;
  std::vector<uint8_t> opdData_;
  // Descriptor offset to the code section and address it will hold.
  std::map<uint64_t, std::pair<int, uint64_t>> opdRelocs_;
};

class elfFile : public rawFile {
 public:
  elfFile(std::unique_ptr<io::ReaderAt> r, std::unique_ptr<elf::File> f)
      : r_(std::move(r)), elf_(std::move(f)) {}

  errors::Result<std::vector<Sym>> symbols() override {
    struct toSyms : elf::File::SymbolVisitor {
      const elf::File* f;
      std::vector<Sym> out;
      void Count(size_t n) override { out.reserve(n); }
      void Visit(elf::Symbol& s) override {
        Sym& sym = out.emplace_back();
        sym.Name = std::move(s.Name);
        sym.Addr = s.Value;
        sym.Size = static_cast<int64_t>(s.Size);
        sym.Code = elfCode(*f, s);
      }
    } v;
    v.f = elf_.get();
    if (auto err = elf_->VisitSymbols(v)) return err;
    return std::move(v.out);
  }

  errors::Result<PclnTables> pcln() override {
    PclnTables r;
    if (const elf::Section* s = elf_->SectionByName(".text")) r.textStart = s->Addr;
    for (auto [name, dst] : {std::pair{".kasymtab", &r.symtab}, std::pair{".kapclntab", &r.pclntab}}) {
      const elf::Section* s = elf_->SectionByName(name);
      if (!s) continue;
      auto data = elf_->Data(*s);
      if (data.err) return data.err;
      *dst = std::move(data.value);
    }
    return r;
  }

  errors::Result<TextSegment> text() override {
    const elf::Section* s = elf_->SectionByName(".text");
    if (!s) return errors::New("text section not found");
    auto data = elf_->Data(*s);
    return {TextSegment{s->Addr, std::move(data.value)}, data.err};
  }

  errors::Result<CodeListing> codeSections() override {
    CodeListing c;
    c.Relocatable = elf_->Header().Type == ET_REL;
    const auto& sections = elf_->Sections();
    std::vector<int> sectionOf(sections.size(), -1);
    for (size_t i = 0; i < sections.size(); i++) {
      if (!isCodeSection(sections[i])) continue;
      auto data = elf_->Data(sections[i]);
      if (data.err) return data.err;
      sectionOf[i] = int(c.Sections.size());
      c.Sections.push_back(CodeSection{sections[i].Name, sections[i].Addr, std::move(data.value)});
    }
    if (sections.empty()) {
      // Without a section table the executable segments are the code.
      for (const elf::Prog& p : elf_->Progs()) {
        if (p.Type != elf::PT_LOAD || (p.Flags & PF_X) == 0 || p.Filesz == 0) continue;
        elf::Section seg;
        seg.Type = elf::SHT_PROGBITS;
        seg.Offset = p.Off;
        seg.Size = p.Filesz;
        auto data = elf_->Data(seg);
        if (data.err) return data.err;
        c.Sections.push_back(CodeSection{"", p.Vaddr, std::move(data.value)});
      }
    }
    codeSymbols v(*elf_, c, std::move(sectionOf));
    // A stripped file has no symbol table; its code is listed by address.
    if (auto err = elf_->VisitSymbols(v); err && err != elf::ErrNoSymbols) return err;
    c.Syms = std::move(v.out);
    return c;
  }

  std::string kaarch() override {
    switch (elf_->Header().Machine) {
      case elf::EM_386: return "386";
      case elf::EM_X86_64: return "amd64";
      case elf::EM_ARM: return "arm";
      case elf::EM_PPC64:
        return elf_->Header().ByteOrder == binary::ByteOrder::LittleEndian ? "ppc64le" : "ppc64";
      case elf::EM_S390: return "s390x";
    }
    return "";
  }

  errors::Result<uint64_t> loadAddress() override {
    for (const elf::Prog& p : elf_->Progs())
      if (p.Type == elf::PT_LOAD) return p.Vaddr;
    return errUnknownLoadAddress;
  }

  errors::Result<::dwarf::Data> dwarf() override { return elf_->DWARF(); }

 private:
  std::unique_ptr<io::ReaderAt> r_;
  std::unique_ptr<elf::File> elf_;
};

}  // namespace

errors::Result<std::unique_ptr<rawFile>> newElfFile(std::unique_ptr<io::ReaderAt> r, uint64_t size) {
  return adapt<elfFile, elf::File>(std::move(r), size);
}

errors::Result<std::unique_ptr<rawFile>> openElf(io::File& f) { return openWhole(f, newElfFile); }

}  // namespace objfile

// The Mach-O adapter: the symbol table carries no sizes, so each symbol
// reaches to the next address; kind codes come from the segment and
// section a symbol's n_sect names.
#include "cmd/internal/objfile/macho.h"

#include <memory>

#include "cmd/internal/objfile/adapter.h"
#include "cmd/internal/objfile/openers.h"
#include "lib/macho/macho.h"

namespace objfile {

namespace {

char32_t machoCode(const macho::File& f, const macho::Symbol& s) {
  if (s.Sect == 0) return U'U';
  if (s.Sect > f.Sections().size()) return U'?';
  const macho::Section& sec = f.Sections()[s.Sect - 1];
  if (sec.Seg == "__TEXT" && sec.Name == "__text") return U'T';
  if (sec.Seg == "__DATA" && (sec.Name == "__bss" || sec.Name == "__noptrbss")) return U'B';
  if (sec.Seg == "__TEXT") return U'R';
  if (sec.Seg == "__DATA") return U'D';
  return U'?';
}

class machoFile : public rawFile {
 public:
  machoFile(std::unique_ptr<io::ReaderAt> r, std::unique_ptr<macho::File> f)
      : r_(std::move(r)), macho_(std::move(f)) {}

  errors::Result<std::vector<Sym>> symbols() override {
    if (!macho_->HasSymtab()) return errors::New("missing symbol table");
    // Entries become symbols as the table is read; their sizes follow
    // once every address is known. Debugging entries take no part.
    struct toSyms : macho::File::SymbolVisitor {
      const macho::File* f;
      std::vector<Sym> out;
      void Visit(macho::Symbol& s) override {
        if (s.Type & macho::N_STAB) return;
        Sym& sym = out.emplace_back();
        sym.Name = std::move(s.Name);
        sym.Addr = s.Value;
        sym.Code = machoCode(*f, s);
      }
    } v;
    v.f = macho_.get();
    if (auto err = macho_->VisitSymbols(v)) return err;
    sizeToNextAddress(v.out);
    return std::move(v.out);
  }

  errors::Result<PclnTables> pcln() override {
    PclnTables r;
    if (const macho::Section* s = macho_->SectionByName("__text")) r.textStart = s->Addr;
    for (auto [name, dst] : {std::pair{"__kasymtab", &r.symtab}, std::pair{"__kapclntab", &r.pclntab}}) {
      const macho::Section* s = macho_->SectionByName(name);
      if (!s) continue;
      auto data = macho_->Data(*s);
      if (data.err) return data.err;
      *dst = std::move(data.value);
    }
    return r;
  }

  errors::Result<TextSegment> text() override {
    const macho::Section* s = macho_->SectionByName("__text");
    if (!s) return errors::New("text section not found");
    auto data = macho_->Data(*s);
    return {TextSegment{s->Addr, std::move(data.value)}, data.err};
  }

  // An object's symbols are offsets that its relocations complete, so no
  // immediate in its code names one of them.
  errors::Result<CodeListing> codeSections() override {
    auto c = rawFile::codeSections();
    if (!c.err) c.value.Relocatable = macho_->Header().Type == macho::TypeObject;
    return c;
  }

  std::string kaarch() override {
    switch (macho_->Header().Cpu) {
      case macho::Cpu386: return "386";
      case macho::CpuAmd64: return "amd64";
      case macho::CpuArm: return "arm";
      case macho::CpuPpc64: return "ppc64";
    }
    return "";
  }

  errors::Result<uint64_t> loadAddress() override { return errUnknownLoadAddress; }

  errors::Result<::dwarf::Data> dwarf() override { return macho_->DWARF(); }

 private:
  std::unique_ptr<io::ReaderAt> r_;
  std::unique_ptr<macho::File> macho_;
};

}  // namespace

errors::Result<std::unique_ptr<rawFile>> newMachoFile(std::unique_ptr<io::ReaderAt> r, uint64_t size) {
  return adapt<machoFile, macho::File>(std::move(r), size);
}

errors::Result<std::unique_ptr<rawFile>> openMacho(io::File& f) { return openWhole(f, newMachoFile); }

}  // namespace objfile

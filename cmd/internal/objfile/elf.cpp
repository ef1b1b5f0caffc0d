// The ELF adapter: symbols classified by the flags of their section,
// architecture from the machine field, load address from the first
// loadable segment.
#include <memory>

#include "cmd/internal/objfile/elf.h"
#include "cmd/internal/objfile/openers.h"
#include "lib/elf/elf.h"

namespace objfile {

namespace {

// ReaderAt over the open file for the reader's absolute-offset reads.
class fileReaderAt : public io::ReaderAt {
 public:
  explicit fileReaderAt(io::File& f) : f_(f) {}
  io::ReadResult ReadAt(void* p, size_t len, int64_t off) override { return f_.ReadAt(p, len, off); }

 private:
  io::File& f_;
};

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

  PclnResult pcln() override {
    PclnResult r;
    if (const elf::Section* s = elf_->SectionByName(".text")) r.textStart = s->Addr;
    for (auto [name, dst] : {std::pair{".kasymtab", &r.symtab}, std::pair{".kapclntab", &r.pclntab}}) {
      const elf::Section* s = elf_->SectionByName(name);
      if (!s) continue;
      auto data = elf_->Data(*s);
      if (data.err) return PclnResult{0, {}, {}, data.err};
      *dst = std::move(data.value);
    }
    return r;
  }

  TextResult text() override {
    const elf::Section* s = elf_->SectionByName(".text");
    if (!s) return TextResult{0, {}, errors::New("text section not found")};
    auto data = elf_->Data(*s);
    return TextResult{s->Addr, std::move(data.value), data.err};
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
  auto parsed = elf::File::NewFile(*r, size);
  if (parsed.err) return parsed.err;
  return std::unique_ptr<rawFile>(new elfFile(std::move(r), std::move(parsed.value)));
}

errors::Result<std::unique_ptr<rawFile>> openElf(io::File& f) {
  auto size = f.Size();
  if (size.err) return size.err;
  return newElfFile(std::make_unique<fileReaderAt>(f), static_cast<uint64_t>(size.value));
}

}  // namespace objfile

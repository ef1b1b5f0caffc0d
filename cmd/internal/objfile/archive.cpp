// The adapter for archives of native objects: each member is offered to
// the format readers that take objects, through a view bounded by the
// member, and the archive lists the symbols of all its members one after
// the other, each with the address its own object gives it.
#include "cmd/internal/objfile/archive.h"

#include <string>
#include <utility>
#include <vector>

#include "cmd/internal/objfile/elf.h"
#include "cmd/internal/objfile/macho.h"
#include "cmd/internal/objfile/pe.h"
#include "lib/ar/ar.h"
#include "lib/elf/elf.h"
#include "lib/fmt/fmt.h"

namespace objfile {

namespace {

using memberOpener = errors::Result<std::unique_ptr<rawFile>> (*)(std::unique_ptr<io::ReaderAt> r, uint64_t size);

// The readers a member is offered to, in this order.
constexpr memberOpener memberOpeners[] = {newElfFile, newMachoFile, newCOFFFile};

struct member {
  std::string name;
  std::unique_ptr<rawFile> raw;
};

errors::Error memberError(const std::string& name, const errors::Error& err) {
  return errors::New("archive member " + fmt::Quote(name) + ": " + err.message());
}

class archiveFile : public rawFile {
 public:
  explicit archiveFile(std::vector<member> members) : members_(std::move(members)) {}

  errors::Result<std::vector<Sym>> symbols() override {
    std::vector<Sym> out;
    for (member& m : members_) {
      auto syms = m.raw->symbols();
      // A member without a symbol table adds nothing to the listing.
      if (syms.err == elf::ErrNoSymbols) continue;
      if (syms.err) return memberError(m.name, syms.err);
      if (out.empty()) {
        out = std::move(syms.value);
      } else {
        out.insert(out.end(), std::make_move_iterator(syms.value.begin()), std::make_move_iterator(syms.value.end()));
      }
    }
    return out;
  }

  // The architecture of the first member that tells one.
  std::string kaarch() override {
    for (member& m : members_) {
      std::string arch = m.raw->kaarch();
      if (!arch.empty()) return arch;
    }
    return "";
  }

  errors::Result<PclnTables> pcln() override { return errors::New("pcln not available in object archive"); }
  errors::Result<TextSegment> text() override { return errors::New("text not available in object archive"); }
  errors::Result<uint64_t> loadAddress() override { return errUnknownLoadAddress; }
  errors::Result<::dwarf::Data> dwarf() override { return errors::New("no DWARF data in object archive"); }

 private:
  std::vector<member> members_;
};

}  // namespace

errors::Result<std::unique_ptr<rawFile>> newNativeArchive(io::ReaderAt& r, uint64_t size) {
  auto list = ar::Members(r, size);
  if (list.err) return list.err;
  std::vector<member> members;
  members.reserve(list.value.size());
  for (const ar::Member& m : list.value) {
    std::unique_ptr<rawFile> raw;
    for (memberOpener open : memberOpeners) {
      auto opened = open(std::make_unique<io::SectionReader>(r, int64_t(m.Offset), int64_t(m.Size)), m.Size);
      if (!opened.err) {
        raw = std::move(opened.value);
        break;
      }
    }
    // A member of any other kind makes the archive one this reader does
    // not know.
    if (!raw) return memberError(m.Name, errors::New("unrecognized object file"));
    members.push_back(member{m.Name, std::move(raw)});
  }
  return std::unique_ptr<rawFile>(new archiveFile(std::move(members)));
}

errors::Result<std::unique_ptr<rawFile>> openNativeArchive(io::File& f) {
  auto size = f.Size();
  if (size.err) return size.err;
  return newNativeArchive(f, static_cast<uint64_t>(size.value));
}

}  // namespace objfile

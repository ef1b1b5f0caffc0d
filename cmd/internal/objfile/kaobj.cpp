// The adapter for the toolchain's own object files and archives. Objects
// are not linked, so a symbol's address is the position of its contents in
// the file, and every symbol that relocations refer to but the file does
// not define is listed as undefined.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "cmd/internal/kaobj/kaobj.h"
#include "cmd/internal/objfile/openers.h"

namespace objfile {

// kaobjName is the listed name of a symbol: its name, with "<version>"
// behind it for a static symbol.
std::string kaobjName(const kaobj::SymID& id);

namespace {

// relocStringer gives a relocation of the parsed package its text.
class relocStringer : public RelocStringer {
 public:
  explicit relocStringer(const kaobj::Reloc* r) : r_(r) {}
  std::string String(uint64_t insnOffset) const override { return r_->String(insnOffset); }

 private:
  const kaobj::Reloc* r_;
};

// kindCode is the upper-case code of a symbol kind.
char32_t kindCode(kaobj::SymKind k) {
  switch (k) {
    case kaobj::STEXT:
    case kaobj::SELFRXSECT:
      return 'T';
    case kaobj::STYPE:
    case kaobj::SSTRING:
    case kaobj::SKASTRING:
    case kaobj::SKAFUNC:
    case kaobj::SRODATA:
    case kaobj::SFUNCTAB:
    case kaobj::SELFROSECT:
    case kaobj::STYPELINK:
    case kaobj::SITABLINK:
    case kaobj::SSYMTAB:
    case kaobj::SPCLNTAB:
      return 'R';
    case kaobj::SMACHOPLT:
    case kaobj::SELFSECT:
    case kaobj::SMACHO:
    case kaobj::SMACHOGOT:
    case kaobj::SWINDOWS:
    case kaobj::SNOPTRDATA:
    case kaobj::SINITARR:
    case kaobj::SDATA:
      return 'D';
    case kaobj::SBSS:
    case kaobj::SNOPTRBSS:
    case kaobj::STLSBSS:
      return 'B';
    default:
      if (k >= kaobj::SXREF && k <= kaobj::SHOSTOBJ) return 'X';
      return '?';
  }
}

// idSet is the set of SymIDs symbols() has listed, by open addressing.
// A slot is a full hash and a pointer to the SymID, which lives in the
// parsed package, and that outlives the set: slots stay small, and the
// name is compared only when the hashes agree. Listing a large archive
// looks up every symbol and every relocation target, mostly in a table far
// larger than the caches, so callers hash ahead and prefetch.
class idSet {
 public:
  explicit idSet(size_t expected) {
    size_t cap = 16;
    while (cap < expected + expected / 2) cap <<= 1;
    slots_.assign(cap, slot{});
  }

  // hash never returns 0, which marks a free slot.
  static uint64_t hash(const kaobj::SymID& id) {
    // Eight bytes at a time; the last word overlaps the one before it.
    const char* p = id.Name.data();
    size_t n = id.Name.size();
    uint64_t h = 0x9e3779b97f4a7c15ull ^ (n * 0xff51afd7ed558ccdull) ^ static_cast<uint32_t>(id.Version);
    auto mix = [&h](uint64_t w) {
      h = (h ^ w) * 0xc4ceb9fe1a85ec53ull;
      h ^= h >> 31;
    };
    if (n >= 8) {
      for (size_t i = 0; i + 8 < n; i += 8) mix(load(p + i));
      mix(load(p + n - 8));
    } else {
      uint64_t w = 0;
      for (size_t i = 0; i < n; i++) w |= static_cast<uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
      mix(w);
    }
    h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h | (h == 0);
  }

  void prefetch(uint64_t h) const {
#if defined(__GNUC__)
    __builtin_prefetch(&slots_[static_cast<size_t>(h) & (slots_.size() - 1)]);
#endif
  }

  // insert adds id, whose hash is h, and reports whether it was new.
  bool insert(const kaobj::SymID* id, uint64_t h) {
    size_t mask = slots_.size() - 1;
    for (size_t i = static_cast<size_t>(h) & mask;; i = (i + 1) & mask) {
      slot& s = slots_[i];
      if (s.hash == 0) {
        s = {h, id};
        if (++count_ * 4 > slots_.size() * 3) grow();
        return true;
      }
      // References within one object share their name's bytes, so most
      // matches need no comparison of the text.
      if (s.hash == h && (s.id == id || (s.id->Version == id->Version && s.id->Name == id->Name))) return false;
    }
  }

 private:
  struct slot {
    uint64_t hash = 0;  // 0 for a free slot
    const kaobj::SymID* id = nullptr;
  };

  static uint64_t load(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }

  void grow() {
    std::vector<slot> old;
    old.swap(slots_);
    slots_.assign(old.size() * 2, slot{});
    size_t mask = slots_.size() - 1;
    for (const slot& s : old) {
      if (s.hash == 0) continue;
      size_t i = static_cast<size_t>(s.hash) & mask;
      while (slots_[i].hash != 0) i = (i + 1) & mask;
      slots_[i] = s;
    }
  }

  std::vector<slot> slots_;
  size_t count_ = 0;
};

// How far ahead of its insertion an entry's slot is prefetched.
constexpr size_t prefetchDistance = 8;

// target strips the flag symbols() keeps in a target pointer's lowest bit.
const kaobj::SymID* target(const kaobj::SymID* p) {
  return reinterpret_cast<const kaobj::SymID*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t(1));
}

const errors::Error errNoPcln = errors::New("pcln not available in ka object file");
const errors::Error errNoDwarf = errors::New("no DWARF data in ka object file");

class kaobjFile : public rawFile {
 public:
  kaobjFile(std::unique_ptr<kaobj::Package> pkg, io::File& f) : kaobj_(std::move(pkg)), f_(f) {}

  errors::Result<::dwarf::Data> dwarf() override { return errNoDwarf; }
  std::string kaarch() override { return kaobj_->Arch; }
  errors::Result<uint64_t> loadAddress() override { return errUnknownLoadAddress; }
  errors::Result<PclnTables> pcln() override { return errNoPcln; }
  errors::Result<std::vector<Sym>> symbols() override;
  errors::Result<TextSegment> text() override;

 private:
  std::unique_ptr<kaobj::Package> kaobj_;
  io::File& f_;  // owned by the File handle
  // One per relocation, in file order, made by the first symbols() call
  // and never moved after.
  std::vector<relocStringer> stringers_;
};

// A symbol or relocation target to look up, with its hash. For a target,
// the pointer's lowest bit notes whether the referring symbol is static;
// SymIDs are aligned, so the bit is free.
struct lookup {
  const kaobj::SymID* id;
  uint64_t hash;
};
static_assert(alignof(kaobj::SymID) > 1);

// inOrder hands every lookup that next yields to visit, in order, each
// one's slot in seen prefetched prefetchDistance lookups before its turn.
// The table is far larger than the caches; a small ring of lookups ahead
// hides the misses without a list of them all.
template <typename Next, typename Visit>
void inOrder(const idSet& seen, Next next, Visit visit) {
  lookup ring[prefetchDistance];
  size_t n = 0;
  while (n < prefetchDistance && next(&ring[n])) seen.prefetch(ring[n++].hash);
  bool more = n == prefetchDistance;
  for (size_t head = 0; n > 0; head = (head + 1) % prefetchDistance) {
    lookup e = ring[head];
    if (more && next(&ring[head])) {
      seen.prefetch(ring[head].hash);
    } else {
      more = false;
      n--;
    }
    visit(e);
  }
}

// undefinedTargets returns the relocation targets that no symbol defines,
// each once, in file order, and counts the relocations. The set is filled
// with the defined symbols first, then every target is looked up in file
// order.
std::vector<lookup> undefinedTargets(const std::vector<const kaobj::Sym*>& syms, size_t* relocs) {
  idSet seen(syms.size() + syms.size() / 8);
  size_t i = 0;
  inOrder(
      seen,
      [&](lookup* out) {
        if (i == syms.size()) return false;
        *out = {&syms[i]->ID, idSet::hash(syms[i]->ID)};
        i++;
        return true;
      },
      [&](const lookup& e) { seen.insert(e.id, e.hash); });

  std::vector<lookup> undefined;
  size_t si = 0, ri = 0;
  *relocs = 0;
  inOrder(
      seen,
      [&](lookup* out) {
        while (si < syms.size() && ri == syms[si]->Reloc.size()) {
          si++;
          ri = 0;
        }
        if (si == syms.size()) return false;
        const kaobj::Sym& s = *syms[si];
        const kaobj::Reloc& r = s.Reloc[ri++];
        uintptr_t fromStatic = s.ID.Version != 0;
        *out = {reinterpret_cast<const kaobj::SymID*>(reinterpret_cast<uintptr_t>(&r.Sym) | fromStatic),
                idSet::hash(r.Sym)};
        ++*relocs;
        return true;
      },
      [&](const lookup& e) {
        if (seen.insert(target(e.id), e.hash)) undefined.push_back(e);
      });
  return undefined;
}

errors::Result<std::vector<Sym>> kaobjFile::symbols() {
  // The undefined entries (all at address 0) come first and the defined
  // symbols follow in file order, so the list is already in address order
  // for the sort that Symbols applies; which references are undefined, and
  // whether U or u, is decided as if the defined symbols were listed first.
  const auto& syms = kaobj_->Syms;
  size_t relocs;
  std::vector<lookup> targets = undefinedTargets(syms, &relocs);

  std::vector<Sym> out;
  out.reserve(targets.size() + syms.size());
  for (const lookup& t : targets) {
    Sym& sym = out.emplace_back();
    sym.Name = kaobjName(*target(t.id));
    sym.Code = (reinterpret_cast<uintptr_t>(t.id) & 1) ? U'u' : U'U';
  }
  targets = {};

  bool makeStringers = stringers_.empty();
  if (makeStringers) stringers_.reserve(relocs);
  size_t k = 0;
  for (const auto& s : syms) {
    Sym& sym = out.emplace_back();
    sym.Name = kaobjName(s->ID);
    sym.Addr = static_cast<uint64_t>(s->Data.Offset);
    sym.Size = s->Size;
    sym.Code = kindCode(s->Kind);
    if (s->ID.Version != 0) sym.Code = localCode(sym.Code);
    sym.Type = s->Type.Name;
    sym.Relocs.reserve(s->Reloc.size());
    for (const kaobj::Reloc& r : s->Reloc) {
      Reloc rel;
      rel.Addr = static_cast<uint64_t>(s->Data.Offset + static_cast<int64_t>(r.Offset));
      rel.Size = static_cast<uint64_t>(static_cast<int64_t>(r.Size));
      if (makeStringers) stringers_.emplace_back(&r);
      rel.Stringer = &stringers_[k++];
      sym.Relocs.push_back(rel);
    }
  }
  return out;
}

errors::Result<TextSegment> kaobjFile::text() {
  auto size = f_.Size();
  if (size.err) return size.err;
  if (!io::FitsInMemory(static_cast<uint64_t>(size.value)))
    return errors::New("read " + f_.Name() + ": file too large");
  errors::Result<TextSegment> r;
  std::vector<uint8_t>& text = r.value.text;
  text.resize(static_cast<size_t>(size.value));
  errors::Result<size_t> got = f_.ReadAt(text.data(), text.size(), 0);
  text.resize(got.value);
  if (got.value < static_cast<size_t>(size.value)) r.err = got.err ? got.err : io::ErrUnexpectedEOF;
  return r;
}

}  // namespace

std::string kaobjName(const kaobj::SymID& id) { return id.String(); }

errors::Result<std::unique_ptr<rawFile>> openKaobj(io::File& f) {
  // The listing needs no function records.
  auto pkg = kaobj::Parse(f, "", kaobj::Keep::Symbols);
  if (pkg.err) return pkg.err;
  return std::unique_ptr<rawFile>(std::make_unique<kaobjFile>(std::move(pkg.value), f));
}

}  // namespace objfile

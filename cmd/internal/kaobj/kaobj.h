// The toolchain object reader: parses one object file, or an archive of
// them, into a Package of symbol records. Symbol contents are never read;
// each symbol records where its bytes lie in the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <new>
#include <string>
#include <vector>

#include "cmd/internal/kaobj/input.h"
#include "cmd/internal/kaobj/symkind.h"
#include "cmd/internal/obj/reloctype.h"
#include "lib/errors/errors.h"

namespace kaobj {

// SymID names a symbol. Version 0 is an ordinary symbol; a file-local
// (static) symbol carries the number of the object it was read from.
struct SymID {
  std::string Name;
  int32_t Version = 0;

  // "name", or "name<version>" for a static symbol.
  std::string String() const;
  friend bool operator==(const SymID&, const SymID&) = default;
};

struct SymIDHash {
  size_t operator()(const SymID& id) const {
    return std::hash<std::string>()(id.Name) * 31 + static_cast<size_t>(id.Version);
  }
};

// Data is a byte range of the input: absolute offset and length.
struct Data {
  int64_t Offset = 0;
  int64_t Size = 0;
};

struct Reloc {
  int32_t Offset = 0;  // of the patched bytes, from the start of the symbol's contents
  int32_t Size = 0;    // number of patched bytes
  SymID Sym;           // target; empty when there is none
  int32_t Add = 0;
  obj::RelocType Type = static_cast<obj::RelocType>(0);

  // The relocation as seen from the instruction at insnOffset:
  // "[start:end]TYPE:target+add".
  std::string String(uint64_t insnOffset) const;
};

struct Var {
  std::string Name;
  int32_t Kind = 0;
  int32_t Offset = 0;
  SymID Type;
};

struct FuncData {
  SymID Sym;
  int64_t Offset = 0;
};

// A package's records live in its arena, which is released as a whole;
// own<T> owns one record there and runs only its destructor.
template <typename T>
struct arenaDelete {
  void operator()(T* p) const { p->~T(); }
};
template <typename T>
using own = std::unique_ptr<T, arenaDelete<T>>;

struct Func {
  explicit Func(std::pmr::memory_resource* mr = std::pmr::get_default_resource())
      : Var(mr), PCData(mr), FuncData(mr), File(mr) {}

  int32_t Args = 0;
  int32_t Frame = 0;
  bool Leaf = false;
  bool NoSplit = false;
  std::pmr::vector<kaobj::Var> Var;
  kaobj::Data PCSP;
  kaobj::Data PCFile;
  kaobj::Data PCLine;
  std::pmr::vector<kaobj::Data> PCData;
  std::pmr::vector<kaobj::FuncData> FuncData;
  std::pmr::vector<std::string> File;
};

struct Sym {
  explicit Sym(std::pmr::memory_resource* mr = std::pmr::get_default_resource()) : Reloc(mr) {}

  SymID ID;
  SymKind Kind = static_cast<SymKind>(0);
  bool DupOK = false;
  int32_t Size = 0;
  SymID Type;
  kaobj::Data Data;
  std::pmr::vector<kaobj::Reloc> Reloc;
  own<kaobj::Func> Func;  // only for STEXT

  std::string String() const { return ID.String(); }
};

struct Package {
  // Declared first, so it is released after everything that lives in it.
  std::pmr::monotonic_buffer_resource arena;

  std::string ImportPath;
  std::vector<std::string> Imports;
  std::vector<SymID> SymRefs;  // reference table of the object read last
  std::vector<own<Sym>> Syms;
  int32_t MaxVersion = 0;  // objects parsed; the version of the last one's statics
  std::string Arch;

  // make creates a record in the arena.
  template <typename T>
  own<T> make() {
    void* p = arena.allocate(sizeof(T), alignof(T));
    return own<T>(new (p) T(&arena));
  }
};

extern const errors::Error errCorruptArchive;  // "corrupt archive"
extern const errors::Error errCorruptObject;   // "corrupt object file"
extern const errors::Error errNotObject;       // "unrecognized object file format"

// Parse reads an object file or archive from the input's current position.
// An empty importPath stands for the package being built, written `""`.
errors::Result<std::unique_ptr<Package>> Parse(Input& in, const std::string& importPath);
errors::Result<std::unique_ptr<Package>> Parse(io::File& f, const std::string& importPath);

// importPathToPrefix escapes an import path for use in symbol names.
std::string importPathToPrefix(const std::string& path);

}  // namespace kaobj

// The toolchain object reader: parses one object file, or an archive of
// them, into a Package of symbol records. Symbol contents are never read;
// each symbol records where its bytes lie in the input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <memory_resource>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cmd/internal/kaobj/input.h"
#include "cmd/internal/kaobj/symkind.h"
#include "cmd/internal/obj/reloctype.h"
#include "lib/errors/errors.h"

namespace kaobj {

// The records of a parsed package hold their texts and lists in the
// package's arena: names are views and lists are spans into it, valid as
// long as the Package lives.

// SymID names a symbol. Version 0 is an ordinary symbol; a file-local
// (static) symbol carries the number of the object it was read from.
struct SymID {
  std::string_view Name;
  int32_t Version = 0;

  // "name", or "name<version>" for a static symbol.
  std::string String() const;
  friend bool operator==(const SymID&, const SymID&) = default;
};

struct SymIDHash {
  size_t operator()(const SymID& id) const {
    return std::hash<std::string_view>()(id.Name) * 31 + static_cast<size_t>(id.Version);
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
  std::string_view Name;
  int32_t Kind = 0;
  int32_t Offset = 0;
  SymID Type;
};

struct FuncData {
  SymID Sym;
  int64_t Offset = 0;
};

struct Func {
  int32_t Args = 0;
  int32_t Frame = 0;
  bool Leaf = false;
  bool NoSplit = false;
  std::span<const kaobj::Var> Var;
  kaobj::Data PCSP;
  kaobj::Data PCFile;
  kaobj::Data PCLine;
  std::span<const kaobj::Data> PCData;
  std::span<const kaobj::FuncData> FuncData;
  std::span<const std::string_view> File;
};

struct Sym {
  SymID ID;
  SymKind Kind = static_cast<SymKind>(0);
  bool DupOK = false;
  int32_t Size = 0;
  SymID Type;
  kaobj::Data Data;
  std::span<const kaobj::Reloc> Reloc;
  const kaobj::Func* Func = nullptr;  // only for STEXT, and only with Keep::All

  std::string String() const { return ID.String(); }
};

// Every record is plain data, so the arena is released without running
// any destructor.
static_assert(std::is_trivially_destructible_v<Sym> && std::is_trivially_destructible_v<Func> &&
              std::is_trivially_destructible_v<Reloc> && std::is_trivially_destructible_v<Var> &&
              std::is_trivially_destructible_v<FuncData>);

struct Package {
  // Declared first, so it is released after everything that refers to it.
  std::pmr::monotonic_buffer_resource arena;

  std::string ImportPath;
  std::vector<std::string> Imports;
  std::vector<SymID> SymRefs;  // reference table of the object read last
  std::vector<const Sym*> Syms;  // in file order; the records live in the arena
  int32_t MaxVersion = 0;  // objects parsed; the version of the last one's statics
  std::string Arch;

  // intern copies s into the arena.
  std::string_view intern(std::string_view s) {
    if (s.empty()) return std::string_view();
    char* p = static_cast<char*>(arena.allocate(s.size(), 1));
    std::memcpy(p, s.data(), s.size());
    return std::string_view(p, s.size());
  }

  // keep copies a list into the arena.
  template <typename T>
  std::span<const T> keep(const std::vector<T>& v) {
    if (v.empty()) return std::span<const T>();
    T* p = static_cast<T*>(arena.allocate(v.size() * sizeof(T), alignof(T)));
    std::uninitialized_copy(v.begin(), v.end(), p);
    return std::span<const T>(p, v.size());
  }

  // make creates a record in the arena.
  template <typename T>
  T* make() {
    return new (arena.allocate(sizeof(T), alignof(T))) T();
  }
};

extern const errors::Error errCorruptArchive;  // "corrupt archive"
extern const errors::Error errCorruptObject;   // "corrupt object file"
extern const errors::Error errNotObject;       // "unrecognized object file format"

// What Parse keeps of a function symbol beyond its record. A listing has
// no use for the function's frame, tables and files, so it may leave
// Sym::Func null; those fields are read and checked all the same, and
// input is refused exactly as with Keep::All.
enum class Keep { All, Symbols };

// Parse reads an object file or archive from the input's current position.
// An empty importPath stands for the package being built, written `""`.
errors::Result<std::unique_ptr<Package>> Parse(Input& in, const std::string& importPath,
                                               Keep keep = Keep::All);
errors::Result<std::unique_ptr<Package>> Parse(io::File& f, const std::string& importPath,
                                               Keep keep = Keep::All);

// importPathToPrefix escapes an import path for use in symbol names.
std::string importPathToPrefix(const std::string& path);

}  // namespace kaobj

// One interface over the object and executable formats the toolchain
// meets. Open recognises a file's format by offering it to one adapter per
// format, in a fixed order, and returns a File handle that owns the open
// file and the adapter that accepted it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/dwarf/dwarf.h"
#include "lib/errors/errors.h"
#include "lib/io/io.h"

namespace objfile {

// RelocStringer gives a relocation's text as seen from the instruction at
// insnOffset.
class RelocStringer {
 public:
  virtual ~RelocStringer() = default;
  virtual std::string String(uint64_t insnOffset) const = 0;
};

// Reloc is a relocation inside a symbol's data. Stringer points into the
// adapter's parsed data and is valid while the File is open.
struct Reloc {
  uint64_t Addr = 0;  // address (offset) of the relocated bytes
  uint64_t Size = 0;  // number of relocated bytes
  const RelocStringer* Stringer = nullptr;
};

// Sym is one symbol of a file. Code is the one-letter kind: T code,
// R read-only data, D data, B uninitialised data or common, C absolute,
// U undefined, X further toolchain kinds, ? unknown; the code plus 32 (so
// "_" for "?") marks a local symbol where the format tells local from
// global.
struct Sym {
  std::string Name;
  uint64_t Addr = 0;
  int64_t Size = 0;
  char32_t Code = 0;
  std::string Type;
  std::vector<Reloc> Relocs;
};

// The local form of a kind code.
constexpr char32_t localCode(char32_t code) { return code + 32; }

// PclnTables is where the code starts and the toolchain's symbol and line
// tables.
struct PclnTables {
  uint64_t textStart = 0;
  std::vector<uint8_t> symtab;
  std::vector<uint8_t> pclntab;
};

// TextSegment is where the code starts and the code bytes.
struct TextSegment {
  uint64_t textStart = 0;
  std::vector<uint8_t> text;
};

// CodeSection is one section of executable code with its bytes.
struct CodeSection {
  std::string Name;  // empty when the format names none
  uint64_t Addr = 0;
  std::vector<uint8_t> Data;
};

// CodeSym is a symbol that names an address, as a code listing sees it.
// Symbols without an address of their own (undefined and common symbols,
// section and file markers, thread-local offsets, absolute values) are left
// out.
struct CodeSym {
  std::string Name;
  uint64_t Addr = 0;
  int64_t Size = 0;    // 0 when unknown: the symbol reaches to the next one
  bool Code = false;   // the symbol starts code in Sections[Section]
  bool Global = false;
  int Section = -1;    // index in CodeListing::Sections, -1 for other sections
};

// CodeListing is what a code listing needs of a file.
struct CodeListing {
  std::vector<CodeSection> Sections;  // in file order
  std::vector<CodeSym> Syms;          // in the adapter's own order
  // In a relocatable object every section starts at its own address 0, so
  // an address names a symbol only within one section.
  bool Relocatable = false;
  // The architecture the file's header names, where kaarch() answers from
  // other evidence and may find none; empty when the header names none we
  // know.
  std::string Arch;
};

// rawFile is the adapter interface one format implements.
class rawFile {
 public:
  virtual ~rawFile() = default;
  // The file's debugging data.
  virtual errors::Result<::dwarf::Data> dwarf() = 0;
  // "386", "amd64", "arm", "ppc64", "ppc64le", "s390x", or the toolchain
  // object's own architecture field; empty when not recognised.
  virtual std::string kaarch() = 0;
  // The address at which the image is meant to be loaded.
  virtual errors::Result<uint64_t> loadAddress() = 0;
  // Where the code starts and the toolchain's symbol and line tables.
  virtual errors::Result<PclnTables> pcln() = 0;
  // All symbols, in the adapter's own order.
  virtual errors::Result<std::vector<Sym>> symbols() = 0;
  // Where the code starts and the code bytes.
  virtual errors::Result<TextSegment> text() = 0;
  // The executable sections and the symbols that name addresses. By
  // default the code of text() and the defined symbols of symbols().
  virtual errors::Result<CodeListing> codeSections();
};

// The error of loadAddress for formats that carry none.
extern const errors::Error errUnknownLoadAddress;

// The error of every call on a File after its Close.
extern const errors::Error ErrClosed;  // "file already closed"

// File is an open object file.
class File {
 public:
  File(std::unique_ptr<io::File> r, std::unique_ptr<rawFile> raw)
      : r_(std::move(r)), raw_(std::move(raw)) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Close closes the open file and returns the system's result. The
  // handle is not to be used afterwards.
  errors::Error Close();

  // Symbols returns the adapter's symbols sorted by ascending address;
  // symbols at one address come out in no defined order.
  errors::Result<std::vector<Sym>> Symbols();

  // After Close these fail with ErrClosed (KAARCH gives "").
  errors::Result<::dwarf::Data> DWARF() {
    if (!raw_) return ErrClosed;
    return raw_->dwarf();
  }
  std::string KAARCH() { return raw_ ? raw_->kaarch() : std::string(); }
  errors::Result<uint64_t> LoadAddress() {
    if (!raw_) return ErrClosed;
    return raw_->loadAddress();
  }
  errors::Result<TextSegment> Text() {
    if (!raw_) return ErrClosed;
    return raw_->text();
  }
  errors::Result<PclnTables> PCLineTable() {
    if (!raw_) return ErrClosed;
    return raw_->pcln();
  }
  errors::Result<CodeListing> CodeSections() {
    if (!raw_) return ErrClosed;
    return raw_->codeSections();
  }

 private:
  std::unique_ptr<io::File> r_;
  std::unique_ptr<rawFile> raw_;
};

// Open opens the named file and finds the adapter that accepts it. A file
// that cannot be opened gives the system's error unchanged; one that no
// adapter accepts is closed and gives "open <name>: unrecognized object
// file".
errors::Result<std::unique_ptr<File>> Open(const std::string& name);

// sortByAddr sorts syms by ascending address, unstably.
void sortByAddr(std::vector<Sym>& syms);

// reorder puts syms in the order perm gives: position i receives the
// symbol at perm[i]. Each symbol moves once; perm is used up.
void reorder(std::vector<Sym>& syms, std::vector<uint32_t>& perm);

// uint64s serves the size rule of the formats that record no sizes: it
// holds the addresses that take part, sorted, and a symbol at address a
// gets the distance to the first of them strictly greater than a, or 0.
class uint64s {
 public:
  explicit uint64s(std::vector<uint64_t> addrs);
  // The distance from a to the next greater address, or 0.
  int64_t sizeAt(uint64_t a) const;

 private:
  std::vector<uint64_t> addrs_;
};

}  // namespace objfile

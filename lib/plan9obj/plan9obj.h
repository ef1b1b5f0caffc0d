// A reader for Plan 9 a.out executables: the big-endian header (with the
// 64-bit entry word that follows it when the magic carries Magic64), the
// text, data and bss sections, and the symbol table after text and data.
// Every size in the header is checked against the file before it is used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/errors/errors.h"
#include "lib/io/io.h"
#include "lib/io/visitor.h"

namespace plan9obj {

// The flag of magics whose header carries a 64-bit entry word; symbol
// values of those files are 8 bytes wide.
constexpr uint32_t Magic64 = 0x8000;
constexpr uint32_t Magic386 = 0x1eb, MagicAMD64 = 0x8a97, MagicARM = 0x647;

struct FileHeader {
  uint32_t Magic = 0;
  uint32_t Bss = 0;
  uint64_t Entry = 0;
  uint64_t PtrSize = 0;      // 4, or 8 for the 64-bit magics
  uint64_t LoadAddress = 0;  // where the image, header included, is loaded
  uint64_t HdrSize = 0;      // 32, or 40 with the 64-bit entry word
};

struct Section {
  std::string Name;  // "text", "data" or "bss"
  uint64_t Size = 0;
  uint64_t Offset = 0;  // in the file; a bss section has no bytes there
};

struct Sym {
  uint64_t Value = 0;
  char Type = 0;     // the type letter, upper case for global symbols
  std::string Name;  // empty for the path entries z and Z
};

// The error of Symbols for a file without a symbol table.
extern const errors::Error ErrNoSymbols;

class File {
 public:
  // NewFile parses the header of the file read through r, which holds
  // size bytes. r is read at absolute offsets only and must outlive the
  // File.
  static errors::Result<std::unique_ptr<File>> NewFile(io::ReaderAt& r, uint64_t size);

  const FileHeader& Header() const { return hdr_; }
  // text, data and bss, in that order.
  const std::vector<Section>& Sections() const { return sections_; }
  // SectionByName returns the section named name, or null.
  const Section* SectionByName(const std::string& name) const;
  // Data reads a section's contents; bss has none.
  errors::Result<std::vector<uint8_t>> Data(const Section& s) const;

  // Symbols parses the symbol table, entries in table order. An entry's
  // type byte must carry the high bit, which marks the table format this
  // reader knows.
  errors::Result<std::vector<Sym>> Symbols() const;

  // VisitSymbols hands the entries of Symbols to v one by one, without
  // building the list. After an error v may have seen part of the table.
  using SymbolVisitor = io::Visitor<Sym>;
  errors::Error VisitSymbols(SymbolVisitor& v) const;

 private:
  File(io::ReaderAt& r, uint64_t size) : r_(r), size_(size) {}
  errors::Error readHeader();

  io::ReaderAt& r_;
  uint64_t size_;
  FileHeader hdr_;
  uint64_t symOff_ = 0, symSize_ = 0;
  std::vector<Section> sections_;
};

}  // namespace plan9obj

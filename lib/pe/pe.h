// A PE/COFF reader: PE images (PE32 and PE32+) and bare COFF objects. It
// gives the file header, the optional header's form and image base, the
// section table with long names resolved through the COFF string table,
// section contents, the COFF symbol table without its auxiliary records,
// and the debugging sections. Every offset, size, count and string index
// read from the file is checked against the file before it is used, so a
// corrupt file gives an error and never an allocation the file cannot
// justify.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/dwarf/dwarf.h"
#include "lib/errors/errors.h"
#include "lib/io/io.h"

namespace pe {

// Machine numbers of the file header.
constexpr uint16_t IMAGE_FILE_MACHINE_UNKNOWN = 0, IMAGE_FILE_MACHINE_I386 = 0x14c,
                   IMAGE_FILE_MACHINE_ARM = 0x1c0, IMAGE_FILE_MACHINE_THUMB = 0x1c2,
                   IMAGE_FILE_MACHINE_ARMNT = 0x1c4, IMAGE_FILE_MACHINE_AMD64 = 0x8664,
                   IMAGE_FILE_MACHINE_ARM64 = 0xaa64;

// Optional header magic numbers.
constexpr uint16_t IMAGE_NT_OPTIONAL_HDR32_MAGIC = 0x10b, IMAGE_NT_OPTIONAL_HDR64_MAGIC = 0x20b;

// Section characteristics.
constexpr uint32_t IMAGE_SCN_CNT_CODE = 0x20, IMAGE_SCN_CNT_INITIALIZED_DATA = 0x40,
                   IMAGE_SCN_CNT_UNINITIALIZED_DATA = 0x80, IMAGE_SCN_MEM_WRITE = 0x80000000;

// Special section numbers of a symbol.
constexpr int16_t IMAGE_SYM_UNDEFINED = 0, IMAGE_SYM_ABSOLUTE = -1, IMAGE_SYM_DEBUG = -2;

struct FileHeader {
  uint16_t Machine = 0;
  uint16_t NumberOfSections = 0;
  uint32_t TimeDateStamp = 0;
  uint32_t PointerToSymbolTable = 0;
  uint32_t NumberOfSymbols = 0;
  uint16_t SizeOfOptionalHeader = 0;
  uint16_t Characteristics = 0;
};

// The optional header of an image, in its 32-bit (PE32) or 64-bit (PE32+)
// form; Magic tells which.
struct OptionalHeader {
  uint16_t Magic = 0;
  uint64_t ImageBase = 0;  // widened from 32 bits in the PE32 form
};

struct Section {
  std::string Name;  // "/123" names resolved through the string table
  uint32_t VirtualSize = 0;
  uint32_t VirtualAddress = 0;
  uint32_t SizeOfRawData = 0;
  uint32_t PointerToRawData = 0;
  uint32_t Characteristics = 0;
};

// One COFF symbol record; auxiliary records are not listed.
struct Symbol {
  std::string Name;  // long names resolved through the string table
  uint32_t Value = 0;
  int16_t SectionNumber = 0;
  uint16_t Type = 0;
  uint8_t StorageClass = 0;
};

class File {
 public:
  // NewFile parses the headers of the file read through r, which holds
  // size bytes: a PE image (a DOS header whose e_lfanew leads to the "PE"
  // signature) or, for anything else, a COFF object whose file header
  // starts the file. r is read at absolute offsets only and must outlive
  // the File.
  static errors::Result<std::unique_ptr<File>> NewFile(io::ReaderAt& r, uint64_t size);

  const FileHeader& Header() const { return hdr_; }
  // The optional header, absent in a COFF object.
  const std::optional<OptionalHeader>& Optional() const { return opt_; }
  // Sections in file order; section number n is Sections()[n-1].
  const std::vector<Section>& Sections() const { return sections_; }
  // True when the file began with a DOS header rather than a COFF header.
  bool IsImage() const { return image_; }

  // SectionByName returns the first section named name, or null.
  const Section* SectionByName(const std::string& name) const;

  // Data reads a section's contents: its raw data in the file, cut to its
  // VirtualSize where that is smaller (images pad sections to the file
  // alignment). A section without raw data (uninitialised data) has none.
  errors::Result<std::vector<uint8_t>> Data(const Section& s) const;

  // Symbols returns the COFF symbol table in table order, without the
  // auxiliary records. A file without a symbol table has no symbols. The
  // table is read once and kept.
  const errors::Result<std::vector<Symbol>>& Symbols() const;

  // DWARF collects the bytes of the ".debug_*" sections.
  errors::Result<dwarf::Data> DWARF() const;

 private:
  File(io::ReaderAt& r, uint64_t size) : r_(r), size_(size) {}
  errors::Error readHeaders();
  errors::Error readStringTable();
  errors::Error readSections(uint64_t off);
  errors::Result<std::string> stringAt(uint64_t off, const std::string& what) const;
  errors::Result<std::vector<Symbol>> readSymbols() const;
  errors::Result<std::vector<uint8_t>> readRange(uint64_t off, uint64_t len) const;

  io::ReaderAt& r_;
  uint64_t size_;
  bool image_ = false;
  FileHeader hdr_;
  std::optional<OptionalHeader> opt_;
  std::vector<Section> sections_;
  std::vector<uint8_t> strings_;  // the string table, its size field included
  mutable std::optional<errors::Result<std::vector<Symbol>>> symbols_;
};

}  // namespace pe

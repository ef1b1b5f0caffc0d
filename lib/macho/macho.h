// A reader for single-architecture Mach-O files, 32- or 64-bit, of either
// byte order: the header's CPU type, the sections of all segments in
// load-command order, section contents, the LC_SYMTAB symbol table and the
// debugging sections of the __DWARF segment. Universal files are refused.
// Every offset, size, count and string index read from the file is checked
// against the file before it is used, so whatever a header claims, nothing
// is allocated that the file's size does not justify.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/binary/binary.h"
#include "lib/dwarf/dwarf.h"
#include "lib/errors/errors.h"
#include "lib/io/io.h"
#include "lib/io/visitor.h"

namespace macho {

// The header's magic number, as read in the file's own byte order.
constexpr uint32_t Magic32 = 0xfeedface, Magic64 = 0xfeedfacf;
// The magic of universal files, always big-endian.
constexpr uint32_t MagicFat = 0xcafebabe;

// CPU types (cputype); CpuArch64 marks the 64-bit variants.
constexpr uint32_t CpuArch64 = 0x01000000;
constexpr uint32_t Cpu386 = 7, CpuAmd64 = Cpu386 | CpuArch64, CpuArm = 12,
                   CpuArm64 = CpuArm | CpuArch64, CpuPpc = 18, CpuPpc64 = CpuPpc | CpuArch64;

// File types of the header.
constexpr uint32_t TypeObject = 0x1, TypeExecute = 0x2;

// Load commands this reader interprets.
constexpr uint32_t LoadCmdSegment = 0x1, LoadCmdSymtab = 0x2, LoadCmdSegment64 = 0x19;

// Section types (the low byte of a section's flags) without bytes in the file.
constexpr uint32_t SectionTypeMask = 0xff;
constexpr uint32_t S_ZEROFILL = 0x1, S_GB_ZEROFILL = 0xc, S_THREAD_LOCAL_ZEROFILL = 0x12;

// The n_type bits of debugging (stab) entries.
constexpr uint8_t N_STAB = 0xe0;

struct FileHeader {
  uint32_t Magic = 0;  // Magic32 or Magic64
  uint32_t Cpu = 0;
  uint32_t SubCpu = 0;
  uint32_t Type = 0;  // object, executable, ...
  binary::ByteOrder ByteOrder = binary::ByteOrder::LittleEndian;
};

struct Section {
  std::string Name;  // sectname
  std::string Seg;   // segname
  uint64_t Addr = 0;
  uint64_t Size = 0;
  uint32_t Offset = 0;
  uint32_t Flags = 0;

  // Whether the section has bytes in the file (zero-fill ones have none).
  bool HasData() const;
};

struct Symbol {
  std::string Name;
  uint8_t Type = 0;  // n_type
  uint8_t Sect = 0;  // n_sect: a section number counted from 1, or 0 for none
  uint16_t Desc = 0;
  uint64_t Value = 0;
};

class File {
 public:
  // NewFile parses the header and load commands of the file read through
  // r, which holds size bytes. r is read at absolute offsets only and must
  // outlive the File.
  static errors::Result<std::unique_ptr<File>> NewFile(io::ReaderAt& r, uint64_t size);

  const FileHeader& Header() const { return hdr_; }
  // The sections of all segments in load-command order; a symbol's n_sect
  // k names Sections()[k-1].
  const std::vector<Section>& Sections() const { return sections_; }

  // SectionByName returns the first section named name in any segment, or
  // null.
  const Section* SectionByName(const std::string& name) const;

  // Data reads a section's contents; a zero-fill section has none.
  errors::Result<std::vector<uint8_t>> Data(const Section& s) const;

  // HasSymtab reports whether the file has an LC_SYMTAB command.
  bool HasSymtab() const { return haveSymtab_; }
  // Symbols reads the LC_SYMTAB entries in table order, names taken from
  // the string table. A file without LC_SYMTAB has none.
  errors::Result<std::vector<Symbol>> Symbols() const;

  // VisitSymbols hands the entries of Symbols to v one by one, without
  // building the list. After an error v may have seen part of the table.
  using SymbolVisitor = io::Visitor<Symbol>;
  errors::Error VisitSymbols(SymbolVisitor& v) const;

  // DWARF collects the sections of the __DWARF segment, named as their
  // counterparts in other formats (".debug_info" for __debug_info).
  errors::Result<dwarf::Data> DWARF() const;

 private:
  File(io::ReaderAt& r, uint64_t size) : r_(r), size_(size) {}
  errors::Error readHeader();
  errors::Error readLoadCommands();
  errors::Error readSegment(const uint8_t* cmd, uint64_t cmdsize, uint64_t at);
  errors::Error readSymtab(const uint8_t* cmd, uint64_t cmdsize, uint64_t at);
  errors::Result<std::vector<uint8_t>> readRange(uint64_t off, uint64_t len) const;

  io::ReaderAt& r_;
  uint64_t size_;
  FileHeader hdr_;
  bool is64_ = false;
  uint32_t ncmds_ = 0, sizeofcmds_ = 0;
  std::vector<Section> sections_;
  bool haveSymtab_ = false;
  uint32_t symoff_ = 0, nsyms_ = 0, stroff_ = 0, strsize_ = 0;
};

}  // namespace macho

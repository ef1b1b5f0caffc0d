// An ELF reader for 32- and 64-bit files of either byte order: the header,
// the section and program header tables, section contents and the symbol
// table. Every offset, size, count and index read from the file is checked
// against the file before it is used, so a corrupt file gives an error and
// never an allocation the file cannot justify.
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

namespace elf {

// e_ident[EI_CLASS] and e_ident[EI_DATA].
constexpr uint8_t ELFCLASS32 = 1, ELFCLASS64 = 2;
constexpr uint8_t ELFDATA2LSB = 1, ELFDATA2MSB = 2;

// e_machine values the tools name.
constexpr uint16_t EM_386 = 3, EM_PPC = 20, EM_PPC64 = 21, EM_S390 = 22, EM_ARM = 40,
                   EM_X86_64 = 62, EM_AARCH64 = 183, EM_RISCV = 243;

// Section types and flags.
constexpr uint32_t SHT_NULL = 0, SHT_PROGBITS = 1, SHT_SYMTAB = 2, SHT_STRTAB = 3, SHT_RELA = 4,
                   SHT_NOBITS = 8, SHT_REL = 9, SHT_DYNSYM = 11;
constexpr uint64_t SHF_WRITE = 0x1, SHF_ALLOC = 0x2, SHF_EXECINSTR = 0x4, SHF_COMPRESSED = 0x800;

// Special section indexes.
constexpr uint32_t SHN_UNDEF = 0, SHN_LORESERVE = 0xff00, SHN_ABS = 0xfff1, SHN_COMMON = 0xfff2,
                   SHN_XINDEX = 0xffff;

// Symbol bindings (st_info >> 4) and types (st_info & 0xf).
constexpr uint8_t STB_LOCAL = 0, STB_GLOBAL = 1, STB_WEAK = 2;
constexpr uint8_t STT_NOTYPE = 0, STT_OBJECT = 1, STT_FUNC = 2, STT_SECTION = 3, STT_FILE = 4;

constexpr uint32_t PT_NULL = 0, PT_LOAD = 1;

struct FileHeader {
  uint8_t Class = 0;       // ELFCLASS32 or ELFCLASS64
  uint8_t Data = 0;        // ELFDATA2LSB or ELFDATA2MSB
  uint8_t OSABI = 0;
  uint8_t ABIVersion = 0;
  binary::ByteOrder ByteOrder = binary::ByteOrder::LittleEndian;
  uint16_t Type = 0;
  uint16_t Machine = 0;
  uint64_t Entry = 0;
};

struct Section {
  std::string Name;
  uint32_t Type = 0;
  uint64_t Flags = 0;
  uint64_t Addr = 0;
  uint64_t Offset = 0;
  uint64_t Size = 0;
  uint32_t Link = 0;
  uint32_t Info = 0;
  uint64_t Addralign = 0;
  uint64_t Entsize = 0;
};

struct Prog {
  uint32_t Type = 0;
  uint32_t Flags = 0;
  uint64_t Off = 0;
  uint64_t Vaddr = 0;
  uint64_t Paddr = 0;
  uint64_t Filesz = 0;
  uint64_t Memsz = 0;
  uint64_t Align = 0;
};

struct Symbol {
  std::string Name;
  uint8_t Info = 0;  // binding in the high four bits, type in the low four
  uint8_t Other = 0;
  uint32_t Section = 0;  // st_shndx as stored, special values included
  uint64_t Value = 0;
  uint64_t Size = 0;

  uint8_t Bind() const { return Info >> 4; }
  uint8_t SymType() const { return Info & 0xf; }
};

// The error of Symbols for a file without a symbol table.
extern const errors::Error ErrNoSymbols;

class File {
 public:
  // NewFile parses the headers of the ELF file read through r, which holds
  // size bytes. r is read at absolute offsets only and must outlive the
  // File.
  static errors::Result<std::unique_ptr<File>> NewFile(io::ReaderAt& r, uint64_t size);

  const FileHeader& Header() const { return hdr_; }
  // Sections in file order; index 0 is the null section when the file has
  // a section table.
  const std::vector<Section>& Sections() const { return sections_; }
  const std::vector<Prog>& Progs() const { return progs_; }

  // SectionByName returns the first section named name, or null.
  const Section* SectionByName(const std::string& name) const;

  // Data reads a section's contents; a section without bytes in the file
  // (SHT_NOBITS) has none.
  errors::Result<std::vector<uint8_t>> Data(const Section& s) const;

  // Symbols returns the SHT_SYMTAB table without its null entry, names
  // resolved through the linked string table, or ErrNoSymbols.
  errors::Result<std::vector<Symbol>> Symbols() const;

  // VisitSymbols hands the entries of Symbols to v one by one, without
  // building the list. After an error v may have seen part of the table.
  using SymbolVisitor = io::Visitor<Symbol>;
  errors::Error VisitSymbols(SymbolVisitor& v) const;

  // DWARF collects the debugging sections' bytes.
  errors::Result<dwarf::Data> DWARF() const;

 private:
  File(io::ReaderAt& r, uint64_t size) : r_(r), size_(size) {}
  errors::Error readHeader();
  errors::Error readSections();
  errors::Error readProgs();
  errors::Result<std::vector<uint8_t>> readRange(uint64_t off, uint64_t len) const;

  io::ReaderAt& r_;
  uint64_t size_;
  FileHeader hdr_;
  uint64_t phoff_ = 0, shoff_ = 0;
  uint32_t phentsize_ = 0, phnum_ = 0, shentsize_ = 0, shnum_ = 0, shstrndx_ = 0;
  std::vector<Section> sections_;
  std::vector<Prog> progs_;
};

}  // namespace elf

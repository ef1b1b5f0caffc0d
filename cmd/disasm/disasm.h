// disasm lists machine code: raw bytes given on the command line or in a
// file, or the code section of an object file or executable, one line per
// instruction in the toolchain's assembler syntax or the decoders' plain
// text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cmd/internal/objfile/disasm.h"
#include "cmd/internal/objfile/objfile.h"

namespace disasm {

// Output collects what the command writes.
struct Output {
  std::string out, err;
};

// run is the command with its arguments (without the program name); it
// returns the exit status: 0, 1 for failures, 2 for usage errors.
int run(const std::vector<std::string>& args, Output& o);

// decoder is one architecture's decoding function and byte order.
struct decoder {
  objfile::disasmFunc fn = nullptr;
  binary::ByteOrder order = binary::ByteOrder::LittleEndian;
};

// findDecoder looks up an architecture name ("x86-16" included); fn is
// null for an unknown name.
decoder findDecoder(const std::string& arch, bool plain);

// listCode appends one line per instruction of the first limit bytes of
// code, whose first byte is at address pc, to out. The decoder may look at
// the bytes past the limit.
void listCode(const decoder& d, std::span<const uint8_t> code, uint64_t pc,
              const objfile::lookupFunc& lookup, std::string& out, size_t limit = SIZE_MAX);

// parseHex reads hexadecimal digits, ignoring blanks; false for other
// characters or an odd number of digits.
bool parseHex(const std::string& text, std::vector<uint8_t>* out);

// parseAddr reads a decimal address, or a hexadecimal one after 0x.
bool parseAddr(const std::string& text, uint64_t* out);

// symbolTable answers which symbol holds an address.
class symbolTable {
 public:
  explicit symbolTable(std::vector<objfile::Sym> syms);
  // The name and start of the symbol holding addr, or an empty name.
  std::pair<std::string, uint64_t> lookup(uint64_t addr) const;
  const std::vector<objfile::Sym>& syms() const { return syms_; }

 private:
  std::vector<objfile::Sym> syms_;  // defined symbols, by address
};

}  // namespace disasm

// disasm lists machine code: raw bytes given on the command line or in a
// file, or the code sections of an object file or executable, one line per
// instruction in the toolchain's assembler syntax or the decoders' plain
// text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/internal/objfile/disasm.h"
#include "cmd/internal/objfile/objfile.h"
#include "lib/errors/errors.h"

namespace disasm {

// Output is where the command writes. Messages collect in err. The
// listing collects in out; with a sink set, out is handed to it in blocks
// as the listing is made, so that memory stays bounded and a reader sees
// the first lines at once.
struct Output {
  std::string out, err;
  // sink writes its argument and returns why it could not, if it could not.
  std::function<errors::Error(std::string_view)> sink;
  // writeErr is the first failed write; nothing is written after it.
  errors::Error writeErr;

  // flush hands out to the sink once it holds at least min bytes. It
  // returns false after a failed write, when the listing should stop.
  bool flush(size_t min = 0);
};

// run is the command with its arguments (without the program name); it
// returns the exit status: 0, 1 for failures, 2 for usage errors and for a
// failed write of the listing.
int run(const std::vector<std::string>& args, Output& o);

// listFile lists the code sections of the named file, function by
// function, with the decoder of arch (the file's own when empty); only the
// functions whose names match pattern, when one is given. It returns the
// exit status.
int listFile(const std::string& name, const std::string& arch, const std::string& pattern,
             bool plain, Output& o);

// decoder is one architecture's decoding function and byte order.
struct decoder {
  objfile::disasmFunc fn = nullptr;
  binary::ByteOrder order = binary::ByteOrder::LittleEndian;
  // branchTo tells whether the instruction insn at pc is a relative branch
  // to target; null when the printer names no other kind of address.
  objfile::branchFunc branchTo = nullptr;
};

// findDecoder looks up an architecture name ("x86-16" included); fn is
// null for an unknown name.
decoder findDecoder(const std::string& arch, bool plain);

// listCode writes one line per instruction of the first limit bytes of
// code, whose first byte is at address pc. The decoder may look at the
// bytes past the limit; an instruction that needs more than the limit
// leaves is shown as truncated. With branchesOnly, lookup is asked only
// for the targets of relative branches. It returns false when a write
// failed.
bool listCode(const decoder& d, std::span<const uint8_t> code, uint64_t pc,
              const objfile::lookupFunc& lookup, Output& o, size_t limit = SIZE_MAX,
              bool branchesOnly = false);

// parseHex reads hexadecimal digits, ignoring blanks; it returns why the
// text is not such digits, or an empty text.
std::string parseHex(const std::string& text, std::vector<uint8_t>* out);

// parseAddr reads a decimal address, or a hexadecimal one after 0x.
bool parseAddr(const std::string& text, uint64_t* out);

// symbolTable answers which symbol holds an address.
class symbolTable {
 public:
  explicit symbolTable(std::vector<const objfile::CodeSym*> syms);
  // The name and start of the symbol holding addr, or an empty name.
  std::pair<std::string, uint64_t> lookup(uint64_t addr) const;

 private:
  std::vector<const objfile::CodeSym*> syms_;  // by address
};

}  // namespace disasm

// The decoder table: for each architecture name an adapter reports, a
// function that turns the machine code at one address into one line of the
// toolchain's assembler text, and the byte order of that architecture's code.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "arch/asmcommon/asmcommon.h"
#include "lib/binary/binary.h"
#include "lib/errors/errors.h"

namespace objfile {

// lookupFunc maps an address to the name and start address of the symbol
// holding it; an empty name means no symbol holds the address.
using lookupFunc = asmcommon::SymLookup;

struct DisasmResult {
  std::string text;
  int size = 0;
};

// disasmFunc decodes the instruction at the start of code, whose first byte
// is at address pc. An empty lookup means no symbols are known.
using disasmFunc = DisasmResult (*)(std::span<const uint8_t> code, uint64_t pc,
                                    const lookupFunc& lookup, binary::ByteOrder order);

DisasmResult disasm_386(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                        binary::ByteOrder order);
DisasmResult disasm_amd64(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                          binary::ByteOrder order);
DisasmResult disasm_x86(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                        int arch);
DisasmResult disasm_arm(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                        binary::ByteOrder order);
DisasmResult disasm_ppc64(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                          binary::ByteOrder order);

// The tables, built once at start-up and read-only afterwards.
const std::map<std::string, disasmFunc>& disasms();
const std::map<std::string, binary::ByteOrder>& byteOrders();

// For code listings beyond the table: the assembler text of 16-bit x86
// code, and the decoders' plain text for every name of disasms and for
// "x86-16". Both fail like the table's functions ("?" and the failure size).
DisasmResult disasm_x86_16(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                           binary::ByteOrder order);
const std::map<std::string, disasmFunc>& plainDisasms();

// branchFunc tells whether the instruction insn, at address pc, is a
// relative branch to target.
using branchFunc = bool (*)(std::span<const uint8_t> insn, uint64_t pc, uint64_t target);

// archInfo is one architecture: the tables above and the listings beyond
// them all come from one row each.
struct archInfo {
  const char* name;
  binary::ByteOrder order;
  disasmFunc disasm;    // the toolchain's assembler text; null without a decoder
  disasmFunc plain;     // the decoder's plain text; null without a decoder
  // Code listings name addresses in relocatable objects, where immediates
  // are still to be relocated, only for instructions this accepts; null
  // when the printers look up nothing but branch targets.
  branchFunc branchTo;
  bool tabled;          // an entry of disasms (with a decoder) and byteOrders
};

// architectures lists every row, the ones with decoders in the order a
// usage text names them.
std::span<const archInfo> architectures();

// findArch returns the row named name, or null.
const archInfo* findArch(std::string_view name);

// textReader views a code buffer as data addressed by machine address.
struct textReader {
  std::span<const uint8_t> code;
  uint64_t pc = 0;

  // ReadAt copies from the machine address off into data and gives the
  // number of bytes copied; see disasm.cpp.
  errors::Result<size_t> ReadAt(std::span<uint8_t> data, int64_t off) const;
};

}  // namespace objfile

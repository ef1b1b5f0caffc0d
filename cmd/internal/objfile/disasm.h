// The decoder table: for each architecture name an adapter reports, a
// function that turns the machine code at one address into one line of the
// toolchain's assembler text, and the byte order of that architecture's code.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <utility>

#include "lib/binary/binary.h"
#include "lib/errors/errors.h"

namespace objfile {

// lookupFunc maps an address to the name and start address of the symbol
// holding it; an empty name means no symbol holds the address.
using lookupFunc = std::function<std::pair<std::string, uint64_t>(uint64_t addr)>;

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

// textReader views a code buffer as data addressed by machine address.
struct textReader {
  std::span<const uint8_t> code;
  uint64_t pc = 0;

  struct Result {
    size_t n = 0;
    errors::Error err;
  };
  // ReadAt copies from the machine address off into data; see disasm.cpp.
  Result ReadAt(std::span<uint8_t> data, int64_t off) const;
};

}  // namespace objfile

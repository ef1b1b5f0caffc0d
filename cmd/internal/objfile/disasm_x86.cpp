// Placeholder until the x86 decoder lands: every instruction fails.
#include "cmd/internal/objfile/disasm.h"

namespace objfile {

DisasmResult disasm_x86(std::span<const uint8_t>, uint64_t, const lookupFunc&, int) {
  return {"?", 1};
}

DisasmResult disasm_386(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                        binary::ByteOrder) {
  return disasm_x86(code, pc, lookup, 32);
}

DisasmResult disasm_amd64(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                          binary::ByteOrder) {
  return disasm_x86(code, pc, lookup, 64);
}

}  // namespace objfile

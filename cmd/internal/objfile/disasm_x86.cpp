// The x86 entries of the decoder table, over the x86 decoder.
#include "arch/x86/x86asm/inst.h"
#include "cmd/internal/objfile/disasm.h"

namespace objfile {

DisasmResult disasm_x86(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                        int arch) {
  errors::Result<x86asm::Inst> r = x86asm::Decode(code, arch);
  if (r.err || r.value.Len == 0 || r.value.Op == 0) return {"?", 1};
  return {x86asm::KaSyntax(r.value, pc, lookup), r.value.Len};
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

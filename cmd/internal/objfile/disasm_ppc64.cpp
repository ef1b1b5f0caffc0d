// The PPC64 entry of the decoder table, for both byte orders.
#include "arch/ppc64/ppc64asm/inst.h"
#include "cmd/internal/objfile/disasm.h"

namespace objfile {

DisasmResult disasm_ppc64(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                          binary::ByteOrder order) {
  errors::Result<ppc64asm::Inst> r = ppc64asm::Decode(code, order);
  const ppc64asm::Inst& inst = r.value;
  if (r.err || inst.Len == 0 || inst.Op == 0) return {"?", 4};
  return {ppc64asm::KaSyntax(inst, pc, lookup), inst.Len};
}

}  // namespace objfile

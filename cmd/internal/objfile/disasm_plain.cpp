// The decoders' plain text, and the assembler text of 16-bit x86 code:
// for code listings beyond the decoder table.
#include "arch/arm/armasm/inst.h"
#include "arch/ppc64/ppc64asm/inst.h"
#include "arch/x86/x86asm/inst.h"
#include "cmd/internal/objfile/disasm_archs.h"

namespace objfile {

namespace {

DisasmResult plainX86(std::span<const uint8_t> code, int mode) {
  errors::Result<x86asm::Inst> r = x86asm::Decode(code, mode);
  if (r.err || r.value.Len == 0 || r.value.Op == 0) return {"?", 1};
  return {x86asm::String(r.value), r.value.Len};
}

}  // namespace

DisasmResult plain_x86_16(std::span<const uint8_t> code, uint64_t, const lookupFunc&,
                          binary::ByteOrder) {
  return plainX86(code, 16);
}

DisasmResult plain_386(std::span<const uint8_t> code, uint64_t, const lookupFunc&,
                       binary::ByteOrder) {
  return plainX86(code, 32);
}

DisasmResult plain_amd64(std::span<const uint8_t> code, uint64_t, const lookupFunc&,
                         binary::ByteOrder) {
  return plainX86(code, 64);
}

DisasmResult plain_arm(std::span<const uint8_t> code, uint64_t, const lookupFunc&,
                       binary::ByteOrder) {
  errors::Result<armasm::Inst> r = armasm::Decode(code, armasm::Mode::ARM);
  if (r.err || r.value.Len == 0 || r.value.Op == 0) return {"?", 4};
  return {r.value.String(), r.value.Len};
}

DisasmResult plain_ppc64(std::span<const uint8_t> code, uint64_t, const lookupFunc&,
                         binary::ByteOrder order) {
  errors::Result<ppc64asm::Inst> r = ppc64asm::Decode(code, order);
  if (r.err || r.value.Len == 0 || r.value.Op == 0) return {"?", 4};
  return {ppc64asm::String(r.value), r.value.Len};
}

DisasmResult disasm_x86_16(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                           binary::ByteOrder) {
  return disasm_x86(code, pc, lookup, 16);
}

}  // namespace objfile

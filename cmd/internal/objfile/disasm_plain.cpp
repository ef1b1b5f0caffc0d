// Decoders for code listings beyond the decoder table: the plain text of
// every decoder, and 16-bit x86 code.
#include "arch/arm/armasm/inst.h"
#include "arch/ppc64/ppc64asm/inst.h"
#include "arch/x86/x86asm/inst.h"
#include "cmd/internal/objfile/disasm.h"

namespace objfile {

namespace {

DisasmResult plainX86(std::span<const uint8_t> code, int mode) {
  errors::Result<x86asm::Inst> r = x86asm::Decode(code, mode);
  if (r.err || r.value.Len == 0 || r.value.Op == 0) return {"?", 1};
  return {x86asm::String(r.value), r.value.Len};
}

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

}  // namespace

DisasmResult disasm_x86_16(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                           binary::ByteOrder) {
  return disasm_x86(code, pc, lookup, 16);
}

const std::map<std::string, disasmFunc>& plainDisasms() {
  static const std::map<std::string, disasmFunc> m = {
      {"386", plain_386},     {"amd64", plain_amd64},     {"arm", plain_arm},
      {"ppc64", plain_ppc64}, {"ppc64le", plain_ppc64},   {"x86-16", plain_x86_16},
  };
  return m;
}

}  // namespace objfile

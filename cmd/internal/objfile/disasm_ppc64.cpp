// Placeholder until the PPC64 decoder lands: every instruction fails.
#include "cmd/internal/objfile/disasm.h"

namespace objfile {

DisasmResult disasm_ppc64(std::span<const uint8_t>, uint64_t, const lookupFunc&,
                          binary::ByteOrder) {
  return {"?", 4};
}

}  // namespace objfile

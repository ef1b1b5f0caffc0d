// Placeholder until the ARM decoder lands: every instruction fails.
#include "cmd/internal/objfile/disasm.h"

namespace objfile {

DisasmResult disasm_arm(std::span<const uint8_t>, uint64_t, const lookupFunc&, binary::ByteOrder) {
  return {"?", 4};
}

}  // namespace objfile

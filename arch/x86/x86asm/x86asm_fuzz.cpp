// Decodes arbitrary bytes in every mode and prints each result both ways.
// The first byte picks the mode and the symbol look-up's behaviour. Where
// the quick path takes an instruction, the general engine must return the
// same record, and Decode must return it too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "arch/x86/x86asm/engine.h"
#include "arch/x86/x86asm/inst.h"

namespace {

std::pair<std::string, uint64_t> lookup(uint64_t addr) {
  if ((addr & 0xFF0) == 0x100) return {"sym", addr & ~uint64_t{0xFF}};
  return {"", 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const int modes[] = {16, 32, 64};
  int mode = modes[data[0] % 3];
  bool withLookup = data[0] & 0x80;
  std::span<const uint8_t> code(data + 1, size - 1);
  uint64_t pc = withLookup ? 0x1000 : 0;
  while (!code.empty()) {
    errors::Result<x86asm::Inst> r = x86asm::Decode(code, mode);
    const x86asm::Inst& inst = r.value;
    x86asm::Inst quick;
    if (x86asm::decodeQuick(code, mode, quick)) {
      errors::Result<x86asm::Inst> general = x86asm::decodeGeneral(code, mode);
      if (general.err || !(general.value == quick) || r.err || !(inst == quick)) std::abort();
    } else if (!(quick == x86asm::Inst{})) {
      std::abort();
    }
    if (inst.Len <= 0 || inst.Len > 15 || static_cast<size_t>(inst.Len) > code.size()) std::abort();
    if (!r.err && inst.Op != 0) {
      if (inst.Mode != mode) std::abort();
      if (inst.PCRel != 0 && inst.PCRelOff + inst.PCRel > inst.Len) std::abort();
    }
    std::string plain = inst.String();
    std::string asmText = x86asm::KaSyntax(inst, pc, withLookup ? x86asm::SymLookup(lookup) : x86asm::SymLookup());
    if (plain.empty() || asmText.empty()) std::abort();
    code = code.subspan(static_cast<size_t>(inst.Len));
    pc += static_cast<uint64_t>(inst.Len);
  }
  return 0;
}

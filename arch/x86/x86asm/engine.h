// The decoder's two engines, each on its own, for the checks that they
// agree: Decode takes the quick path where it can and the general engine
// for everything else, and both must give the same result for every input
// the quick path takes.
#pragma once

#include <span>

#include "arch/x86/x86asm/inst.h"

namespace x86asm {

// Decodes src on the quick path into inst, which must be empty
// (default-constructed); false, with inst unchanged, when the quick path
// does not take the input.
bool decodeQuick(std::span<const uint8_t> src, int mode, Inst& inst);

// Decodes src with the general engine alone.
errors::Result<Inst> decodeGeneral(std::span<const uint8_t> src, int mode);

}  // namespace x86asm

// Finding the table entry for an instruction word.
#pragma once

#include <cstdint>

#include "arch/ppc64/ppc64asm/inst.h"

namespace ppc64asm {

// lookupLinear steps through instFormats in order and returns the first
// entry matching w, or null.
const instFormat* lookupLinear(uint32_t w);

// lookup returns the same entry as lookupLinear, through an index built on
// first use.
const instFormat* lookup(uint32_t w);

}  // namespace ppc64asm

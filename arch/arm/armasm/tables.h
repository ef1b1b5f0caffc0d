// The generated tables: operation names and the encoding formats.
#pragma once

#include <array>
#include <cstdint>

#include "arch/arm/armasm/argkinds.h"
#include "arch/arm/armasm/ops.h"

namespace armasm {

// instFormat is one encoding: a word x matches when (x & mask) == value
// (with the condition field cleared first, except in the unconditional
// space). opBits holds up to four 16-bit fields, lowest first, each a width
// in its low byte and a bit position in its high byte; their values,
// concatenated, are added to op.
struct instFormat {
  uint32_t mask;
  uint32_t value;
  int8_t priority;
  Op op;
  uint64_t opBits;
  std::array<uint8_t, 4> args;
};

constexpr int numFormats = 357;

// opNames[v] is the name of operation v, or null.
extern const char* const opNames[numOps];
extern const instFormat instFormats[numFormats];

}  // namespace armasm

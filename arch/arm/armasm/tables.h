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

// formatBuckets[k] is where, in formatLists, the formats that can match a
// word of bucket k start; each list ends with listEnd and keeps the table
// order. A word's bucket: 4096 when it is in the unconditional space, plus
// bits 20-27 times 16, plus bits 4-7.
constexpr uint16_t listEnd = 0xFFFF;
extern const uint16_t formatLists[];
extern const uint16_t formatBuckets[8192];

inline unsigned bucketOf(uint32_t x) {
  return ((x >> 28) == 15 ? 4096u : 0u) | ((x >> 20) & 0xFF) << 4 | ((x >> 4) & 0xF);
}

}  // namespace armasm

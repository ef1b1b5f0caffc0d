// Telling relative branches from other instructions by their encoding.
#include "cmd/internal/objfile/disasm_archs.h"

namespace objfile {

// An x86 relative branch keeps its displacement in the last 1, 2 or 4
// bytes and counts it from the next instruction.
bool x86BranchTo(std::span<const uint8_t> insn, uint64_t pc, uint64_t target) {
  size_t n = insn.size();
  for (size_t k : {1, 2, 4}) {
    if (n <= k) break;
    uint64_t v = 0;
    for (size_t i = 0; i < k; i++) v |= uint64_t(insn[n - k + i]) << (8 * i);
    uint64_t sign = uint64_t(1) << (8 * k - 1);
    uint64_t disp = (v ^ sign) - sign;
    if (pc + n + disp == target) return true;
  }
  return false;
}

// B, BL and BLX with an immediate: a signed word offset in the low 24 bits,
// counted from the instruction's address plus 8.
bool armBranchTo(std::span<const uint8_t> insn, uint64_t pc, uint64_t target) {
  if (insn.size() < 4) return false;
  uint32_t w = uint32_t(insn[0]) | uint32_t(insn[1]) << 8 | uint32_t(insn[2]) << 16 |
               uint32_t(insn[3]) << 24;
  if ((w >> 25 & 7) != 5) return false;
  uint32_t off = uint32_t(int32_t(w << 8) >> 6);
  if (w >> 28 == 0xF) off |= (w >> 23 & 2);  // BLX: the half-word bit
  return uint64_t(uint32_t(pc) + 8 + off) == target;
}

}  // namespace objfile

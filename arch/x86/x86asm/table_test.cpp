#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "arch/x86/x86asm/inst.h"
#include "arch/x86/x86asm/tables.h"

namespace x86asm {
namespace {

// Size in words of each node kind, 0 for variable-length ones.
int nodeWords(uint16_t x) {
  switch (x) {
    case dtJump: case dtSetOp: return 2;
    case dtIfRegField: return 9;
    case dtIfMode64: case dtIfMem: return 3;
    case dtIfDataSize: case dtIfAddrSize: return 4;
    default: return 1;
  }
}

struct walker {
  std::set<int> visited;
  std::vector<bool> opSet = std::vector<bool>(numOps);
  int jumps = 0;
  int addrSizeOutsideE3 = 0;

  // Follows every path from the node at pc; each must end in dtMatch or
  // dtFail inside the table.
  void walk(int pc, bool underE3) {
    for (;;) {
      ASSERT_GE(pc, 0);
      ASSERT_LT(pc, decoderLen);
      if (!visited.insert(pc * 2 + underE3).second) return;
      uint16_t x = decoder[pc];
      ASSERT_LE(x, argRmf64) << "at " << pc;
      ASSERT_TRUE(x < arg1 || argInfos[x].group != groupNone) << "kind " << x << " at " << pc;
      ASSERT_NE(x, argEDX) << "at " << pc;
      int size = nodeWords(x);
      if (x == dtIfByte || x == dtIfPrefix) size = 2 + 2 * decoder[pc + 1];
      ASSERT_LE(pc + size, decoderLen) << "at " << pc;
      switch (x) {
        case dtFail:
        case dtMatch:
          return;
        case dtJump:
          jumps++;
          pc = decoder[pc + 1];
          continue;
        case dtIfByte: {
          int n = decoder[pc + 1];
          std::set<int> values;
          for (int i = 0; i < n; i++) {
            int v = decoder[pc + 2 + 2 * i];
            EXPECT_TRUE(values.insert(v).second) << "value " << v << " twice at " << pc;
            walk(decoder[pc + 3 + 2 * i], underE3 || (pc == 1 && v == 0xE3));
          }
          pc += size;  // the no-match node follows the pairs
          continue;
        }
        case dtIfPrefix: {
          int n = decoder[pc + 1];
          const uint16_t order[] = {0xF3, 0xF2, 0x66, 0};
          int at = 0;
          for (int i = 0; i < n; i++) {
            uint16_t v = decoder[pc + 2 + 2 * i];
            while (at < 4 && order[at] != v) at++;
            EXPECT_LT(at, 4) << "prefix value " << v << " out of order at " << pc;
            walk(decoder[pc + 3 + 2 * i], underE3);
          }
          return;
        }
        case dtIfAddrSize:
          if (!underE3) addrSizeOutsideE3++;
          [[fallthrough]];
        case dtIfRegField:
        case dtIfMode64:
        case dtIfDataSize:
        case dtIfMem:
          for (int i = 1; i < size; i++) walk(decoder[pc + i], underE3);
          return;
        case dtSetOp:
          ASSERT_GT(decoder[pc + 1], 0);
          ASSERT_LT(decoder[pc + 1], numOps);
          opSet[decoder[pc + 1]] = true;
          pc += 2;
          continue;
        default:
          pc += size;
          continue;
      }
    }
  }
};

TEST(Table, EveryPathEnds) {
  EXPECT_EQ(decoder[0], dtFail);
  walker w;
  w.walk(1, false);
  EXPECT_EQ(w.jumps, 0);
  EXPECT_EQ(w.addrSizeOutsideE3, 0);
  for (int op = 1; op < numOps; op++) {
    EXPECT_EQ(w.opSet[op], op != PAUSE) << opNames[op];
  }
}

struct decoded {
  int mode;
  std::vector<uint8_t> code;
  const char* plain;  // the decoder's text
  const char* ka;     // the toolchain's text
  int memBytes;
};

void expectDecodes(const decoded& c) {
  std::string label = std::to_string(c.mode) + "-bit " + c.plain;
  auto r = Decode(c.code, c.mode);
  ASSERT_FALSE(r.err) << label << ": " << r.err.message();
  EXPECT_EQ(r.value.Len, int(c.code.size())) << label;
  EXPECT_EQ(String(r.value), c.plain);
  EXPECT_EQ(KaSyntax(r.value, 0x1000, nullptr), c.ka) << label;
  EXPECT_EQ(r.value.MemBytes, c.memBytes) << label;
}

// The one-byte map leaves the prefixes and two invalid bytes out; the
// escapes 0F, 0F 38 and 0F 3A lead to maps of their own, each with holes.
TEST(Table, EscapeMaps) {
  for (uint8_t b : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3}) {
    auto r = Decode(std::vector<uint8_t>{b}, 64);
    EXPECT_FALSE(r.err) << std::hex << int(b) << ": " << r.err.message();
    EXPECT_EQ(r.value.Op, Op{}) << std::hex << int(b);  // a prefix alone
    EXPECT_EQ(r.value.Len, 1) << std::hex << int(b);
  }
  const decoded found[] = {
      {64, {0x26, 0x90}, "ES NOP", "ES NOPL", 0},
      {32, {0x0F, 0xA2}, "CPUID", "CPUID", 0},
      {64, {0x66, 0x0F, 0x38, 0x00, 0xC1}, "PSHUFB X0, X1", "PSHUFB X1, X0", 0},
      {64, {0x0F, 0x38, 0xF0, 0x00}, "MOVBE EAX, [RAX]", "MOVBE 0(AX), AX", 4},
      {64, {0x66, 0x0F, 0x3A, 0x0F, 0xC1, 0x08}, "PALIGNR X0, X1, 0x8", "PALIGNR $0x8, X1, X0", 0},
  };
  for (const decoded& c : found) expectDecodes(c);
  const struct {
    int mode;
    std::vector<uint8_t> code;
  } holes[] = {
      {64, {0x82, 0xC0, 0x01}}, {32, {0x82, 0xC0, 0x01}}, {32, {0xD6}},
      {64, {0x0F, 0x04}}, {64, {0x0F, 0x38, 0xFF, 0xC0}}, {64, {0x0F, 0x3A, 0xFF, 0xC0, 0x00}},
  };
  for (const auto& h : holes) {
    EXPECT_EQ(Decode(h.code, h.mode).err, ErrUnrecognized) << h.mode << "-bit " << std::hex << int(h.code.back());
  }
}

// What the small tables say about operands, prefixes and names, as it
// shows in decoded instructions.
TEST(Table, SmallTablesAsDecoded) {
  const decoded cases[] = {
      // Fixed operands, and the sizes of memory operands.
      {64, {0xCC}, "INT 0x3", "INT $0x3", 0},
      {32, {0xD8, 0xC1}, "FADD F0, F1", "FADD F1, F0", 0},
      {32, {0xFF, 0x2B}, "LJMP [EBX]", "LJMP 0(BX)", 6},
      {64, {0x66, 0x0F, 0x38, 0x22, 0x00}, "PMOVSXBQ X0, [RAX]", "PMOVSXBQ 0(AX), X0", 2},
      {32, {0xA0, 0x10, 0x00, 0x00, 0x00}, "MOV AL, [+0x10]", "MOVB 0x10, AL", 1},
      // A control register's partner is a register whatever mod says.
      {64, {0x0F, 0x20, 0x00}, "MOV RAX, CR0", "MOVL CR0, AX", 0},
      // 16-bit addressing: base and index, or a base alone.
      {16, {0x8B, 0x02}, "MOV AX, [BP+SI]", "MOVW 0(BP)(SI*1), AX", 2},
      {16, {0x8B, 0x46, 0x08}, "MOV AX, [BP+0x8]", "MOVW 0x8(BP), AX", 2},
      // Conditional jumps take branch hints and the bounds prefix; loops
      // and the count jumps take hints; a plain jump takes no hint.
      {64, {0x3E, 0x7B, 0x00}, "PT JNP .+0", "PT JNP 0x1003", 0},
      {64, {0xF2, 0x7B, 0x00}, "BND JNP .+0", "REPNE JNP 0x1003", 0},
      {64, {0x3E, 0xE2, 0x00}, "PT LOOP .+0", "PT LOOP 0x1003", 0},
      {64, {0x3E, 0xE3, 0x00}, "PT JRCXZ .+0", "PT JRCXZ 0x1003", 0},
      {16, {0x3E, 0xE3, 0x00}, "PT JCXZ .+0", "PT JCXZ 0x1003", 0},
      {64, {0x3E, 0xEB, 0x00}, "DS JMP .+0", "DS JMP 0x1003", 0},
      // Size suffixes go on the operations that take them, and the
      // registers of one number share a name.
      {32, {0x89, 0xD8}, "MOV EAX, EBX", "MOVL BX, AX", 0},
      {32, {0x0F, 0xAF, 0xC3}, "IMUL EAX, EBX", "IMULL BX, AX", 0},
      {32, {0x0F, 0xC8}, "BSWAP EAX", "BSWAP AX", 0},
      {64, {0x66, 0x45, 0x8B, 0xC1}, "MOV R8W, R9W", "MOVW R9, R8", 0},
      {64, {0x40, 0x88, 0xF0}, "MOV AL, SIB", "MOVB SI, AL", 0},
      {64, {0x48, 0x8B, 0x05, 0x10, 0x00, 0x00, 0x00}, "MOV RAX, [RIP+0x10]", "MOVQ 0x10(IP), AX", 8},
  };
  for (const decoded& c : cases) expectDecodes(c);
}

}  // namespace
}  // namespace x86asm

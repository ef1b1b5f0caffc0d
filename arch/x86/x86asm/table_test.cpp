#include <gtest/gtest.h>

#include <set>
#include <vector>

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

std::set<int> byteValues(int pc) {
  EXPECT_EQ(decoder[pc], dtIfByte);
  std::set<int> values;
  for (int i = 0; i < decoder[pc + 1]; i++) values.insert(decoder[pc + 2 + 2 * i]);
  EXPECT_EQ(decoder[pc + 2 + 2 * decoder[pc + 1]], dtFail) << "no-match node at " << pc;
  return values;
}

int byteTarget(int pc, int value) {
  for (int i = 0; i < decoder[pc + 1]; i++) {
    if (decoder[pc + 2 + 2 * i] == value) return decoder[pc + 3 + 2 * i];
  }
  return 0;
}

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

TEST(Table, EscapeBytes) {
  std::set<int> root = byteValues(1);
  EXPECT_EQ(root.size(), 243u);
  for (int b : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3, 0x82, 0xD6}) {
    EXPECT_EQ(root.count(b), 0u) << std::hex << b;
  }
  int twoByte = byteTarget(1, 0x0F);
  EXPECT_EQ(byteValues(twoByte).size(), 234u);
  EXPECT_EQ(byteValues(byteTarget(twoByte, 0x38)).size(), 54u);
  EXPECT_EQ(byteValues(byteTarget(twoByte, 0x3A)).size(), 24u);
}

TEST(Table, SmallTables) {
  EXPECT_EQ(argInfos[arg3].fixedImm, 3);
  EXPECT_EQ(argInfos[argST].baseReg, F0);
  EXPECT_EQ(argInfos[argM16colon32].memBytes, 6);
  EXPECT_EQ(argInfos[argXmm2M16].memBytes, 2);
  EXPECT_EQ(argInfos[argMoffs8].memBytes, 1);
  EXPECT_EQ(argInfos[argRmf64].group, groupForced);
  for (int k : {argReserved93, argReserved98, argReserved99, argReserved100, argReserved101}) {
    EXPECT_EQ(argInfos[k].group, groupNone);
  }
  EXPECT_EQ(addr16[2].base, BP);
  EXPECT_EQ(addr16[2].index, SI);
  EXPECT_EQ(addr16[6].index, Reg{});
  EXPECT_TRUE(isCondJmp[JNP]);
  EXPECT_FALSE(isCondJmp[JMP]);
  EXPECT_TRUE(isLoop[JRCXZ]);
  EXPECT_FALSE(isLoop[JCXZ]);
  int suffixed = 0;
  for (bool b : plan9Suffix) suffixed += b;
  EXPECT_EQ(suffixed, 53);
  EXPECT_STREQ(plan9Reg[R8W], "R8");
  EXPECT_STREQ(plan9Reg[SIB], "SI");
  EXPECT_STREQ(plan9Reg[RIP], "IP");
}

}  // namespace
}  // namespace x86asm

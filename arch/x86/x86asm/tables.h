// The decoder program and the small tables beside it. The program is a graph
// of nodes over 16-bit words: a kind word followed by its operand words, a
// target being the word index of another node. Word 0 is dtFail, so target 0
// means failure; decoding starts at word 1.
#pragma once

#include <array>
#include <cstdint>

#include "arch/x86/x86asm/inst.h"
#include "arch/x86/x86asm/op.h"

namespace x86asm {

// Node kinds.
enum : uint16_t {
  dtFail = 0,        // no instruction
  dtMatch = 1,       // the instruction is complete
  dtJump = 2,        // target
  dtIfByte = 3,      // count n, n pairs (byte, target), then the no-match node
  dtIfRegField = 4,  // 8 targets by ModR/M reg field
  dtIfPrefix = 5,    // count n, n pairs (prefix value, target)
  dtIfMode64 = 6,    // targets outside and in 64-bit mode
  dtIfDataSize = 7,  // targets for operand size 16, 32, 64
  dtIfAddrSize = 8,  // targets for address size 16, 32, 64
  dtIfMem = 9,       // targets for register and memory forms
  dtSetOp = 10,      // Op number
  dtReadModRM = 11,
  dtReadIb = 12,
  dtReadIw = 13,
  dtReadId = 14,
  dtReadIo = 15,
  dtReadCb = 16,
  dtReadCw = 17,
  dtReadCd = 18,
  dtReadCp = 19,  // 32-bit offset and 16-bit selector
  dtReadCm = 20,  // offset of the address size
};

// Operand kinds, in the manufacturer's notation.
enum : uint16_t {
  arg1 = 21, arg3, argAL, argAX, argCL, argCR0_7, argCS, argDR0_7, argDS, argDX, argEAX,
  argEDX, argES, argFS, argGS, argImm16, argImm32, argImm64, argImm8, argImm8u, argImm16u,
  argM, argM128, argM14_28byte, argM16, argM16and16, argM16and32, argM16and64, argM16colon16,
  argM16colon32, argM16colon64, argM16int, argM2byte, argM32, argM32and32, argM32fp,
  argM32int, argM512byte, argM64, argM64fp, argM64int, argM8, argM80bcd, argM80dec,
  argM80fp, argM94_108byte, argMm, argMm1, argMm2, argMm2M64, argMmM32, argMmM64, argMem,
  argMoffs16, argMoffs32, argMoffs64, argMoffs8, argPtr16colon16, argPtr16colon32, argR16,
  argR16op, argR32, argR32M16, argR32M8, argR32op, argR64, argR64M16, argR64op, argR8,
  argR8op, argRAX, argRDX, argReserved93, argRM16, argRM32, argRM64, argRM8,
  argReserved98, argReserved99, argReserved100, argReserved101, argRel16, argRel32, argRel8,
  argSS, argST, argSTi, argSreg, argTR0_7, argXmm, argXMM0, argXmm1, argXmm2, argXmm2M128,
  argXmm2M16, argXmm2M32, argXmm2M64, argXmmM128, argXmmM32, argXmmM64, argRmf16,
  argRmf32, argRmf64,
  numArgKinds
};
static_assert(argRmf64 == 123 && argRM8 == 97 && argRel16 == 102 && argXmm == 110);

// What the engine does with an operand kind.
enum argGroup : uint8_t {
  groupNone,       // not an operand kind, or not implemented
  groupFixed,      // fixedArg
  groupImm,        // immediate
  groupRegField,   // baseReg + reg
  groupRegField3,  // baseReg + reg mod 8
  groupCR,         // control register
  groupSreg,       // segment register
  groupRegRM,      // register-only r/m
  groupMemOnly,    // memory-only r/m
  groupRM,         // register or memory
  groupForced,     // r/m as a register whatever mod says
  groupOpcodeReg,  // register in the opcode byte
  groupMoffs,      // memory offset
  groupFarPtr,     // far pointer
  groupRel,        // relative
};

struct argInfo {
  argGroup group;
  Reg baseReg;      // first register of the family (or the fixed register)
  uint8_t memBytes;
  int8_t fixedImm;  // the fixed immediate of kinds 1 and 3, else -1
};

extern const std::array<argInfo, numArgKinds> argInfos;
extern const uint16_t decoder[decoderLen];
extern const char* const opNames[numOps];
extern const std::array<bool, numOps> isCondJmp;
extern const std::array<bool, numOps> isLoop;
extern const std::array<bool, numOps> plan9Suffix;
extern const char* const regNames[numRegs];
extern const char* const plan9Reg[numRegs];

// 16-bit addressing by ModR/M r/m field.
struct addr16Entry {
  Reg base;
  Reg index;
  uint8_t scale;
};
extern const std::array<addr16Entry, 8> addr16;

}  // namespace x86asm

// The tables beside the decoder program: what each operand kind is, which
// operations are conditional or loop jumps, register names.
#include <initializer_list>

#include "arch/x86/x86asm/tables.h"

namespace x86asm {

namespace {

constexpr std::array<argInfo, numArgKinds> makeArgInfos() {
  std::array<argInfo, numArgKinds> t{};
  auto fixedReg = [&](int k, Reg r) { t[k] = {groupFixed, r, 0, -1}; };
  t[arg1] = {groupFixed, Reg{}, 0, 1};
  t[arg3] = {groupFixed, Reg{}, 0, 3};
  fixedReg(argAL, AL);
  fixedReg(argAX, AX);
  fixedReg(argCL, CL);
  fixedReg(argCS, CS);
  fixedReg(argDS, DS);
  fixedReg(argDX, DX);
  fixedReg(argEAX, EAX);
  fixedReg(argEDX, EDX);
  fixedReg(argES, ES);
  fixedReg(argFS, FS);
  fixedReg(argGS, GS);
  fixedReg(argRAX, RAX);
  fixedReg(argRDX, RDX);
  fixedReg(argSS, SS);
  fixedReg(argST, F0);
  fixedReg(argXMM0, X0);
  t[argCR0_7] = {groupCR, CR0, 0, -1};
  t[argDR0_7] = {groupRegField, DR0, 0, -1};
  for (int k : {argImm16, argImm32, argImm64, argImm8, argImm8u, argImm16u}) t[k] = {groupImm, Reg{}, 0, -1};
  auto mem = [&](int k, uint8_t bytes) { t[k] = {groupMemOnly, Reg{}, bytes, -1}; };
  mem(argM, 0);
  mem(argM128, 16);
  mem(argM14_28byte, 0);
  mem(argM16, 2);
  mem(argM16and16, 4);
  mem(argM16and32, 0);
  mem(argM16and64, 0);
  mem(argM16colon16, 4);
  mem(argM16colon32, 6);
  mem(argM16colon64, 0);
  mem(argM16int, 2);
  mem(argM2byte, 2);
  mem(argM32, 4);
  mem(argM32and32, 8);
  mem(argM32fp, 4);
  mem(argM32int, 4);
  mem(argM512byte, 0);
  mem(argM64, 8);
  mem(argM64fp, 8);
  mem(argM64int, 8);
  mem(argM8, 0);
  mem(argM80bcd, 0);
  mem(argM80dec, 0);
  mem(argM80fp, 0);
  mem(argM94_108byte, 0);
  mem(argMem, 0);
  t[argMm] = {groupRegField3, M0, 0, -1};
  t[argMm1] = {groupRegField3, M0, 0, -1};
  t[argMm2] = {groupRegRM, M0, 0, -1};
  auto rm = [&](int k, Reg base, uint8_t bytes) { t[k] = {groupRM, base, bytes, -1}; };
  rm(argMm2M64, M0, 8);
  rm(argMmM32, M0, 4);
  rm(argMmM64, M0, 8);
  t[argMoffs16] = {groupMoffs, Reg{}, 2, -1};
  t[argMoffs32] = {groupMoffs, Reg{}, 4, -1};
  t[argMoffs64] = {groupMoffs, Reg{}, 8, -1};
  t[argMoffs8] = {groupMoffs, Reg{}, 1, -1};
  t[argPtr16colon16] = {groupFarPtr, Reg{}, 0, -1};
  t[argPtr16colon32] = {groupFarPtr, Reg{}, 0, -1};
  t[argR16] = {groupRegField, AX, 0, -1};
  t[argR32] = {groupRegField, EAX, 0, -1};
  t[argR64] = {groupRegField, RAX, 0, -1};
  t[argR8] = {groupRegField, AL, 0, -1};
  t[argR16op] = {groupOpcodeReg, AX, 0, -1};
  t[argR32op] = {groupOpcodeReg, EAX, 0, -1};
  t[argR64op] = {groupOpcodeReg, RAX, 0, -1};
  t[argR8op] = {groupOpcodeReg, AL, 0, -1};
  t[argSTi] = {groupOpcodeReg, F0, 0, -1};
  rm(argR32M16, EAX, 2);
  rm(argR32M8, EAX, 1);
  rm(argR64M16, RAX, 2);
  rm(argRM16, AX, 2);
  rm(argRM32, EAX, 4);
  rm(argRM64, RAX, 8);
  rm(argRM8, AL, 1);
  for (int k : {argRel16, argRel32, argRel8}) t[k] = {groupRel, Reg{}, 0, -1};
  t[argSreg] = {groupSreg, ES, 0, -1};
  t[argTR0_7] = {groupRegField3, TR0, 0, -1};
  t[argXmm] = {groupRegField, X0, 0, -1};
  t[argXmm1] = {groupRegField, X0, 0, -1};
  t[argXmm2] = {groupRegRM, X0, 0, -1};
  rm(argXmm2M128, X0, 16);
  rm(argXmm2M16, X0, 2);
  rm(argXmm2M32, X0, 4);
  rm(argXmm2M64, X0, 8);
  rm(argXmmM128, X0, 16);
  rm(argXmmM32, X0, 4);
  rm(argXmmM64, X0, 8);
  t[argRmf16] = {groupForced, AX, 0, -1};
  t[argRmf32] = {groupForced, EAX, 0, -1};
  t[argRmf64] = {groupForced, RAX, 0, -1};
  return t;
}

constexpr std::array<bool, numOps> opSet(std::initializer_list<Op> ops) {
  std::array<bool, numOps> t{};
  for (Op op : ops) t[op] = true;
  return t;
}

}  // namespace

const std::array<argInfo, numArgKinds> argInfos = makeArgInfos();

const std::array<bool, numOps> isCondJmp =
    opSet({JA, JAE, JB, JBE, JE, JG, JGE, JL, JLE, JNE, JNO, JNP, JNS, JO, JP, JS});

const std::array<bool, numOps> isLoop = opSet({JECXZ, JRCXZ, LOOP, LOOPE, LOOPNE});

const std::array<bool, numOps> plan9Suffix = opSet({
    ADC,  ADD,      AND,      BSF,      BSR,       BT,        BTC,    BTR,  BTS,  CMP, CMPXCHG,
    CVTSD2SI, CVTSI2SD, CVTSI2SS, CVTSS2SI, CVTTSD2SI, CVTTSS2SI, DEC, DIV, FLDENV, FRSTOR,
    IDIV, IMUL, IN, INC, LEA, MOV, MOVNTI, MUL, NEG, NOP, NOT, OR, OUT, POP, POPA, PUSH,
    PUSHA, RCL, RCR, ROL, ROR, SAR, SBB, SHL, SHLD, SHR, SHRD, SUB, TEST, XADD, XCHG, XOR,
});

const std::array<addr16Entry, 8> addr16 = {{
    {BX, SI, 1},
    {BX, DI, 1},
    {BP, SI, 1},
    {BP, DI, 1},
    {SI, Reg{}, 0},
    {DI, Reg{}, 0},
    {BP, Reg{}, 0},
    {BX, Reg{}, 0},
}};

const char* const regNames[numRegs] = {
    "",
    "AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH",
    "SPB", "BPB", "SIB", "DIB", "R8B", "R9B", "R10B", "R11B", "R12B", "R13B", "R14B", "R15B",
    "AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI",
    "R8W", "R9W", "R10W", "R11W", "R12W", "R13W", "R14W", "R15W",
    "EAX", "ECX", "EDX", "EBX", "ESP", "EBP", "ESI", "EDI",
    "R8L", "R9L", "R10L", "R11L", "R12L", "R13L", "R14L", "R15L",
    "RAX", "RCX", "RDX", "RBX", "RSP", "RBP", "RSI", "RDI",
    "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15",
    "IP", "EIP", "RIP",
    "F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
    "M0", "M1", "M2", "M3", "M4", "M5", "M6", "M7",
    "X0", "X1", "X2", "X3", "X4", "X5", "X6", "X7",
    "X8", "X9", "X10", "X11", "X12", "X13", "X14", "X15",
    "ES", "CS", "SS", "DS", "FS", "GS",
    "GDTR", "IDTR", "LDTR", "MSW", "TASK",
    "CR0", "CR1", "CR2", "CR3", "CR4", "CR5", "CR6", "CR7",
    "CR8", "CR9", "CR10", "CR11", "CR12", "CR13", "CR14", "CR15",
    "DR0", "DR1", "DR2", "DR3", "DR4", "DR5", "DR6", "DR7",
    "DR8", "DR9", "DR10", "DR11", "DR12", "DR13", "DR14", "DR15",
    "TR0", "TR1", "TR2", "TR3", "TR4", "TR5", "TR6", "TR7",
};

// The assembler syntax shares one name among the 16-, 32- and 64-bit
// registers of a number, and among the instruction pointers.
#define GP16 "AX", "CX", "DX", "BX", "SP", "BP", "SI", "DI", \
             "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15"
const char* const plan9Reg[numRegs] = {
    "",
    "AL", "CL", "DL", "BL", "AH", "CH", "DH", "BH",
    "SP", "BP", "SI", "DI", "R8", "R9", "R10", "R11", "R12", "R13", "R14", "R15",
    GP16,
    GP16,
    GP16,
    "IP", "IP", "IP",
    "F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7",
    "M0", "M1", "M2", "M3", "M4", "M5", "M6", "M7",
    "X0", "X1", "X2", "X3", "X4", "X5", "X6", "X7",
    "X8", "X9", "X10", "X11", "X12", "X13", "X14", "X15",
    "ES", "CS", "SS", "DS", "FS", "GS",
    "GDTR", "IDTR", "LDTR", "MSW", "TASK",
    "CR0", "CR1", "CR2", "CR3", "CR4", "CR5", "CR6", "CR7",
    "CR8", "CR9", "CR10", "CR11", "CR12", "CR13", "CR14", "CR15",
    "DR0", "DR1", "DR2", "DR3", "DR4", "DR5", "DR6", "DR7",
    "DR8", "DR9", "DR10", "DR11", "DR12", "DR13", "DR14", "DR15",
    "TR0", "TR1", "TR2", "TR3", "TR4", "TR5", "TR6", "TR7",
};
#undef GP16

}  // namespace x86asm

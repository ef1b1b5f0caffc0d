// Decoded 32-bit ARM instructions (ARM state, with VFP): the instruction
// record, its operand types, and the decoder and printers over them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "arch/arm/armasm/ops.h"
#include "arch/asmcommon/asmcommon.h"
#include "lib/errors/errors.h"
#include "lib/io/io.h"

namespace armasm {

// Mode is the processor's execution state. Only ARM state decodes.
enum class Mode : int { ARM = 1, Thumb = 2 };

enum Reg : uint8_t {
  R0, R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12, R13, R14, R15,
  S0, S1, S2, S3, S4, S5, S6, S7, S8, S9, S10, S11, S12, S13, S14, S15,
  S16, S17, S18, S19, S20, S21, S22, S23, S24, S25, S26, S27, S28, S29, S30, S31,
  D0, D1, D2, D3, D4, D5, D6, D7, D8, D9, D10, D11, D12, D13, D14, D15,
  D16, D17, D18, D19, D20, D21, D22, D23, D24, D25, D26, D27, D28, D29, D30, D31,
  APSR,
  APSR_nzcv,  // the flags-only form
  FPSCR,
  SP = R13,
  LR = R14,
  PC = R15,
};

enum Shift : uint8_t {
  ShiftLeft = 0,         // LSL
  ShiftRight = 1,        // LSR
  ShiftRightSigned = 2,  // ASR
  RotateRight = 3,       // ROR
  RotateRightExt = 4,    // RRX: rotate right by one through the carry
};

enum AddrMode : uint8_t {
  AddrPostIndex = 1,  // access at the base, then update the base
  AddrPreIndex = 2,   // update the base, then access there
  AddrOffset = 3,     // base plus offset, no writeback
  AddrLDM = 4,        // base of a multiple-register transfer
  AddrLDM_WB = 5,     // the same, with writeback
};

enum Endian : uint8_t { LittleEndian = 0, BigEndian = 1 };

// RegX is one 32-bit lane of a double-precision register.
struct RegX {
  armasm::Reg Reg = R0;
  int Index = 0;
  bool operator==(const RegX&) const = default;
};

// RegList is a set of general registers: bit i stands for Ri.
struct RegList {
  uint16_t Bits = 0;
  bool operator==(const RegList&) const = default;
};

// RegShift is a register shifted by a constant.
struct RegShift {
  armasm::Reg Reg = R0;
  armasm::Shift Shift = ShiftLeft;
  uint8_t Count = 0;
  bool operator==(const RegShift&) const = default;
};

// RegShiftReg is a register shifted by the amount in another register.
struct RegShiftReg {
  armasm::Reg Reg = R0;
  armasm::Shift Shift = ShiftLeft;
  armasm::Reg RegCount = R0;
  bool operator==(const RegShiftReg&) const = default;
};

struct Imm {
  uint32_t Val = 0;
  bool operator==(const Imm&) const = default;
};

// ImmAlt is a modified immediate kept as encoded: Val rotated right by Rot.
struct ImmAlt {
  uint8_t Val = 0;
  uint8_t Rot = 0;
  bool operator==(const ImmAlt&) const = default;
};

// PCRel is an offset in bytes from the instruction's address plus 8.
struct PCRel {
  int32_t Off = 0;
  bool operator==(const PCRel&) const = default;
};

// Mem is a memory operand. Sign 0 means Base plus the constant Offset;
// +1 or -1 means Base plus or minus Index shifted by Shift and Count.
struct Mem {
  armasm::Reg Base = R0;
  armasm::AddrMode Mode = AddrMode(0);
  int8_t Sign = 0;
  armasm::Reg Index = R0;
  armasm::Shift Shift = ShiftLeft;
  uint8_t Count = 0;
  int16_t Offset = 0;
  bool operator==(const Mem&) const = default;
};

std::string String(Mode m);
std::string String(Op op);
std::string String(Reg r);
std::string String(Shift s);
std::string String(RegX r);
std::string String(RegList r);
std::string String(RegShift r);
std::string String(RegShiftReg r);
std::string String(Imm i);
std::string String(ImmAlt i);
std::string String(PCRel r);
std::string String(Endian e);
std::string String(const Mem& m);

// Arg is one operand, or nothing (an empty slot).
class Arg {
 public:
  using Value = std::variant<std::monostate, Reg, RegX, RegList, RegShift, RegShiftReg, Imm,
                             ImmAlt, PCRel, Mem, Endian>;

  Arg() = default;
  template <typename T>
  Arg(T v) : v_(v) {}  // NOLINT: operands convert implicitly

  // IsArg marks operand types; it does nothing.
  void IsArg() const {}
  // String is the operand's plain text; empty for an empty slot.
  std::string String() const;

  bool empty() const { return v_.index() == 0; }
  template <typename T>
  const T* as() const {
    return std::get_if<T>(&v_);
  }
  const Value& value() const { return v_; }
  bool operator==(const Arg&) const = default;

 private:
  Value v_;
};

// Args holds up to four operands from the first slot; the list ends at the
// first empty slot.
using Args = std::array<Arg, 4>;

struct Inst {
  armasm::Op Op = armasm::Op(0);  // 0 means no instruction
  uint32_t Enc = 0;               // the word as decoded
  int Len = 0;                    // bytes used: 4 for every decoded instruction
  armasm::Args Args;

  // String is the plain text: the operation, then the operands.
  std::string String() const;
};

// Errors of Decode.
extern const errors::Error ErrMode;       // "unsupported execution mode"
extern const errors::Error ErrTruncated;  // "truncated instruction"
extern const errors::Error ErrUnknown;    // "unknown instruction"

// Decode decodes the little-endian word at the start of src.
errors::Result<Inst> Decode(std::span<const uint8_t> src, Mode mode);

// SymLookup finds the symbol holding an address: its name and start address,
// or an empty name.
using SymLookup = asmcommon::SymLookup;

// KaSyntax prints inst, found at address pc, in the toolchain's assembler
// syntax. lookup names branch targets and literal values; text, which may
// be null, reads the code by address for PC-relative loads.
std::string KaSyntax(const Inst& inst, uint64_t pc, const SymLookup& lookup, io::ReaderAt* text);

// plan9Arg is the assembler text of one operand of inst.
std::string plan9Arg(const Inst& inst, uint64_t pc, const SymLookup& lookup, const Arg& arg);

}  // namespace armasm

// The x86 instruction model: one decoded instruction (Inst) with its
// prefixes, operation and operands, their plain text forms (operands in the
// manufacturer's order, destination first), the decoder and the toolchain's
// assembler syntax.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <functional>
#include <span>
#include <string>
#include <utility>

#include "arch/asmcommon/asmcommon.h"
#include "arch/x86/x86asm/op.h"
#include "lib/errors/errors.h"

namespace x86asm {

// Prefix is a prefix byte as read (low byte), possibly replaced by an
// interpretation (values above 0xFF), with three flag bits on top.
enum Prefix : uint16_t {
  PrefixImplicit = 0x8000,  // implied by the instruction's text; not printed
  PrefixIgnored = 0x4000,   // has no effect
  PrefixInvalid = 0x2000,   // makes the instruction invalid

  PrefixES = 0x26,
  PrefixCS = 0x2E,
  PrefixSS = 0x36,
  PrefixDS = 0x3E,
  PrefixFS = 0x64,
  PrefixGS = 0x65,
  PrefixLOCK = 0xF0,
  PrefixREP = 0xF3,
  PrefixREPN = 0xF2,
  PrefixAddrSize = 0x67,
  PrefixDataSize = 0x66,
  PrefixAddr16 = 0x167,
  PrefixData16 = 0x166,
  PrefixAddr32 = 0x267,
  PrefixData32 = 0x266,
  PrefixBND = 0x2F2,
  PrefixXACQUIRE = 0x1F2,
  PrefixXRELEASE = 0x1F3,
  PrefixREX = 0x40,
  PrefixREXW = 0x08,
  PrefixREXR = 0x04,
  PrefixREXX = 0x02,
  PrefixREXB = 0x01,
  PrefixPT = 0x13E,
  PrefixPN = 0x12E,
};

inline constexpr uint16_t prefixFlags = PrefixImplicit | PrefixIgnored | PrefixInvalid;

// IsREX reports whether p is a REX prefix.
inline bool IsREX(Prefix p) { return (p & 0xF0) == 0x40; }

// Reg is a register; 0 means none. A family's first register plus a
// register number gives the register of that number.
enum Reg : uint8_t {
  AL = 1, CL, DL, BL, AH, CH, DH, BH,
  SPB, BPB, SIB, DIB, R8B, R9B, R10B, R11B, R12B, R13B, R14B, R15B,
  AX, CX, DX, BX, SP, BP, SI, DI, R8W, R9W, R10W, R11W, R12W, R13W, R14W, R15W,
  EAX, ECX, EDX, EBX, ESP, EBP, ESI, EDI, R8L, R9L, R10L, R11L, R12L, R13L, R14L, R15L,
  RAX, RCX, RDX, RBX, RSP, RBP, RSI, RDI, R8, R9, R10, R11, R12, R13, R14, R15,
  IP, EIP, RIP,
  F0, F1, F2, F3, F4, F5, F6, F7,
  M0, M1, M2, M3, M4, M5, M6, M7,
  X0, X1, X2, X3, X4, X5, X6, X7, X8, X9, X10, X11, X12, X13, X14, X15,
  ES, CS, SS, DS, FS, GS,
  GDTR, IDTR, LDTR, MSW, TASK,
  CR0, CR1, CR2, CR3, CR4, CR5, CR6, CR7, CR8, CR9, CR10, CR11, CR12, CR13, CR14, CR15,
  DR0, DR1, DR2, DR3, DR4, DR5, DR6, DR7, DR8, DR9, DR10, DR11, DR12, DR13, DR14, DR15,
  TR0, TR1, TR2, TR3, TR4, TR5, TR6, TR7,
};

inline constexpr int numRegs = 155;

// Mem is a memory operand: Segment:[Base + Scale*Index + Disp].
struct Mem {
  Reg Segment{};  // from an override prefix; 0 for the default
  Reg Base{};
  uint8_t Scale = 0;  // 0 when the encoding has no index part
  Reg Index{};
  int64_t Disp = 0;

  friend bool operator==(const Mem&, const Mem&) = default;
};

// Rel is an offset from the end of the instruction.
struct Rel {
  int32_t Off = 0;
  friend bool operator==(const Rel&, const Rel&) = default;
};

// Imm is an immediate value.
struct Imm {
  int64_t Val = 0;
  friend bool operator==(const Imm&, const Imm&) = default;
};

// Arg is one operand: a Reg, Mem, Rel or Imm, or empty, which ends an
// operand list. A small tagged value of 16 bytes, the tag kept in a spare
// byte of the Mem layout: an empty one leaves the rest of its storage unset,
// so the four operand slots of every decoded instruction cost only their
// tags to prepare.
class Arg {
 public:
  enum class Kind : uint8_t { None, Reg, Mem, Rel, Imm };

  Arg() { raw_[kindAt] = static_cast<unsigned char>(Kind::None); }
  Arg(x86asm::Reg r) {  // NOLINT: an operand is any of these
    x86asm::Mem m;
    m.Base = r;
    set(m, Kind::Reg);
  }
  Arg(const x86asm::Mem& m) { set(m, Kind::Mem); }  // NOLINT
  Arg(x86asm::Rel r) {                               // NOLINT
    x86asm::Mem m;
    m.Disp = r.Off;
    set(m, Kind::Rel);
  }
  Arg(x86asm::Imm i) {  // NOLINT
    x86asm::Mem m;
    m.Disp = i.Val;
    set(m, Kind::Imm);
  }

  Kind kind() const { return static_cast<Kind>(raw_[kindAt]); }
  bool empty() const { return kind() == Kind::None; }
  bool isReg() const { return kind() == Kind::Reg; }
  bool isMem() const { return kind() == Kind::Mem; }
  bool isRel() const { return kind() == Kind::Rel; }
  bool isImm() const { return kind() == Kind::Imm; }

  // The operand of the named kind; only meaningful when it is of that kind.
  x86asm::Reg reg() const { return get().Base; }
  x86asm::Mem mem() const { return get(); }
  x86asm::Rel rel() const { return x86asm::Rel{static_cast<int32_t>(get().Disp)}; }
  x86asm::Imm imm() const { return x86asm::Imm{get().Disp}; }

  friend bool operator==(const Arg& a, const Arg& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
      case Kind::None: return true;
      case Kind::Reg: return a.reg() == b.reg();
      case Kind::Mem: return a.get() == b.get();
      default: return a.get().Disp == b.get().Disp;
    }
  }

 private:
  // The byte of Mem's layout between Index and the aligned Disp.
  static constexpr size_t kindAt = 4;

  void set(const x86asm::Mem& m, Kind k) {
    std::memcpy(raw_, &m, sizeof m);
    raw_[kindAt] = static_cast<unsigned char>(k);
  }
  x86asm::Mem get() const {
    x86asm::Mem m;
    std::memcpy(&m, raw_, sizeof m);
    return m;
  }

  // A register is kept as the base, Rel and Imm values as the displacement.
  alignas(8) unsigned char raw_[sizeof(x86asm::Mem)];
};
static_assert(offsetof(Mem, Index) < 4 && offsetof(Mem, Disp) == 8 && sizeof(Arg) == 16);
static_assert(std::is_trivially_copyable_v<Mem>);

inline bool Empty(const Arg& a) { return a.empty(); }

using Prefixes = std::array<Prefix, 14>;
using Args = std::array<Arg, 4>;

// Inst is one decoded instruction.
struct Inst {
  // Provided rather than defaulted: value-initializing a record with a
  // defaulted constructor first clears all of it, the operands' storage
  // included, which would cost every decode a large memset.
  Inst() {}  // NOLINT(modernize-use-equals-default)

  Prefixes Prefix{};  // prefixes in the order they stand; the REX byte follows the legacy ones
  x86asm::Op Op{};    // 0 when nothing was recognised
  uint32_t Opcode = 0;  // opcode bytes as read, first in bits 31-24 (at most four)
  x86asm::Args Args;    // destination first; each slot starts empty
  int Mode = 0;         // processor mode: 16, 32 or 64
  int AddrSize = 0;     // address size in effect
  int DataSize = 0;     // operand size in effect
  int MemBytes = 0;     // size of the memory operand where the operand kind tells it
  int Len = 0;          // length in bytes
  int PCRel = 0;        // width of a field relative to the program counter, 0 if none
  int PCRelOff = 0;     // offset of that field from the start of the instruction

  // The plain text form.
  std::string String() const;

  friend bool operator==(const Inst&, const Inst&) = default;
};

// Plain text forms.
std::string String(Prefix p);
std::string String(Op op);
std::string String(Reg r);
std::string String(const Mem& m);
std::string String(Rel r);
std::string String(Imm i);
std::string String(const Arg& a);
std::string String(const Inst& inst);

// Errors of Decode.
extern const errors::Error ErrInvalidMode;
extern const errors::Error ErrTruncated;  // the decoders' shared "truncated instruction"
extern const errors::Error ErrUnrecognized;
extern const errors::Error errInternal;

// Decode reads one instruction from the front of src in the processor mode
// (16, 32 or 64). An instruction that needs more bytes than src holds, or
// an unrecognised one after prefixes, comes back as the first byte alone:
// Len 1, Op 0 and no error.
errors::Result<Inst> Decode(std::span<const uint8_t> src, int mode);

// DecodeRun decodes the instructions at the front of src one after another
// into out, as many as fit, and returns how many records it filled. Each
// record is what Decode returns for the bytes at its place, an error
// showing as Op 0; the next record starts Len bytes further, or one byte
// further after a record with Op 0, as a listing goes on past a byte it
// cannot decode. An invalid mode fills none.
size_t DecodeRun(std::span<const uint8_t> src, int mode, std::span<Inst> out);

// SymLookup maps an address to the name and start address of the symbol
// holding it; an empty name means no symbol holds the address.
using SymLookup = asmcommon::SymLookup;

// KaSyntax renders inst in the toolchain's assembler syntax: sources first,
// destination last, addresses by symbol name where symname knows them. pc
// is the instruction's address, or 0 when unknown; symname may be empty.
std::string KaSyntax(const Inst& inst, uint64_t pc, const SymLookup& symname);

// AppendKaSyntax appends the same text to s, so that a listing can gather
// its lines in one buffer instead of making a string per instruction.
void AppendKaSyntax(std::string& s, const Inst& inst, uint64_t pc, const SymLookup& symname);

// The text of one operand of inst in that syntax.
std::string plan9Arg(const Inst& inst, uint64_t pc, const SymLookup& symname, const Arg& arg);

}  // namespace x86asm

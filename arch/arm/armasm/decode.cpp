// Decoding: the word is matched against every encoding format; among the
// formats that match and whose operands all decode, the highest priority
// wins, and among equal priorities the earliest.
#include <cstdlib>
#include <cstdio>

#include "arch/arm/armasm/inst.h"
#include "arch/arm/armasm/tables.h"

// Copying a small operand out of the variant reads the whole storage; GCC
// warns about the unused tail.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

namespace armasm {

const errors::Error ErrMode = errors::New("unsupported execution mode");
const errors::Error ErrTruncated = asmcommon::ErrTruncated();
const errors::Error ErrUnknown = errors::New("unknown instruction");

namespace {

// Standard register fields.
Reg rn(uint32_t x) { return Reg((x >> 16) & 15); }
Reg rd(uint32_t x) { return Reg((x >> 12) & 15); }
Reg rs(uint32_t x) { return Reg((x >> 8) & 15); }
Reg rm(uint32_t x) { return Reg(x & 15); }
uint32_t bit(uint32_t x, int i) { return (x >> i) & 1; }
uint32_t imm5(uint32_t x) { return (x >> 7) & 31; }

// decodeShift reads the constant shift of bits 5-11.
void decodeShift(uint32_t x, Shift* typ, uint8_t* count) {
  *typ = Shift((x >> 5) & 3);
  *count = uint8_t(imm5(x));
  if ((*typ == ShiftRight || *typ == ShiftRightSigned) && *count == 0) *count = 32;
  if (*typ == RotateRight && *count == 0) {
    *typ = RotateRightExt;
    *count = 1;
  }
}

uint32_t rotr(uint32_t v, unsigned n) {
  n &= 31;
  return n == 0 ? v : (v >> n | v << (32 - n));
}

Arg modifiedImm(uint32_t x) {
  uint32_t v = x & 0xFF;
  uint32_t rot = 2 * ((x >> 8) & 15);
  if (rot > 0 && (v & 3) == 0) return ImmAlt{uint8_t(v), uint8_t(rot)};
  if (rot >= 24 && ((v << (32 - rot)) & 0xFF) >> (32 - rot) == v)
    return ImmAlt{uint8_t(v), uint8_t(rot)};
  return Imm{rotr(v, rot)};
}

// addrMode is 2*P + (1-W); P=0 with W=1 is not a memory mode (the
// unprivileged forms have their own formats).
bool addrMode(uint32_t x, AddrMode* mode) {
  uint32_t p = bit(x, 24), w = bit(x, 21);
  if (p == 0 && w == 1) return false;
  *mode = AddrMode(2 * p + (1 - w));
  return true;
}

int8_t signU(uint32_t x) { return bit(x, 23) ? 1 : -1; }

Arg memRegIndex(uint32_t x) {
  Mem m;
  if (!addrMode(x, &m.Mode)) return Arg();
  m.Base = rn(x);
  m.Sign = signU(x);
  m.Index = rm(x);
  decodeShift(x, &m.Shift, &m.Count);
  return m;
}

Arg memImm(uint32_t x, int32_t off) {
  Mem m;
  if (!addrMode(x, &m.Mode)) return Arg();
  m.Base = rn(x);
  m.Offset = int16_t(bit(x, 23) ? off : -off);
  return m;
}

uint32_t imm8Split(uint32_t x) { return (x >> 4 & 0xF0) | (x & 0xF); }

Reg sreg(uint32_t n) { return Reg(S0 + n); }
Reg dreg(uint32_t n) { return Reg(D0 + n); }

// decodeArg decodes one operand kind; an empty Arg rejects the format.
Arg decodeArg(uint8_t kind, uint32_t x) {
  switch (kind) {
    case arg_apsr: return APSR;
    case arg_fpscr: return FPSCR;
    case arg_dlane: return RegX{dreg(bit(x, 7) << 4 | ((x >> 16) & 15)), int(bit(x, 21))};
    case arg_rm:
    case arg_rm_alt: return rm(x);
    case arg_rd:
    case arg_rd_alt: return rd(x);
    case arg_rm_pair: return Reg(rm(x) | 1);
    case arg_rd_pair: return Reg(rd(x) | 1);
    case arg_rd_nzcv: return rd(x) == R15 ? APSR_nzcv : rd(x);
    case arg_rn: return rn(x);
    case arg_mem_multi: {
      Mem m;
      m.Base = rn(x);
      m.Mode = bit(x, 21) ? AddrLDM_WB : AddrLDM;
      return m;
    }
    case arg_rs: return rs(x);
    case arg_rm_rot: {
      Shift t;
      uint8_t n;
      decodeShift(x, &t, &n);
      if (t == RotateRightExt) return rm(x);
      return RegShift{rm(x), t, n};
    }
    case arg_rm_regshift: return RegShiftReg{rm(x), Shift((x >> 5) & 3), rs(x)};
    case arg_rm_shift: {
      Shift t;
      uint8_t n;
      decodeShift(x, &t, &n);
      if (t == ShiftLeft && n == 0) return rm(x);
      return RegShift{rm(x), t, n};
    }
    case arg_sp: return SP;
    case arg_sd: return sreg(2 * rd(x) + bit(x, 22));
    case arg_vd:
      return bit(x, 8) ? dreg(bit(x, 22) << 4 | rd(x)) : sreg(2 * rd(x) + bit(x, 22));
    case arg_vd_other:
      return bit(x, 8) ? sreg(2 * rd(x) + bit(x, 22)) : dreg(bit(x, 22) << 4 | rd(x));
    case arg_sm: return sreg(2 * rm(x) + bit(x, 5));
    case arg_vm: return bit(x, 8) ? dreg(bit(x, 5) << 4 | rm(x)) : sreg(2 * rm(x) + bit(x, 5));
    case arg_sn: return sreg(2 * rn(x) + bit(x, 7));
    case arg_vn: return bit(x, 8) ? dreg(bit(x, 7) << 4 | rn(x)) : sreg(2 * rn(x) + bit(x, 7));
    case arg_const: return modifiedImm(x);
    case arg_endian: return Endian(bit(x, 9));
    case arg_fbits: return Imm{(bit(x, 7) ? 32u : 16u) - (2 * rm(x) + bit(x, 5))};
    case arg_zero: return Imm{0};
    case arg_imm24: return Imm{x & 0xFFFFFF};
    case arg_lsb: return Imm{imm5(x)};
    case arg_imm5_32: return Imm{imm5(x) == 0 ? 32 : imm5(x)};
    case arg_imm5_nz:
      if (imm5(x) == 0) return Arg();
      return Imm{imm5(x)};
    case arg_imm_bkpt: return Imm{((x >> 8) & 0xFFF) << 4 | (x & 15)};
    case arg_imm16: return Imm{uint32_t(rn(x)) << 12 | (x & 0xFFF)};
    case arg_vfp_imm: return Imm{uint32_t(rn(x)) << 4 | rm(x)};
    case arg_label24: {
      int32_t off = int32_t(x << 8) >> 6;  // sign-extend 24 bits, times 4
      return PCRel{off};
    }
    case arg_label_blx: {
      uint32_t v = (x & 0xFFFFFF) << 2 | bit(x, 24) << 1;
      return PCRel{int32_t(v << 6) >> 6};
    }
    case arg_mem_lit: {
      Mem m;
      m.Base = PC;
      m.Mode = AddrOffset;
      int32_t off = int32_t(x & 0xFFF);
      m.Offset = int16_t(bit(x, 23) ? off : -off);
      return m;
    }
    case arg_width: {
      uint32_t lsb = imm5(x), msb = (x >> 16) & 31;
      if (msb < lsb) return Arg();
      return Imm{msb - lsb + 1};
    }
    case arg_mem_rn: {
      Mem m;
      m.Base = rn(x);
      m.Mode = AddrOffset;
      return m;
    }
    case arg_mem_rm_noshift: return memRegIndex(x & ~0xFE0u);
    case arg_mem_rm_post_noshift: return memRegIndex(x & ~(0xFE0u | 1u << 24 | 1u << 21));
    case arg_mem_rm: return memRegIndex(x);
    case arg_mem_rm_offset: return memRegIndex((x | 1u << 24) & ~(1u << 21));
    case arg_mem_rm_post: return memRegIndex(x & ~(1u << 24 | 1u << 21));
    case arg_mem_imm12: return memImm(x, int32_t(x & 0xFFF));
    case arg_mem_imm12_offset: return memImm((x | 1u << 24) & ~(1u << 21), int32_t(x & 0xFFF));
    case arg_mem_imm12_post: return memImm(x & ~(1u << 24 | 1u << 21), int32_t(x & 0xFFF));
    case arg_mem_imm8: return memImm(x, int32_t(imm8Split(x)));
    case arg_mem_imm8_post: return memImm(x & ~(1u << 24 | 1u << 21), int32_t(imm8Split(x)));
    case arg_mem_vfp: {
      Mem m;
      m.Base = rn(x);
      m.Mode = AddrOffset;
      int32_t off = int32_t(4 * (x & 0xFF));
      m.Offset = int16_t(bit(x, 23) ? off : -off);
      return m;
    }
    case arg_option: return Imm{x & 15};
    case arg_reglist: return RegList{uint16_t(x)};
    case arg_reglist_rd: return RegList{uint16_t(1u << rd(x))};
    case arg_reglist2: {
      uint16_t bits = uint16_t(x);
      if ((bits & (bits - 1)) == 0) return Arg();  // fewer than two registers
      return RegList{bits};
    }
    case arg_imm4_16: return Imm{(x >> 16) & 15};
    case arg_imm5_16: return Imm{(x >> 16) & 31};
    case arg_sat4: return Imm{((x >> 16) & 15) + 1};
    case arg_sat5: return Imm{((x >> 16) & 31) + 1};
    case arg_widthm1: return Imm{((x >> 16) & 31) + 1};
  }
  std::fprintf(stderr, "armasm: format table has unknown operand kind %d\n", kind);
  std::abort();
}

}  // namespace

errors::Result<Inst> Decode(std::span<const uint8_t> src, Mode mode) {
  if (mode != Mode::ARM) return ErrMode;
  if (src.size() < 4) return ErrTruncated;
  uint32_t x = uint32_t(src[0]) | uint32_t(src[1]) << 8 | uint32_t(src[2]) << 16 |
               uint32_t(src[3]) << 24;
  uint32_t xc = (x >> 28) == 15 ? x : x & 0x0FFFFFFF;

  Inst best;
  int8_t bestPriority = 0;
  // Only the formats of the word's bucket can match; they come in table
  // order, so this finds what a scan of the whole table would.
  for (const uint16_t* i = formatLists + formatBuckets[bucketOf(x)]; *i != listEnd; i++) {
    const instFormat& f = instFormats[*i];
    if ((xc & (f.mask | 0xF0000000)) != f.value || f.priority <= bestPriority) continue;
    uint32_t op = f.op;
    unsigned shift = 0;
    for (uint64_t bits = f.opBits; bits != 0; bits >>= 16) {
      unsigned n = bits & 0xFF, p = (bits >> 8) & 0xFF;
      op += ((x >> p) & ((1u << n) - 1)) << shift;
      shift += n;
    }
    if (op >= BKPT_EQ && op < BKPT_EQ + 16 && op != BKPT_EQ + 14) continue;
    Args args;
    bool ok = true;
    for (int i = 0; i < 4 && f.args[i] != 0; i++) {
      args[i] = decodeArg(f.args[i], x);
      if (args[i].empty()) {
        ok = false;
        break;
      }
    }
    if (!ok) continue;
    best.Op = Op(op);
    best.Enc = x;
    best.Len = 4;
    best.Args = args;
    bestPriority = f.priority;
  }
  if (best.Op == 0) return ErrUnknown;
  return best;
}

}  // namespace armasm

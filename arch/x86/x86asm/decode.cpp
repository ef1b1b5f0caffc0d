// The decoding engine: scans the prefixes, walks the decoder program, reads
// ModR/M, SIB, displacements and immediates when the program asks for them,
// builds the operands, and after a match applies the rules the program does
// not express (implicit operands, prefix meanings and validity).
#include <array>
#include <cstdio>
#include <initializer_list>
#include <vector>

#include "arch/x86/x86asm/inst.h"
#include "arch/x86/x86asm/tables.h"

namespace x86asm {

const errors::Error ErrInvalidMode = errors::New("invalid x86 mode in Decode");
const errors::Error ErrTruncated = errors::New("truncated instruction");
const errors::Error ErrUnrecognized = errors::New("unrecognized instruction");
const errors::Error errInternal = errors::New("internal error");

namespace {

constexpr int maxInstLen = 15;
constexpr int maxPrefixes = 14;

// For the dtIfByte nodes with many values, the target of every byte, so the
// walk does not scan long lists. Built once from the program; 0xFFFF marks
// a byte without an entry.
struct byteIndex {
  std::array<int16_t, decoderLen> slot{};  // index into tables, or -1
  std::array<std::array<uint16_t, 256>, 32> tables{};
};

byteIndex buildByteIndex() {
  byteIndex ix;
  ix.slot.fill(-1);
  int used = 0;
  // Walk the program from the root, finding every reachable dtIfByte. Runs
  // once at start-up, so it may allocate.
  std::vector<bool> seen(decoderLen);
  std::vector<int> stack;
  auto visit = [&](int target) {
    if (target > 0 && target < decoderLen && !seen[target]) {
      seen[target] = true;
      stack.push_back(target);
    }
  };
  visit(1);
  while (!stack.empty()) {
    int pc = stack.back();
    stack.pop_back();
    switch (decoder[pc]) {
      case dtIfByte: {
        int n = decoder[pc + 1];
        for (int i = 0; i < n; i++) visit(decoder[pc + 2 + 2 * i + 1]);
        if (n >= 8 && used < static_cast<int>(ix.tables.size())) {
          auto& t = ix.tables[used];
          t.fill(0xFFFF);
          for (int i = n - 1; i >= 0; i--) {
            t[decoder[pc + 2 + 2 * i] & 0xFF] = decoder[pc + 2 + 2 * i + 1];
          }
          ix.slot[pc] = static_cast<int16_t>(used++);
        }
        visit(pc + 2 + 2 * n);  // the no-match node
        break;
      }
      case dtJump:
        visit(decoder[pc + 1]);
        break;
      case dtIfRegField:
        for (int i = 1; i <= 8; i++) visit(decoder[pc + i]);
        break;
      case dtIfPrefix: {
        int n = decoder[pc + 1];
        for (int i = 0; i < n; i++) visit(decoder[pc + 2 + 2 * i + 1]);
        break;
      }
      case dtIfMode64:
      case dtIfMem:
        visit(decoder[pc + 1]);
        visit(decoder[pc + 2]);
        break;
      case dtIfDataSize:
      case dtIfAddrSize:
        for (int i = 1; i <= 3; i++) visit(decoder[pc + i]);
        break;
      default:
        break;  // chains hold no dtIfByte
    }
  }
  return ix;
}

const byteIndex& index() {
  static const byteIndex ix = buildByteIndex();
  return ix;
}

// Touch the index during start-up, so the first Decode does not pay for it.
const byteIndex& indexAtStartup = index();

Reg segmentReg(uint16_t prefix) {
  switch (prefix & 0xFF) {
    case 0x26: return ES;
    case 0x2E: return CS;
    case 0x36: return SS;
    case 0x3E: return DS;
    case 0x64: return FS;
    case 0x65: return GS;
  }
  return Reg{};
}

// What the rules after a match need to know about an operation.
enum : uint8_t {
  opString = 1,     // string instruction with implicit operands
  opXlat = 2,       // XLATB
  opHint = 4,       // takes branch hints
  opBound = 8,      // takes the bounds prefix
  opLockable = 16,  // LOCK is valid with memory first
};

constexpr std::array<uint8_t, numOps> makeOpClasses() {
  std::array<uint8_t, numOps> t{};
  for (Op op : {CMPSB, CMPSW, CMPSD, CMPSQ, INSB, INSW, INSD, LODSB, LODSW, LODSD, LODSQ,
                MOVSB, MOVSW, MOVSD, MOVSQ, OUTSB, OUTSW, OUTSD, SCASB, SCASW, SCASD, SCASQ,
                STOSB, STOSW, STOSD, STOSQ}) {
    t[op] |= opString;
  }
  t[XLATB] |= opXlat;
  for (Op op : {JCXZ, JECXZ, JRCXZ, CALL, JMP, RET}) t[op] |= op == CALL || op == JMP || op == RET ? opBound : opHint;
  for (Op op : {ADC, ADD, AND, BTC, BTR, BTS, CMPXCHG, CMPXCHG16B, CMPXCHG8B, DEC, INC, NEG, NOT,
                OR, SBB, SUB, XADD, XCHG, XOR}) {
    t[op] |= opLockable;
  }
  return t;
}

const std::array<uint8_t, numOps> opClassesStatic = makeOpClasses();

// Conditional and loop jumps come from the shared tables, so their classes
// are added once at start-up.
std::array<uint8_t, numOps> makeJumpClasses() {
  std::array<uint8_t, numOps> t = opClassesStatic;
  for (int op = 0; op < numOps; op++) {
    if (isCondJmp[op]) t[op] |= opHint | opBound;
    if (isLoop[op]) t[op] |= opHint;
  }
  return t;
}

const std::array<uint8_t, numOps>& opClasses() {
  static const std::array<uint8_t, numOps> t = makeJumpClasses();
  return t;
}

// The accumulator named by the last letter of a string operation's name.
Reg accumulator(Op op) {
  const char* name = opNames[op];
  size_t n = 0;
  while (name[n] != '\0') n++;
  switch (name[n - 1]) {
    case 'B': return AL;
    case 'W': return AX;
    case 'D': return EAX;
    default: return RAX;
  }
}

// The result for an instruction that cannot be decoded beyond its first
// byte: that byte alone, as a prefix.
void instPrefix(errors::Result<Inst>& r, uint8_t b, int mode) {
  uint16_t p = b;
  if (b == 0x66) p = mode == 16 ? PrefixData32 : PrefixData16;
  if (b == 0x67) p = mode == 32 ? PrefixAddr16 : PrefixAddr32;
  r.value = Inst{};
  r.value.Prefix[0] = static_cast<Prefix>(p);
  r.value.Len = 1;
}

void failed(errors::Result<Inst>& r, const errors::Error& err, int len) {
  r.value = Inst{};
  r.value.Len = len;
  r.err = err;
}

inline bool isMem(const Arg& a) { return a.isMem(); }

// One decoding; everything lives in the object, which lives on the stack.
class decoding {
 public:
  decoding(const uint8_t* src, int n, int mode, Inst& inst)
      : src_(src), n_(n), mode_(mode), inst_(inst) {}

  // Decodes into r, whose value is the inst given at construction.
  void run(errors::Result<Inst>& r);

 private:
  enum class stop { match, fail, truncated, internal };

  bool readModRM();
  bool readUint(int bytes, uint64_t* v);
  stop pushArg(uint16_t kind);
  bool push(const Arg& a);
  void addOpcode(uint8_t b) {
    if (opshift_ >= 0) {
      inst_.Opcode |= static_cast<uint32_t>(b) << opshift_;
      opshift_ -= 8;
      lastOpcode_ = b;
    }
  }
  Reg reg8(int n) {
    if (rexIndex_ >= 0 && n >= 4) {
      rexUsed_ |= PrefixREX;
      return static_cast<Reg>(SPB + (n - 4));
    }
    return static_cast<Reg>(AL + n);
  }
  Reg family(Reg base, int n) {
    if (base == AL) return reg8(n);
    return static_cast<Reg>(base + n);
  }
  stop walk();
  void fixups();

  const uint8_t* src_;
  int n_;
  int mode_;
  Inst& inst_;
  uint16_t pfx_[maxPrefixes] = {};
  int pos_ = 0;
  int addrMode_ = 0;
  int dataMode_ = 0;
  int segIndex_ = -1, lockIndex_ = -1, repIndex_ = -1, dataSizeIndex_ = -1, addrSizeIndex_ = -1;
  int nprefix_ = 0;
  uint8_t rex_ = 0;
  int rexIndex_ = -1;
  uint16_t rexUsed_ = 0;
  int opshift_ = 24;
  uint8_t lastOpcode_ = 0;
  bool haveModrm_ = false, haveMem_ = false;
  uint8_t modrm_ = 0;
  int regop_ = 0, rm_ = 0;
  Mem mem_{};
  int dispoff_ = 0, displen_ = 0;
  uint8_t imm8_ = 0;
  uint64_t imm_ = 0;
  uint64_t immc_ = 0;
  int immcpos_ = 0;
  int narg_ = 0;
};

inline bool decoding::readUint(int bytes, uint64_t* v) {
  if (n_ - pos_ < bytes) return false;
  uint64_t x = 0;
  for (int i = 0; i < bytes; i++) x |= static_cast<uint64_t>(src_[pos_ + i]) << (8 * i);
  pos_ += bytes;
  *v = x;
  return true;
}

// Reads the ModR/M byte and what follows it for a memory operand (SIB byte,
// displacement); false when the input ends first.
bool decoding::readModRM() {
  if (pos_ >= n_) return false;
  modrm_ = src_[pos_++];
  addOpcode(modrm_);
  haveModrm_ = true;
  int mod = modrm_ >> 6;
  regop_ = (modrm_ >> 3) & 7;
  rm_ = modrm_ & 7;
  if (rex_ & PrefixREXR) {
    regop_ += 8;
    rexUsed_ |= PrefixREXR;
  }
  uint64_t disp = 0;
  if (addrMode_ == 16) {
    if (mod != 3) {
      haveMem_ = true;
      const addr16Entry& e = addr16[rm_];
      mem_.Base = e.base;
      mem_.Index = e.index;
      mem_.Scale = e.scale;
      if (mod == 0 && rm_ == 6) mem_.Base = Reg{};
      if ((mod == 0 && rm_ == 6) || mod == 2) {
        if (!readUint(2, &disp)) return false;
        mem_.Disp = static_cast<int64_t>(disp);  // unsigned: addresses wrap at 16 bits
      } else if (mod == 1) {
        if (!readUint(1, &disp)) return false;
        mem_.Disp = static_cast<int8_t>(disp);
      }
    }
  } else {
    Reg base = addrMode_ == 32 ? EAX : RAX;
    if (mod != 3) haveMem_ = true;
    if (rex_ & PrefixREXB) rexUsed_ |= PrefixREXB;
    bool disp32 = false;
    if (mod != 3 && rm_ == 4) {
      if (pos_ >= n_) return false;
      uint8_t sib = src_[pos_++];
      addOpcode(sib);
      mem_.Scale = static_cast<uint8_t>(1 << (sib >> 6));
      int index = (sib >> 3) & 7;
      if (rex_ & PrefixREXX) {
        index += 8;
        rexUsed_ |= PrefixREXX;
      }
      int sbase = sib & 7;
      if (rex_ & PrefixREXB) sbase += 8;
      if (index != 4) mem_.Index = static_cast<Reg>(base + index);
      if ((sbase & 7) != 5 || mod != 0) {
        mem_.Base = static_cast<Reg>(base + sbase);
      } else {
        disp32 = true;
      }
    } else {
      if (rex_ & PrefixREXB) rm_ += 8;
      if (mod == 0 && (rm_ & 7) == 5) {
        disp32 = true;
        if (mode_ == 64) mem_.Base = addrMode_ == 32 ? EIP : RIP;
      } else if (mod != 3) {
        mem_.Base = static_cast<Reg>(base + rm_);
      }
    }
    if (mod == 2) disp32 = true;
    if (disp32) {
      dispoff_ = pos_;
      displen_ = 4;
      if (!readUint(4, &disp)) return false;
      // Addresses of 32-bit addressing wrap at 32 bits, so the displacement
      // stays unsigned there; 64-bit addressing sign-extends it.
      if (addrMode_ == 64) {
        mem_.Disp = static_cast<int32_t>(static_cast<uint32_t>(disp));
      } else {
        mem_.Disp = static_cast<int64_t>(disp);
      }
    } else if (mod == 1) {
      dispoff_ = pos_;
      displen_ = 1;
      if (!readUint(1, &disp)) return false;
      mem_.Disp = static_cast<int8_t>(disp);
    }
  }
  if (haveMem_ && segIndex_ >= 0) mem_.Segment = segmentReg(pfx_[segIndex_]);
  return true;
}

bool decoding::push(const Arg& a) {
  if (narg_ >= 4) return false;
  inst_.Args[narg_++] = a;
  return true;
}

decoding::stop decoding::pushArg(uint16_t kind) {
  const argInfo& info = argInfos[kind];
  switch (info.group) {
    case groupFixed:
      if (info.fixedImm >= 0) return push(Imm{info.fixedImm}) ? stop::match : stop::internal;
      return push(info.baseReg) ? stop::match : stop::internal;
    case groupImm: {
      int64_t v = 0;
      switch (kind) {
        case argImm16: v = static_cast<int16_t>(imm_); break;
        case argImm32: v = static_cast<int32_t>(imm_); break;
        case argImm64: v = static_cast<int64_t>(imm_); break;
        case argImm8: v = static_cast<int8_t>(imm8_); break;
        case argImm8u: v = imm8_; break;
        default: v = static_cast<uint16_t>(imm_); break;
      }
      return push(Imm{v}) ? stop::match : stop::internal;
    }
    case groupRegField:
      return push(family(info.baseReg, regop_)) ? stop::match : stop::internal;
    case groupRegField3:
      return push(static_cast<Reg>(info.baseReg + (regop_ & 7))) ? stop::match : stop::internal;
    case groupCR: {
      int n = regop_;
      if (lockIndex_ >= 0) {
        pfx_[lockIndex_] |= PrefixImplicit;
        n += 8;
      }
      if (n > 15) return stop::fail;
      return push(static_cast<Reg>(CR0 + n)) ? stop::match : stop::internal;
    }
    case groupSreg: {
      int n = regop_ & 7;
      if (n >= 6) return stop::fail;
      return push(static_cast<Reg>(ES + n)) ? stop::match : stop::internal;
    }
    case groupRegRM:
      if (haveMem_) return stop::fail;
      if (info.baseReg == M0) return push(static_cast<Reg>(M0 + (rm_ & 7))) ? stop::match : stop::internal;
      return push(static_cast<Reg>(info.baseReg + rm_)) ? stop::match : stop::internal;
    case groupMemOnly:
    case groupRM:
      if (haveMem_) {
        inst_.MemBytes = info.memBytes;
        if (mem_.Base == RIP) {
          inst_.PCRel = displen_;
          inst_.PCRelOff = dispoff_;
        }
        return push(mem_) ? stop::match : stop::internal;
      }
      if (info.group == groupMemOnly) return stop::fail;
      if (info.baseReg == M0) return push(static_cast<Reg>(M0 + (rm_ & 7))) ? stop::match : stop::internal;
      return push(family(info.baseReg, rm_)) ? stop::match : stop::internal;
    case groupForced: {
      int n = modrm_ & 7;
      if (rex_ & PrefixREXB) {
        n += 8;
        rexUsed_ |= PrefixREXB;
      }
      return push(static_cast<Reg>(info.baseReg + n)) ? stop::match : stop::internal;
    }
    case groupOpcodeReg: {
      int n = lastOpcode_ & 7;
      if (kind == argSTi) return push(static_cast<Reg>(F0 + n)) ? stop::match : stop::internal;
      if (rex_ & PrefixREXB) {
        n += 8;
        rexUsed_ |= PrefixREXB;
      }
      return push(family(info.baseReg, n)) ? stop::match : stop::internal;
    }
    case groupMoffs: {
      Mem m;
      if (segIndex_ >= 0) {
        m.Segment = segmentReg(pfx_[segIndex_]);
        pfx_[segIndex_] |= PrefixImplicit;
      }
      m.Disp = static_cast<int64_t>(immc_);
      inst_.MemBytes = info.memBytes;
      return push(m) ? stop::match : stop::internal;
    }
    case groupFarPtr: {
      bool ok;
      if (kind == argPtr16colon16) {
        ok = push(Imm{static_cast<int64_t>(immc_ >> 16)}) &&
             push(Imm{static_cast<int64_t>(immc_ & 0xFFFF)});
      } else {
        ok = push(Imm{static_cast<int64_t>(immc_ >> 32)}) &&
             push(Imm{static_cast<int64_t>(immc_ & 0xFFFFFFFF)});
      }
      return ok ? stop::match : stop::internal;
    }
    case groupRel: {
      int32_t off;
      int width;
      switch (kind) {
        case argRel8: off = static_cast<int8_t>(immc_); width = 1; break;
        case argRel16: off = static_cast<int16_t>(immc_); width = 2; break;
        default: off = static_cast<int32_t>(static_cast<uint32_t>(immc_)); width = 4; break;
      }
      inst_.PCRel = width;
      inst_.PCRelOff = immcpos_;
      return push(Rel{off}) ? stop::match : stop::internal;
    }
    case groupNone:
      break;
  }
  return stop::internal;
}

decoding::stop decoding::walk() {
  const byteIndex& ix = index();
  int pc = 1, oldpc = 0;
  for (;;) {
    if (pc < 0 || pc >= decoderLen) return stop::internal;
    uint16_t x = decoder[pc];
    int next;
    switch (x) {
      case dtFail:
        inst_.Op = Op{};
        return stop::fail;
      case dtMatch:
        return stop::match;
      case dtJump:
        next = decoder[pc + 1];
        break;
      case dtIfByte: {
        if (pos_ >= n_) return stop::truncated;
        uint8_t b = src_[pos_];
        int n = decoder[pc + 1];
        int target = -1;
        int16_t slot = ix.slot[pc];
        if (slot >= 0) {
          uint16_t t = ix.tables[slot][b];
          if (t != 0xFFFF) target = t;
        } else {
          for (int i = 0; i < n; i++) {
            if ((decoder[pc + 2 + 2 * i] & 0xFF) == b) {
              target = decoder[pc + 2 + 2 * i + 1];
              break;
            }
          }
        }
        if (target >= 0) {
          pos_++;
          addOpcode(b);
          next = target;
        } else {
          next = pc + 2 + 2 * n;
          if (next < decoderLen && decoder[next] == dtJump) next = decoder[next + 1];
          if (next >= 0 && next < decoderLen && decoder[next] == dtFail) pos_++;
        }
        break;
      }
      case dtIfRegField:
        if (haveModrm_) return stop::internal;
        if (!readModRM()) return stop::truncated;
        next = decoder[pc + 1 + (regop_ & 7)];
        break;
      case dtIfPrefix: {
        int n = decoder[pc + 1];
        next = -1;
        for (int i = 0; i < n && next < 0; i++) {
          uint16_t v = decoder[pc + 2 + 2 * i];
          uint16_t t = decoder[pc + 2 + 2 * i + 1];
          if ((v & 0xF0) == 0x40 && v <= 0xFF) {
            rexUsed_ |= v & 0x0F;
            if (rexIndex_ >= 0 && (rex_ & v & 0x0F) == (v & 0x0F)) next = t;
            continue;
          }
          switch (v) {
            case 0:
              next = t;
              break;
            case 0xF0:
              if (lockIndex_ >= 0) {
                pfx_[lockIndex_] |= PrefixImplicit;
                next = t;
              }
              break;
            case 0xF2:
            case 0xF3:
              if (repIndex_ >= 0 && (pfx_[repIndex_] & 0xFF) == v) {
                pfx_[repIndex_] |= PrefixImplicit;
                next = t;
              }
              break;
            case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65:
              if (segIndex_ >= 0 && (pfx_[segIndex_] & 0xFF) == v) {
                pfx_[segIndex_] |= PrefixImplicit;
                next = t;
              }
              break;
            case 0x66:
              if (repIndex_ >= 0) {
                inst_.Op = Op{};
                return stop::fail;
              }
              if (dataSizeIndex_ >= 0) {
                pfx_[dataSizeIndex_] |= PrefixImplicit;
                next = t;
              }
              break;
            case 0x67:
              if (addrSizeIndex_ >= 0) {
                pfx_[addrSizeIndex_] |= PrefixImplicit;
                next = t;
              }
              break;
            default:
              break;
          }
        }
        if (next < 0) {
          inst_.Op = Op{};
          return stop::fail;
        }
        break;
      }
      case dtIfMode64:
        next = decoder[pc + (mode_ == 64 ? 2 : 1)];
        break;
      case dtIfDataSize:
        switch (dataMode_) {
          case 16:
            if (dataSizeIndex_ >= 0) pfx_[dataSizeIndex_] |= PrefixImplicit;
            next = decoder[pc + 1];
            break;
          case 32:
            if (dataSizeIndex_ >= 0) pfx_[dataSizeIndex_] |= PrefixImplicit;
            next = decoder[pc + 2];
            break;
          default:
            rexUsed_ |= PrefixREXW;
            next = decoder[pc + 3];
            break;
        }
        break;
      case dtIfAddrSize:
        switch (addrMode_) {
          case 16:
          case 32:
            if (addrSizeIndex_ >= 0) pfx_[addrSizeIndex_] |= PrefixImplicit;
            next = decoder[pc + (addrMode_ == 16 ? 1 : 2)];
            break;
          default:
            next = decoder[pc + 3];
            break;
        }
        break;
      case dtIfMem: {
        bool mem;
        if (haveModrm_) {
          mem = haveMem_;
        } else {
          if (pos_ >= n_) return stop::truncated;
          mem = (src_[pos_] >> 6) != 3;
        }
        next = decoder[pc + (mem ? 2 : 1)];
        break;
      }
      case dtSetOp:
        inst_.Op = static_cast<Op>(decoder[pc + 1]);
        next = pc + 2;
        break;
      case dtReadModRM:
        if (haveModrm_) return stop::internal;
        if (!readModRM()) return stop::truncated;
        next = pc + 1;
        break;
      case dtReadIb: {
        uint64_t v;
        if (!readUint(1, &v)) return stop::truncated;
        imm8_ = static_cast<uint8_t>(v);
        next = pc + 1;
        break;
      }
      case dtReadIw:
        if (!readUint(2, &imm_)) return stop::truncated;
        next = pc + 1;
        break;
      case dtReadId:
        if (!readUint(4, &imm_)) return stop::truncated;
        next = pc + 1;
        break;
      case dtReadIo:
        if (!readUint(8, &imm_)) return stop::truncated;
        next = pc + 1;
        break;
      case dtReadCb:
        immcpos_ = pos_;
        if (!readUint(1, &immc_)) return stop::truncated;
        next = pc + 1;
        break;
      case dtReadCw:
        immcpos_ = pos_;
        if (!readUint(2, &immc_)) return stop::truncated;
        next = pc + 1;
        break;
      case dtReadCd:
        immcpos_ = pos_;
        if (!readUint(4, &immc_)) return stop::truncated;
        next = pc + 1;
        break;
      case dtReadCm:
        immcpos_ = pos_;
        if (!readUint(addrMode_ / 8, &immc_)) return stop::truncated;
        next = pc + 1;
        break;
      case dtReadCp: {
        immcpos_ = pos_;
        uint64_t off, sel;
        if (!readUint(4, &off) || !readUint(2, &sel)) return stop::truncated;
        immc_ = off | sel << 32;
        next = pc + 1;
        break;
      }
      default: {
        if (x > argRmf64 || argInfos[x].group == groupNone) {
          std::fprintf(stderr, "bad op %d at %d from %d\n", x, pc, oldpc);
          return stop::internal;
        }
        stop s = pushArg(x);
        if (s != stop::match) {
          if (s == stop::fail) inst_.Op = Op{};
          return s;
        }
        next = pc + 1;
        break;
      }
    }
    oldpc = pc;
    pc = next;
  }
}

void decoding::fixups() {
  Op op = inst_.Op;
  const std::array<uint8_t, numOps>& classes = opClasses();
  // NOP and PAUSE are forms of XCHG with the accumulator.
  if (op == XCHG && inst_.Opcode >> 24 == 0x90) {
    const Arg& a0 = inst_.Args[0];
    if (a0 == Arg{RAX} || a0 == Arg{EAX} || a0 == Arg{AX}) {
      op = NOP;
      if (dataSizeIndex_ >= 0) pfx_[dataSizeIndex_] &= ~PrefixImplicit;
      inst_.Args[0] = Arg{};
      inst_.Args[1] = Arg{};
    }
    if (repIndex_ >= 0 && pfx_[repIndex_] == 0xF3) {
      pfx_[repIndex_] |= PrefixImplicit;
      op = PAUSE;
      inst_.Args[0] = Arg{};
      inst_.Args[1] = Arg{};
    }
  }

  // Implicit operands of the string instructions and XLATB.
  uint8_t cls = classes[op];
  bool stringOp = cls & opString;
  if (cls & (opString | opXlat)) {
    Reg si, di, bx;
    switch (addrMode_) {
      case 16: si = SI; di = DI; bx = BX; break;
      case 32: si = ESI; di = EDI; bx = EBX; break;
      default: si = RSI; di = RDI; bx = RBX; break;
    }
    auto source = [&](Reg base) {
      Mem m;
      m.Segment = DS;
      if (segIndex_ >= 0) {
        m.Segment = segmentReg(pfx_[segIndex_]);
        pfx_[segIndex_] |= PrefixImplicit;
      }
      m.Base = base;
      return Arg{m};
    };
    Mem dest;
    dest.Segment = ES;
    dest.Base = di;
    Arg a0, a1;
    switch (op) {
      case CMPSB: case CMPSW: case CMPSD: case CMPSQ:
        a0 = source(si);
        a1 = dest;
        break;
      case INSB: case INSW: case INSD:
        a0 = dest;
        a1 = DX;
        break;
      case LODSB: case LODSW: case LODSD: case LODSQ:
        a0 = accumulator(op);
        a1 = source(si);
        break;
      case MOVSB: case MOVSW: case MOVSD: case MOVSQ:
        a0 = dest;
        a1 = source(si);
        break;
      case OUTSB: case OUTSW: case OUTSD:
        a0 = DX;
        a1 = source(si);
        break;
      case SCASB: case SCASW: case SCASD: case SCASQ:
        a0 = accumulator(op);
        a1 = dest;
        break;
      case STOSB: case STOSW: case STOSD: case STOSQ:
        a0 = dest;
        a1 = accumulator(op);
        break;
      default:  // XLATB
        a0 = source(bx);
        break;
    }
    inst_.Args[0] = a0;
    inst_.Args[1] = a1;
  }

  // Address-size and segment prefixes shown by the operands.
  if (addrSizeIndex_ >= 0 && (haveMem_ || stringOp || op == XLATB)) {
    pfx_[addrSizeIndex_] |= PrefixImplicit;
  }
  if (segIndex_ >= 0 && haveMem_) pfx_[segIndex_] |= PrefixImplicit;

  // Branch hints.
  if (cls & opHint) {
    for (int i = nprefix_ - 1; i >= 0; i--) {
      uint8_t b = pfx_[i] & 0xFF;
      if (b == 0x2E) {
        pfx_[i] = PrefixPN;
        break;
      }
      if (b == 0x3E) {
        pfx_[i] = PrefixPT;
        break;
      }
    }
  }

  // Bounds prefix.
  if (cls & opBound) {
    for (int i = nprefix_ - 1; i >= 0; i--) {
      if ((pfx_[i] & ~PrefixIgnored) == 0xF2) {
        pfx_[i] = PrefixBND;
        break;
      }
    }
  }

  // LOCK is valid only on read-modify-write instructions with memory first.
  bool lockValid = false;
  if (lockIndex_ >= 0 && !(pfx_[lockIndex_] & PrefixImplicit)) {
    if ((cls & opLockable) && isMem(inst_.Args[0])) {
      lockValid = true;
    } else {
      pfx_[lockIndex_] |= PrefixInvalid;
    }
  }

  // Transactional-memory hints; without an F2 or F3 byte there is nothing to do.
  if (repIndex_ >= 0 && isMem(inst_.Args[0])) {
    bool hle = lockValid || op == XCHG;
    bool movStore = op == MOV && ((inst_.Opcode >> 24) & 0xFE) == 0x88;
    bool movImm = op == MOV && ((inst_.Opcode >> 24) & 0xFE) == 0xC6;
    for (int i = maxPrefixes - 1; i >= 0; i--) {
      uint16_t p = pfx_[i] & ~PrefixIgnored;
      uint16_t keep = pfx_[i] & PrefixIgnored;
      if (p == 0xF2 && hle) pfx_[i] = PrefixXACQUIRE | keep;
      if (p == 0xF3 && (hle || movStore || movImm)) pfx_[i] = PrefixXRELEASE | keep;
    }
  }

  // A repeat prefix on anything but a string instruction does nothing.
  if (repIndex_ >= 0 && (pfx_[repIndex_] == 0xF2 || pfx_[repIndex_] == 0xF3) && !stringOp) {
    pfx_[repIndex_] |= PrefixIgnored;
  }

  if (rexIndex_ >= 0) {
    if (rexUsed_ != 0) rexUsed_ |= PrefixREX;
    if ((rex_ & ~rexUsed_) == 0) pfx_[rexIndex_] |= PrefixImplicit;
  }
  inst_.Op = op;
}

void decoding::run(errors::Result<Inst>& r) {
  addrMode_ = mode_;
  dataMode_ = mode_ == 64 ? 32 : mode_;

  // Legacy prefixes.
  for (; pos_ < n_; pos_++) {
    uint8_t b = src_[pos_];
    uint16_t p = b;
    switch (b) {
      case 0x26: case 0x2E: case 0x36: case 0x3E:
        if (mode_ == 64) {
          p |= PrefixIgnored;
          break;
        }
        [[fallthrough]];
      case 0x64: case 0x65:
        if (segIndex_ >= 0) pfx_[segIndex_] |= PrefixIgnored;
        segIndex_ = pos_;
        break;
      case 0x66:
        if (dataSizeIndex_ >= 0) pfx_[dataSizeIndex_] |= PrefixIgnored;
        if (mode_ == 16) {
          p = PrefixData32;
          dataMode_ = 32;
        } else {
          p = PrefixData16;
          dataMode_ = 16;
        }
        dataSizeIndex_ = pos_;
        break;
      case 0x67:
        if (addrSizeIndex_ >= 0) pfx_[addrSizeIndex_] |= PrefixIgnored;
        if (mode_ == 32) {
          p = PrefixAddr16;
          addrMode_ = 16;
        } else {
          p = PrefixAddr32;
          addrMode_ = 32;
        }
        addrSizeIndex_ = pos_;
        break;
      case 0xF0:
        if (lockIndex_ >= 0) pfx_[lockIndex_] |= PrefixIgnored;
        lockIndex_ = pos_;
        break;
      case 0xF2:
      case 0xF3:
        if (repIndex_ >= 0) pfx_[repIndex_] |= PrefixIgnored;
        repIndex_ = pos_;
        break;
      default:
        goto prefixesDone;
    }
    if (pos_ >= maxPrefixes) return instPrefix(r, src_[0], mode_);
    pfx_[pos_] = p;
  }
prefixesDone:
  if (pos_ < n_) nprefix_ = pos_;

  // REX, right after the legacy prefixes.
  if (mode_ == 64 && pos_ < n_ && (src_[pos_] & 0xF0) == 0x40) {
    if (pos_ >= maxPrefixes) return instPrefix(r, src_[0], mode_);
    rex_ = src_[pos_];
    rexIndex_ = pos_;
    pfx_[pos_] = rex_;
    pos_++;
    if (rex_ & PrefixREXW) {
      dataMode_ = 64;
      if (dataSizeIndex_ >= 0) pfx_[dataSizeIndex_] |= PrefixIgnored;
    }
  }

  switch (walk()) {
    case stop::match:
      break;
    case stop::truncated:
      return instPrefix(r, src_[0], mode_);
    case stop::internal:
      return failed(r, errInternal, pos_);
    case stop::fail:
      inst_.Op = Op{};
      break;
  }
  if (inst_.Op == 0) {
    if (nprefix_ > 0) return instPrefix(r, src_[0], mode_);
    return failed(r, ErrUnrecognized, pos_);
  }

  fixups();
  for (int i = 0; i < maxPrefixes; i++) inst_.Prefix[i] = static_cast<Prefix>(pfx_[i]);
  inst_.DataSize = dataMode_;
  inst_.AddrSize = addrMode_;
  inst_.Mode = mode_;
  inst_.Len = pos_;
}

}  // namespace

errors::Result<Inst> Decode(std::span<const uint8_t> src, int mode) {
  // One result object on every path, so it is built in the caller's place.
  errors::Result<Inst> r;
  if (mode != 16 && mode != 32 && mode != 64) {
    r.err = ErrInvalidMode;
  } else if (src.empty()) {
    r.err = ErrTruncated;
  } else {
    int n = src.size() > maxInstLen ? maxInstLen : static_cast<int>(src.size());
    decoding(src.data(), n, mode, r.value).run(r);
  }
  return r;
}

}  // namespace x86asm

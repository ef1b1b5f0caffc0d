// The decoding engine: scans the prefixes, walks the decoder program, reads
// ModR/M, SIB, displacements and immediates when the program asks for them,
// builds the operands, and after a match applies the rules the program does
// not express (implicit operands, prefix meanings and validity).
#include <array>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include "arch/asmcommon/asmcommon.h"
#include "arch/x86/x86asm/engine.h"
#include "arch/x86/x86asm/inst.h"
#include "arch/x86/x86asm/tables.h"

namespace x86asm {

const errors::Error ErrInvalidMode = errors::New("invalid x86 mode in Decode");
const errors::Error ErrTruncated = asmcommon::ErrTruncated();
const errors::Error ErrUnrecognized = errors::New("unrecognized instruction");
const errors::Error errInternal = errors::New("internal error");

namespace {

constexpr int maxInstLen = 15;
constexpr int maxPrefixes = 14;

#if defined(__GNUC__) || defined(__clang__)
#define X86ASM_INLINE [[gnu::always_inline]] inline
#define X86ASM_NOINLINE [[gnu::noinline]]
#define X86ASM_LAMBDA_INLINE __attribute__((always_inline))
#else
#define X86ASM_LAMBDA_INLINE
#define X86ASM_INLINE inline
#define X86ASM_NOINLINE
#endif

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


// Targets fit in 14 bits, which leaves two flag bits in a byte index entry.
static_assert(decoderLen < 0x4000);

// The words a node takes, kind word included.
int nodeSize(const uint16_t* d, int pc) {
  switch (d[pc]) {
    case dtJump: return 2;
    case dtIfByte:
    case dtIfPrefix: return pc + 1 < decoderLen ? 2 + 2 * d[pc + 1] : 2;
    case dtIfRegField: return 9;
    case dtIfMode64:
    case dtIfMem: return 3;
    case dtIfDataSize:
    case dtIfAddrSize: return 4;
    case dtSetOp: return 2;
    default: return 1;
  }
}

bool isRead(uint16_t kind) { return kind >= dtReadModRM && kind <= dtReadCm; }

// A chain that ends in a match: the operation, the reads and the operand
// kinds, in order. Every such chain of the program is a dtSetOp, reads,
// operands, then dtMatch; the walk runs it in one step.
// How the quick path builds an operand.
enum : uint8_t {
  qFixedReg, qFixedImm, qImm16, qImm32, qImm64, qImm8, qImm8u, qImm16u,
  qReg,      // base + reg field
  qReg8,     // 8-bit register by the reg field
  qReg3,     // base + reg field mod 8
  qRegRM,    // register-only r/m
  qRM,       // memory, or base + r/m
  qRM8,      // memory, or 8-bit register by r/m
  qRMmm,     // memory, or MMX register by r/m mod 8
  qMem,      // memory only
  qOpReg,    // base + register in the opcode byte
  qOpReg8,   // 8-bit register in the opcode byte
  qRel8, qRel16, qRel32,
};

struct qarg {
  uint8_t code = 0;
  uint8_t base = 0;
  uint8_t memBytes = 0;
  int8_t imm = 0;
};

struct leaf {
  uint16_t op = 0;
  bool quick = false;  // the quick path can run it (see quickDecode)
  uint8_t nread = 0, narg = 0;
  uint8_t read[3] = {};
  uint8_t arg[4] = {};
  // For the quick path: whether the chain reads the ModR/M byte (first),
  // and its one other read, or 0.
  bool qmodrm = false;
  uint8_t qread = 0;
  uint8_t qsize = 0;  // its size in bytes
  qarg qa[4];
};

constexpr uint16_t none16 = 0xFFFF;
constexpr uint16_t noMatch = 0x8000;  // byte index entry: the byte is not in the list
constexpr uint16_t skipByte = 0x4000; // and the no-match node fails, taking the byte

// What the walk uses beside the program, built once at start-up from it:
// a 256-entry index for every reachable dtIfByte (each entry the target, or
// the no-match node with the flags above) and the chains that end in a
// match. Building it also checks every reachable node, so the walk needs no
// bounds checks.
struct engine {
  std::array<uint16_t, decoderLen> aux{};  // per node: its byte index or its leaf
  std::vector<std::array<uint16_t, 256>> byteTables;
  std::vector<leaf> leaves;
  std::array<uint8_t, numOps> opClass{};
  // The quick path's walk, for each of its cases (quickCase): for every
  // byte of every byte index and every reg field of every dtIfRegField,
  // where the walk goes once the mode, operand-size and mandatory-prefix
  // tests and jumps on the way are passed (see quickStep).
  int regFields = 0;
  std::array<std::vector<uint32_t>, 12> qbyte, qreg;
};

// The cases the quick path walks: 32-bit code (0 to 3) and 64-bit code
// without and with REX.W (4 to 11), each with no legacy prefix or one 66,
// F2 or F3 byte.
struct quickCase {
  bool mode64;
  bool rexW;
  uint8_t prefix;  // 0, 0x66, 0xF2 or 0xF3
  int dataSize;
};

constexpr uint8_t quickPrefixes[4] = {0, 0x66, 0xF2, 0xF3};

constexpr quickCase caseOf(int c) {
  bool m64 = c >= 4;
  bool w = m64 && ((c - 4) & 1);
  uint8_t p = quickPrefixes[m64 ? (c - 4) >> 1 : c];
  return {m64, w, p, w ? 64 : p == 0x66 ? 16 : 32};
}

// A quick walk step: the kind of node reached in bits 16-17, its byte
// index, dtIfRegField or leaf number in bits 0-15, and whether an
// operand-size test on the way used REX.W.
enum : uint32_t {
  qsBail = 0,
  qsLeaf = 1u << 16,
  qsByte = 2u << 16,
  qsRegField = 3u << 16,
  qsKind = 3u << 16,
  qsRexW = 1u << 18,
  qsKeepByte = 1u << 19,  // a byte list did not hold the byte: it stays unread
  qsPrefixUsed = 1u << 20,  // a test on the way made the prefix implicit
};

uint32_t quickStep(const engine& e, int combo, int t) {
  const uint16_t* d = decoder;
  const quickCase qc = caseOf(combo);
  uint32_t flags = 0;
  for (int steps = 0; steps < 64; steps++) {
    switch (d[t]) {
      case dtJump:
        t = d[t + 1];
        break;
      case dtIfMode64:
        t = d[t + (qc.mode64 ? 2 : 1)];
        break;
      case dtIfDataSize:
        if (qc.dataSize == 64) {
          flags |= qsRexW;
          t = d[t + 3];
        } else {
          if (qc.prefix == 0x66) flags |= qsPrefixUsed;
          t = d[t + (qc.dataSize == 16 ? 1 : 2)];
        }
        break;
      case dtIfByte:
        return flags | qsByte | e.aux[t];
      case dtIfPrefix: {
        // The first entry that holds for the one prefix, as the general
        // engine takes it; a 66 entry seen with F2 or F3 fails the
        // instruction, which the general engine reports.
        int n = d[t + 1];
        int next = -1;
        for (int i = 0; i < n && next < 0; i++) {
          uint16_t v = d[t + 2 + 2 * i];
          uint16_t target = d[t + 3 + 2 * i];
          if (v == 0) {
            next = target;
          } else if (v == 0x66 && (qc.prefix == 0xF2 || qc.prefix == 0xF3)) {
            return qsBail;
          } else if (v == 0x66 || v == 0xF2 || v == 0xF3) {
            if (qc.prefix == v) {
              flags |= qsPrefixUsed;
              next = target;
            }
          } else {
            return qsBail;
          }
        }
        if (next < 0) return qsBail;
        t = next;
        break;
      }
      case dtIfRegField:
        return flags | qsRegField | e.aux[t];
      case dtSetOp:
        if (e.aux[t] != none16 && e.leaves[e.aux[t]].quick) return flags | qsLeaf | e.aux[t];
        return qsBail;
      default:
        return qsBail;
    }
  }
  return qsBail;
}

// Whether the quick path handles a chain: reads of the ModR/M byte and of
// immediates and relative offsets of fixed size, operands of the common
// kinds, and an operation without rules of its own after the match.
// The ModR/M byte, when read by the chain, comes first, right after the
// opcode bytes. Fills in the operand plans.
bool quickLeaf(leaf& l, const std::array<uint8_t, numOps>& opClass) {
  if (opClass[l.op] & (opString | opXlat)) return false;
  for (int i = 0; i < l.nread; i++) {
    uint8_t r = l.read[i];
    if (r == dtReadCm || r == dtReadCp) return false;
    if (r == dtReadModRM) {
      if (i != 0) return false;
      l.qmodrm = true;
    } else {
      if (l.qread != 0) return false;
      l.qread = r;
      l.qsize = r == dtReadIb || r == dtReadCb ? 1 : r == dtReadIw || r == dtReadCw ? 2 : r == dtReadIo ? 8 : 4;
    }
  }
  for (int i = 0; i < l.narg; i++) {
    uint8_t kind = l.arg[i];
    const argInfo& info = argInfos[kind];
    qarg& q = l.qa[i];
    q.base = info.baseReg;
    q.memBytes = info.memBytes;
    q.imm = info.fixedImm;
    switch (info.group) {
      case groupFixed:
        q.code = info.fixedImm >= 0 ? qFixedImm : qFixedReg;
        break;
      case groupImm:
        switch (kind) {
          case argImm16: q.code = qImm16; break;
          case argImm32: q.code = qImm32; break;
          case argImm64: q.code = qImm64; break;
          case argImm8: q.code = qImm8; break;
          case argImm8u: q.code = qImm8u; break;
          default: q.code = qImm16u; break;
        }
        break;
      case groupRegField:
        q.code = info.baseReg == AL ? qReg8 : qReg;
        break;
      case groupRegField3:
        q.code = qReg3;
        break;
      case groupRegRM:
        q.code = qRegRM;
        break;
      case groupMemOnly:
        q.code = qMem;
        break;
      case groupRM:
        q.code = info.baseReg == AL ? qRM8 : info.baseReg == M0 ? qRMmm : qRM;
        break;
      case groupRel:
        q.code = kind == argRel8 ? qRel8 : kind == argRel16 ? qRel16 : qRel32;
        break;
      case groupOpcodeReg:
        if (kind == argSTi) return false;
        q.code = info.baseReg == AL ? qOpReg8 : qOpReg;
        break;
      default:
        return false;
    }
  }
  return true;
}

[[noreturn]] void badProgram(int pc, const char* what) {
  std::fprintf(stderr, "x86asm: decoder program: %s at word %d\n", what, pc);
  std::abort();
}

engine buildEngine() {
  engine e;
  e.aux.fill(none16);
  e.opClass = makeJumpClasses();
  const uint16_t* d = decoder;
  if (d[0] != dtFail) badProgram(0, "word 0 is not a failure node");
  std::vector<bool> seen(decoderLen);
  std::vector<int> stack;
  std::vector<int> regFieldNodes;
  auto visit = [&](int target, int from) {
    if (target < 0 || target >= decoderLen) badProgram(from, "target out of range");
    if (!seen[target]) {
      seen[target] = true;
      stack.push_back(target);
    }
  };
  visit(1, 0);
  while (!stack.empty()) {
    int pc = stack.back();
    stack.pop_back();
    uint16_t kind = d[pc];
    int size = nodeSize(d, pc);
    if (pc + size > decoderLen) badProgram(pc, "node runs past the end");
    if (kind > dtReadCm && (kind >= numArgKinds || argInfos[kind].group == groupNone)) {
      badProgram(pc, "unknown node kind");
    }
    switch (kind) {
      case dtFail:
      case dtMatch:
        break;
      case dtJump:
        visit(d[pc + 1], pc);
        break;
      case dtIfByte: {
        int n = d[pc + 1];
        std::array<uint16_t, 256> t{};
        int other = pc + size;
        if (other >= decoderLen) badProgram(pc, "no-match node out of range");
        uint16_t miss = noMatch;
        int next = other;
        if (d[next] == dtJump) {
          if (next + 1 >= decoderLen) badProgram(next, "node runs past the end");
          next = d[next + 1];
          if (next >= decoderLen) badProgram(other, "target out of range");
        }
        if (d[next] == dtFail) miss |= skipByte;
        t.fill(static_cast<uint16_t>(miss | next));
        for (int i = n - 1; i >= 0; i--) {
          uint16_t target = d[pc + 2 + 2 * i + 1];
          visit(target, pc);
          t[d[pc + 2 + 2 * i] & 0xFF] = target;
        }
        visit(other, pc);
        e.aux[pc] = static_cast<uint16_t>(e.byteTables.size());
        e.byteTables.push_back(t);
        break;
      }
      case dtIfRegField:
        for (int i = 1; i <= 8; i++) visit(d[pc + i], pc);
        e.aux[pc] = static_cast<uint16_t>(e.regFields++);
        regFieldNodes.push_back(pc);
        break;
      case dtIfPrefix: {
        int n = d[pc + 1];
        for (int i = 0; i < n; i++) visit(d[pc + 2 + 2 * i + 1], pc);
        break;
      }
      case dtIfMode64:
      case dtIfMem:
        visit(d[pc + 1], pc);
        visit(d[pc + 2], pc);
        break;
      case dtIfDataSize:
      case dtIfAddrSize:
        for (int i = 1; i <= 3; i++) visit(d[pc + i], pc);
        break;
      case dtSetOp: {
        if (d[pc + 1] >= numOps) badProgram(pc, "unknown operation");
        // A chain of reads then operands then a match becomes a leaf.
        leaf l;
        l.op = d[pc + 1];
        int p = pc + 2;
        bool ok = true;
        while (p < decoderLen && isRead(d[p])) {
          if (l.nread == 3) ok = false; else l.read[l.nread++] = static_cast<uint8_t>(d[p]);
          p++;
        }
        while (p < decoderLen && d[p] > dtReadCm && d[p] < numArgKinds) {
          if (l.narg == 4) ok = false; else l.arg[l.narg++] = static_cast<uint8_t>(d[p]);
          p++;
        }
        if (ok && p < decoderLen && d[p] == dtMatch) {
          l.quick = quickLeaf(l, e.opClass);
          e.aux[pc] = static_cast<uint16_t>(e.leaves.size());
          e.leaves.push_back(l);
        }
        visit(pc + size, pc);
        break;
      }
      default:  // reads and operands
        visit(pc + size, pc);
        break;
    }
  }
  if (d[1] != dtIfByte) badProgram(1, "the root is not a byte list");
  for (int c = 0; c < static_cast<int>(e.qbyte.size()); c++) {
    e.qbyte[c].resize(e.byteTables.size() * 256);
    for (size_t t = 0; t < e.byteTables.size(); t++) {
      for (int b = 0; b < 256; b++) {
        uint16_t target = e.byteTables[t][b];
        // A byte the list does not hold leads on to the node after the list
        // without being read, unless that node fails.
        uint32_t step = qsBail;
        if (target < noMatch) {
          step = quickStep(e, c, target);
        } else if (!(target & skipByte)) {
          step = quickStep(e, c, target & (skipByte - 1));
          if (step != qsBail) step |= qsKeepByte;
        }
        e.qbyte[c][t * 256 + b] = step;
      }
    }
    e.qreg[c].resize(regFieldNodes.size() * 8);
    for (size_t r = 0; r < regFieldNodes.size(); r++) {
      for (int k = 0; k < 8; k++) e.qreg[c][r * 8 + k] = quickStep(e, c, d[regFieldNodes[r] + 1 + k]);
    }
  }
  return e;
}

X86ASM_INLINE const engine& theEngine() {
  static const engine e = buildEngine();
  return e;
}

// Build it during start-up, so the first Decode does not pay for it.
const engine& engineAtStartup = theEngine();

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
// Its methods are all inlined into Decode, so most of it stays in registers.
class decoding {
 public:
  decoding(const engine& e, const uint8_t* src, int n, int mode, Inst& inst, uint16_t* pfx)
      : e_(e), src_(src), n_(n), mode_(mode), inst_(inst), pfx_(pfx) {}

  // Decodes into r, whose value is the inst given at construction.
  X86ASM_INLINE void run(errors::Result<Inst>& r);

 private:
  enum class stop { match, fail, truncated, internal };

  X86ASM_INLINE bool readModRM();
  X86ASM_INLINE bool readUint(int bytes, uint64_t* v);
  X86ASM_INLINE stop read(uint16_t kind);
  X86ASM_INLINE stop pushArg(uint16_t kind);
  X86ASM_INLINE bool push(const Arg& a);
  X86ASM_INLINE stop runLeaf(const leaf& l);
  X86ASM_INLINE void addOpcode(uint8_t b) {
    if (opshift_ >= 0) {
      opcode_ |= static_cast<uint32_t>(b) << opshift_;
      opshift_ -= 8;
      lastOpcode_ = b;
    }
  }
  X86ASM_INLINE Reg reg8(int n) {
    if (rexIndex_ >= 0 && n >= 4) {
      rexUsed_ |= PrefixREX;
      return static_cast<Reg>(SPB + (n - 4));
    }
    return static_cast<Reg>(AL + n);
  }
  X86ASM_INLINE Reg family(Reg base, int n) {
    if (base == AL) return reg8(n);
    return static_cast<Reg>(base + n);
  }
  X86ASM_INLINE stop walk();
  X86ASM_INLINE void fixups();

  const engine& e_;
  const uint8_t* src_;
  int n_;
  int mode_;
  Inst& inst_;
  // The prefix slots, kept apart: the rest of the object has no address
  // taken and no indexed part, so the compiler can keep it in registers.
  uint16_t* pfx_;
  int npfx_ = 0;
  int pos_ = 0;
  int addrMode_ = 0;
  int dataMode_ = 0;
  int segIndex_ = -1, lockIndex_ = -1, repIndex_ = -1, dataSizeIndex_ = -1, addrSizeIndex_ = -1;
  int nprefix_ = 0;
  uint8_t rex_ = 0;
  int rexIndex_ = -1;
  uint16_t rexUsed_ = 0;
  uint32_t opcode_ = 0;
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
  const uint8_t* p = src_ + pos_;
  uint64_t x = 0;
  switch (bytes) {
    case 1:
      x = p[0];
      break;
    case 2:
      x = static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8;
      break;
    case 4:
      x = static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 |
          static_cast<uint64_t>(p[2]) << 16 | static_cast<uint64_t>(p[3]) << 24;
      break;
    default:
      for (int i = 0; i < bytes; i++) x |= static_cast<uint64_t>(p[i]) << (8 * i);
      break;
  }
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
    if (rex_ & PrefixREXB) rexUsed_ |= PrefixREXB;
    if (mod == 3) {
      if (rex_ & PrefixREXB) rm_ += 8;
      return true;  // a register: no memory, so no segment either
    }
    haveMem_ = true;
    Reg base = addrMode_ == 32 ? EAX : RAX;
    bool disp32 = mod == 2;
    if (rm_ == 4) {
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
      } else {
        mem_.Base = static_cast<Reg>(base + rm_);
      }
    }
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

// One of the nodes that read an immediate or the ModR/M byte.
decoding::stop decoding::read(uint16_t kind) {
  switch (kind) {
    case dtReadModRM:
      if (haveModrm_) return stop::internal;
      if (!readModRM()) return stop::truncated;
      return stop::match;
    case dtReadIb: {
      uint64_t v;
      if (!readUint(1, &v)) return stop::truncated;
      imm8_ = static_cast<uint8_t>(v);
      return stop::match;
    }
    case dtReadIw:
      return readUint(2, &imm_) ? stop::match : stop::truncated;
    case dtReadId:
      return readUint(4, &imm_) ? stop::match : stop::truncated;
    case dtReadIo:
      return readUint(8, &imm_) ? stop::match : stop::truncated;
    case dtReadCb:
      immcpos_ = pos_;
      return readUint(1, &immc_) ? stop::match : stop::truncated;
    case dtReadCw:
      immcpos_ = pos_;
      return readUint(2, &immc_) ? stop::match : stop::truncated;
    case dtReadCd:
      immcpos_ = pos_;
      return readUint(4, &immc_) ? stop::match : stop::truncated;
    case dtReadCm:
      immcpos_ = pos_;
      return readUint(addrMode_ / 8, &immc_) ? stop::match : stop::truncated;
    case dtReadCp: {
      immcpos_ = pos_;
      uint64_t off, sel;
      if (!readUint(4, &off) || !readUint(2, &sel)) return stop::truncated;
      immc_ = off | sel << 32;
      return stop::match;
    }
    default:
      return stop::internal;
  }
}

decoding::stop decoding::runLeaf(const leaf& l) {
  inst_.Op = static_cast<Op>(l.op);
  for (int i = 0; i < l.nread; i++) {
    stop s = read(l.read[i]);
    if (s != stop::match) return s;
  }
  for (int i = 0; i < l.narg; i++) {
    stop s = pushArg(l.arg[i]);
    if (s != stop::match) {
      if (s == stop::fail) inst_.Op = Op{};
      return s;
    }
  }
  return stop::match;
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
        Mem m = mem_;
        return push(m) ? stop::match : stop::internal;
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
  // The program was checked when the engine was built: every node the walk
  // can reach lies inside it and is of a known kind.
  const uint16_t* d = decoder;
  int pc = 1;
  for (;;) {
    uint16_t x = d[pc];
    int next;
    switch (x) {
      case dtFail:
        inst_.Op = Op{};
        return stop::fail;
      case dtMatch:
        return stop::match;
      case dtJump:
        next = d[pc + 1];
        break;
      case dtIfByte: {
        if (pos_ >= n_) return stop::truncated;
        uint8_t b = src_[pos_];
        uint16_t t = e_.byteTables[e_.aux[pc]][b];
        if (t < noMatch) {
          pos_++;
          addOpcode(b);
          next = t;
        } else {
          if (t & skipByte) pos_++;
          next = t & (skipByte - 1);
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
      case dtSetOp: {
        uint16_t l = e_.aux[pc];
        if (l != none16) return runLeaf(e_.leaves[l]);
        inst_.Op = static_cast<Op>(d[pc + 1]);
        next = pc + 2;
        break;
      }
      case dtReadModRM: case dtReadIb: case dtReadIw: case dtReadId: case dtReadIo:
      case dtReadCb: case dtReadCw: case dtReadCd: case dtReadCm: case dtReadCp: {
        stop s = read(x);
        if (s != stop::match) return s;
        next = pc + 1;
        break;
      }
      default: {
        stop s = pushArg(x);
        if (s != stop::match) {
          if (s == stop::fail) inst_.Op = Op{};
          return s;
        }
        next = pc + 1;
        break;
      }
    }
    pc = next;
  }
}

void decoding::fixups() {
  Op op = inst_.Op;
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
  uint8_t cls = e_.opClass[op];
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
    for (int i = npfx_ - 1; i >= 0; i--) {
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

  npfx_ = pos_;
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

  inst_.Opcode = opcode_;
  fixups();
  for (int i = 0; i < maxPrefixes; i++) inst_.Prefix[i] = static_cast<Prefix>(pfx_[i]);
  inst_.DataSize = dataMode_;
  inst_.AddrSize = addrMode_;
  inst_.Mode = mode_;
  inst_.Len = pos_;
}

// Bytes that are legacy prefixes.
constexpr std::array<bool, 256> makeLegacy() {
  std::array<bool, 256> t{};
  for (int b : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3}) t[b] = true;
  return t;
}
constexpr std::array<bool, 256> legacyPrefix = makeLegacy();

// The quick path: 32- and 64-bit code without legacy prefixes, whose walk
// meets only byte lists (with the byte in the list), register fields, mode
// and operand-size tests and a chain the quick path can run (quickLeaf).
// That is nearly all compiled code, and for it the general engine's rules
// after a match reduce to the REX prefix's. Anything else, including input
// that ends early and every failure, returns false with inst as it was, and
// the general engine decodes it.
template <int mode, bool prefixed>
X86ASM_INLINE bool quickDecodeAs(const engine& e, const uint8_t* src, int n, Inst& inst) {
  static_assert(mode == 16 || mode == 32 || mode == 64);
  if (mode == 16) return false;
  // One 66, F2 or F3 byte, the mandatory prefixes and the operand-size one.
  // Code with prefixes has a copy of its own, so that the commoner code
  // without them pays nothing for it.
  int pos = 0;
  uint8_t pfx = 0;
  int pfxCase = 0;
  if (!prefixed && legacyPrefix[src[0]]) return false;
  if (prefixed) {
    uint8_t b = src[0];
    if ((b != 0x66 && b != 0xF2 && b != 0xF3) || n < 2 || legacyPrefix[src[1]]) return false;
    pfx = b;
    pos = 1;
    pfxCase = b == 0x66 ? 1 : b == 0xF2 ? 2 : 3;
  }
  // A REX byte comes in about every other instruction of 64-bit code, so
  // its bits are applied by arithmetic here and below rather than by tests
  // the processor would mispredict.
  uint8_t rex = 0;
  int combo = pfxCase;  // 32-bit code
  bool haveRex = false;
  if (mode == 64) {
    int isRex = (src[pos] & 0xF0) == 0x40;
    rex = static_cast<uint8_t>(src[pos] & -isRex);
    pos += isRex;
    haveRex = isRex;
    combo = 4 + 2 * pfxCase + ((rex >> 3) & 1);
  }
  uint16_t rexUsed = 0;
  const int opStart = pos;
  int opEnd = pos;  // the opcode bytes, ModR/M and SIB bytes included, end here

  bool haveModrm = false, haveMem = false;
  int regop = 0, rm = 0;
  Mem mem;
  int dispoff = 0, displen = 0;
  auto readModRM = [&]() X86ASM_LAMBDA_INLINE -> bool {
    if (pos >= n) return false;
    uint8_t modrm = src[pos++];
    haveModrm = true;
    int mod = modrm >> 6;
    regop = ((modrm >> 3) & 7) + ((rex & PrefixREXR) << 1);
    rm = modrm & 7;
    rexUsed |= rex & (PrefixREXR | PrefixREXB);
    if (mod == 3) {
      rm += (rex & PrefixREXB) << 3;
      opEnd = pos;
      return true;
    }
    haveMem = true;
    Reg base = mode == 32 ? EAX : RAX;
    bool disp32 = mod == 2;
    if (rm == 4) {
      if (pos >= n) return false;
      uint8_t sib = src[pos++];
      mem.Scale = static_cast<uint8_t>(1 << (sib >> 6));
      int index = ((sib >> 3) & 7) + ((rex & PrefixREXX) << 2);
      rexUsed |= rex & PrefixREXX;
      int sbase = (sib & 7) + ((rex & PrefixREXB) << 3);
      if (index != 4) mem.Index = static_cast<Reg>(base + index);
      if ((sbase & 7) != 5 || mod != 0) {
        mem.Base = static_cast<Reg>(base + sbase);
      } else {
        disp32 = true;
      }
    } else {
      rm += (rex & PrefixREXB) << 3;
      if (mod == 0 && (rm & 7) == 5) {
        disp32 = true;
        if (mode == 64) mem.Base = RIP;
      } else {
        mem.Base = static_cast<Reg>(base + rm);
      }
    }
    opEnd = pos;
    if (disp32) {
      if (n - pos < 4) return false;
      dispoff = pos;
      displen = 4;
      uint32_t v = static_cast<uint32_t>(src[pos]) | static_cast<uint32_t>(src[pos + 1]) << 8 |
                   static_cast<uint32_t>(src[pos + 2]) << 16 | static_cast<uint32_t>(src[pos + 3]) << 24;
      pos += 4;
      if (mode == 64) {
        mem.Disp = static_cast<int32_t>(v);
      } else {
        mem.Disp = static_cast<int64_t>(v);
      }
    } else if (mod == 1) {
      if (pos >= n) return false;
      dispoff = pos;
      displen = 1;
      mem.Disp = static_cast<int8_t>(src[pos++]);
    }
    return true;
  };

  // The walk, over the tables that pass the mode and operand-size tests.
  const uint32_t* qbyte = e.qbyte[combo].data();
  const uint32_t* qreg = e.qreg[combo].data();
  if (pos >= n) return false;
  uint32_t step = qbyte[e.aux[1] * 256 + src[pos]];
  if (step & qsKeepByte) return false;  // the root list fails instead
  opEnd = ++pos;
  uint32_t seen = step;
  while ((step & qsKind) != qsLeaf) {
    uint32_t kind = step & qsKind;
    if (kind == qsByte) {
      if (pos >= n || haveModrm) return false;
      step = qbyte[(step & 0xFFFF) * 256 + src[pos]];
      if (!(step & qsKeepByte)) opEnd = ++pos;
    } else if (kind == qsRegField) {
      if (haveModrm || !readModRM()) return false;
      step = qreg[(step & 0xFFFF) * 8 + (regop & 7)];
    } else {
      return false;
    }
    seen |= step;
  }
  if (seen & qsRexW) rexUsed |= PrefixREXW;
  const leaf& l = e.leaves[step & 0xFFFF];

  // The chain's reads.
  uint8_t imm8 = 0;
  uint64_t imm = 0, immc = 0;
  int immcpos = 0;
  if (l.qmodrm && (haveModrm || !readModRM())) return false;
  // The one immediate or offset, read by its size alone: every operand
  // plan takes its value from the one it needs.
  if (l.qsize != 0) {
    int size = l.qsize;
    if (n - pos < size) return false;
    const uint8_t* p = src + pos;
    uint64_t v;
    if (n - pos >= 8) {
      v = static_cast<uint64_t>(p[0]) | static_cast<uint64_t>(p[1]) << 8 |
          static_cast<uint64_t>(p[2]) << 16 | static_cast<uint64_t>(p[3]) << 24 |
          static_cast<uint64_t>(p[4]) << 32 | static_cast<uint64_t>(p[5]) << 40 |
          static_cast<uint64_t>(p[6]) << 48 | static_cast<uint64_t>(p[7]) << 56;
      if (size < 8) v &= (uint64_t{1} << (8 * size)) - 1;
    } else {
      v = 0;
      for (int i = 0; i < size; i++) v |= static_cast<uint64_t>(p[i]) << (8 * i);
    }
    immcpos = pos;
    imm8 = static_cast<uint8_t>(v);
    imm = v;
    immc = v;
    pos += size;
  }


  // The opcode bytes as the general engine records them: the first four.
  // The walk took at least the first.
  const uint8_t* op = src + opStart;
  int nop = opEnd - opStart;
  uint32_t opcode = static_cast<uint32_t>(op[0]) << 24;
  if (nop > 1) opcode |= static_cast<uint32_t>(op[1]) << 16;
  if (nop > 2) opcode |= static_cast<uint32_t>(op[2]) << 8;
  if (nop > 3) opcode |= op[3];
  uint8_t lastOpcode = op[(nop > 4 ? 4 : nop) - 1];

  // The operands. One that does not fit the ModR/M byte sends the
  // instruction to the general engine, and the ones stored before are taken
  // back.
  Args& args = inst.Args;
  int memBytes = 0, pcrel = 0, pcreloff = 0;
  auto reg8 = [&](int r) X86ASM_LAMBDA_INLINE {
    if (haveRex && r >= 4) {
      rexUsed |= PrefixREX;
      return static_cast<Reg>(SPB + (r - 4));
    }
    return static_cast<Reg>(AL + r);
  };
  // One operand; false when it does not fit. Written out once per slot
  // below rather than looped over, which keeps the compiler from preparing
  // every case's values before the loop.
  auto build = [&](int i) X86ASM_LAMBDA_INLINE -> bool {
    const qarg& q = l.qa[i];
    Reg base = static_cast<Reg>(q.base);
    // The two commonest plans first, as plain tests: they predict better
    // than the jump table below.
    if (q.code == qReg) {
      args[i] = static_cast<Reg>(base + regop);
      return true;
    }
    if (q.code == qRM) {
      if (haveMem) {
        memBytes = q.memBytes;
        if (mem.Base == RIP) {
          pcrel = displen;
          pcreloff = dispoff;
        }
        args[i] = mem;
      } else {
        args[i] = static_cast<Reg>(base + rm);
      }
      return true;
    }
    switch (q.code) {
      case qFixedReg: args[i] = base; break;
      case qFixedImm: args[i] = Imm{q.imm}; break;
      case qImm16: args[i] = Imm{static_cast<int16_t>(imm)}; break;
      case qImm32: args[i] = Imm{static_cast<int32_t>(imm)}; break;
      case qImm64: args[i] = Imm{static_cast<int64_t>(imm)}; break;
      case qImm8: args[i] = Imm{static_cast<int8_t>(imm8)}; break;
      case qImm8u: args[i] = Imm{imm8}; break;
      case qImm16u: args[i] = Imm{static_cast<uint16_t>(imm)}; break;
      case qReg: args[i] = static_cast<Reg>(base + regop); break;
      case qReg8: args[i] = reg8(regop); break;
      case qReg3: args[i] = static_cast<Reg>(base + (regop & 7)); break;
      case qRegRM:
        if (haveMem) return false;
        args[i] = base == M0 ? static_cast<Reg>(M0 + (rm & 7)) : static_cast<Reg>(base + rm);
        break;
      case qRM:
      case qRM8:
      case qRMmm:
      case qMem:
        if (haveMem) {
          memBytes = q.memBytes;
          if (mem.Base == RIP) {
            pcrel = displen;
            pcreloff = dispoff;
          }
          args[i] = mem;
        } else if (q.code == qRM) {
          args[i] = static_cast<Reg>(base + rm);
        } else if (q.code == qRM8) {
          args[i] = reg8(rm);
        } else if (q.code == qRMmm) {
          args[i] = static_cast<Reg>(M0 + (rm & 7));
        } else {
          return false;
        }
        break;
      case qOpReg:
      case qOpReg8: {
        int r = lastOpcode & 7;
        if (rex & PrefixREXB) {
          r += 8;
          rexUsed |= PrefixREXB;
        }
        args[i] = q.code == qOpReg8 ? reg8(r) : static_cast<Reg>(base + r);
        break;
      }
      case qRel8:
        args[i] = Rel{static_cast<int8_t>(immc)};
        pcrel = 1;
        pcreloff = immcpos;
        break;
      case qRel16:
        args[i] = Rel{static_cast<int16_t>(immc)};
        pcrel = 2;
        pcreloff = immcpos;
        break;
      default:  // qRel32
        args[i] = Rel{static_cast<int32_t>(static_cast<uint32_t>(immc))};
        pcrel = 4;
        pcreloff = immcpos;
        break;
    }
    return true;
  };
  int na = l.narg;
  if ((na > 0 && !build(0)) || (na > 1 && !build(1)) || (na > 2 && !build(2)) || (na > 3 && !build(3))) {
    for (Arg& a : args) a = Arg{};
    return false;
  }

  // The rules after a match that a lone 66, F2 or F3 byte and a REX byte
  // can meet, as the general engine applies them.
  uint16_t pslot = pfx == 0x66 ? static_cast<uint16_t>(PrefixData16) : pfx;
  if (pfx == 0x66 && (rex & PrefixREXW)) pslot |= PrefixIgnored;
  if (seen & qsPrefixUsed) pslot |= PrefixImplicit;
  Op opn = static_cast<Op>(l.op);
  if (opn == XCHG && op[0] == 0x90) {
    // XCHG of the accumulator with itself is NOP, and with F3 PAUSE.
    if (args[0].isReg() && (args[0].reg() == RAX || args[0].reg() == EAX || args[0].reg() == AX)) {
      opn = NOP;
      if (pfx == 0x66) pslot &= ~PrefixImplicit;
      args[0] = Arg{};
      args[1] = Arg{};
    }
    if (pslot == 0xF3) {
      pslot |= PrefixImplicit;
      opn = PAUSE;
      args[0] = Arg{};
      args[1] = Arg{};
    }
  }
  if (pfx == 0xF2 || pfx == 0xF3) {
    uint8_t cls = e.opClass[opn];
    if ((cls & opBound) && (pslot & ~PrefixIgnored) == 0xF2) pslot = PrefixBND;
    if (args[0].isMem()) {
      bool movStore = opn == MOV && ((op[0] & 0xFE) == 0x88 || (op[0] & 0xFE) == 0xC6);
      if (pslot == 0xF2 && opn == XCHG) pslot = PrefixXACQUIRE;
      if (pslot == 0xF3 && (opn == XCHG || movStore)) pslot = PrefixXRELEASE;
    }
    // A repeat prefix on anything but a string instruction does nothing.
    if (pslot == 0xF2 || pslot == 0xF3) pslot |= PrefixIgnored;
  }

  // The REX byte, implicit when the instruction used all its bits; its slot
  // stays 0 without one.
  rexUsed |= (rexUsed != 0) << 6;
  uint16_t rexSlot = rex | (((rex & ~rexUsed) == 0) << 15);
  if (pfx != 0) {
    inst.Prefix[0] = static_cast<Prefix>(pslot);
    if (haveRex) inst.Prefix[1] = static_cast<Prefix>(rexSlot);
  } else {
    inst.Prefix[0] = static_cast<Prefix>(haveRex ? rexSlot : 0);
  }
  inst.Op = opn;
  inst.Opcode = opcode;
  inst.Mode = mode;
  inst.AddrSize = mode;
  inst.DataSize = prefixed ? caseOf(combo).dataSize : rex & PrefixREXW ? 64 : 32;
  inst.MemBytes = memBytes;
  inst.Len = pos;
  inst.PCRel = pcrel;
  inst.PCRelOff = pcreloff;
  return true;
}

template <int mode>
X86ASM_NOINLINE bool quickDecodePrefixed(const engine& e, const uint8_t* src, int n, Inst& inst) {
  return quickDecodeAs<mode, true>(e, src, n, inst);
}

template <int mode>
X86ASM_INLINE bool quickDecode(const engine& e, const uint8_t* src, int n, Inst& inst) {
  if (legacyPrefix[src[0]]) return quickDecodePrefixed<mode>(e, src, n, inst);
  return quickDecodeAs<mode, false>(e, src, n, inst);
}

// The general engine, kept out of Decode so that the quick path's caller
// stays small.
X86ASM_NOINLINE void decodeGeneral(const engine& e, const uint8_t* src, int n, int mode,
                                   errors::Result<Inst>& r) {
  uint16_t pfx[maxPrefixes] = {};
  decoding(e, src, n, mode, r.value, pfx).run(r);
}

}  // namespace

bool decodeQuick(std::span<const uint8_t> src, int mode, Inst& inst) {
  if (src.empty()) return false;
  int n = src.size() > maxInstLen ? maxInstLen : static_cast<int>(src.size());
  const engine& e = theEngine();
  if (mode == 64) return quickDecode<64>(e, src.data(), n, inst);
  if (mode == 32) return quickDecode<32>(e, src.data(), n, inst);
  return false;
}

errors::Result<Inst> decodeGeneral(std::span<const uint8_t> src, int mode) {
  errors::Result<Inst> r;
  if (mode != 16 && mode != 32 && mode != 64) {
    r.err = ErrInvalidMode;
  } else if (src.empty()) {
    r.err = ErrTruncated;
  } else {
    int n = src.size() > maxInstLen ? maxInstLen : static_cast<int>(src.size());
    decodeGeneral(theEngine(), src.data(), n, mode, r);
  }
  return r;
}

namespace {

// Empties a record for the quick path: it fills every field but the prefix
// slots after the first and the operand slots after the last it sets.
X86ASM_INLINE void clear(Inst& inst) {
  inst.Prefix.fill(Prefix{});
  for (Arg& a : inst.Args) a = Arg{};
}

template <int mode>
X86ASM_NOINLINE size_t decodeRun(const engine& e, const uint8_t* p, size_t left, Inst* out, size_t max) {
  size_t k = 0;
  for (; k < max && left > 0; k++) {
    Inst& inst = out[k];
    clear(inst);
    int n = left > maxInstLen ? maxInstLen : static_cast<int>(left);
    if (!quickDecode<mode>(e, p, n, inst)) {
      errors::Result<Inst> r;
      decodeGeneral(e, p, n, mode, r);
      inst = r.value;
    }
    size_t step = inst.Op != 0 && inst.Len > 0 ? static_cast<size_t>(inst.Len) : 1;
    p += step;
    left -= step;
  }
  return k;
}

}  // namespace

size_t DecodeRun(std::span<const uint8_t> src, int mode, std::span<Inst> out) {
  const engine& e = theEngine();
  switch (mode) {
    case 16: return decodeRun<16>(e, src.data(), src.size(), out.data(), out.size());
    case 32: return decodeRun<32>(e, src.data(), src.size(), out.data(), out.size());
    case 64: return decodeRun<64>(e, src.data(), src.size(), out.data(), out.size());
  }
  return 0;
}

errors::Result<Inst> Decode(std::span<const uint8_t> src, int mode) {
  // One result object on every path, so it is built in the caller's place.
  errors::Result<Inst> r;
  if (mode != 16 && mode != 32 && mode != 64) {
    r.err = ErrInvalidMode;
  } else if (src.empty()) {
    r.err = ErrTruncated;
  } else {
    int n = src.size() > maxInstLen ? maxInstLen : static_cast<int>(src.size());
    const engine& e = theEngine();
    bool done = mode == 64   ? quickDecode<64>(e, src.data(), n, r.value)
                : mode == 32 ? quickDecode<32>(e, src.data(), n, r.value)
                             : false;
    if (!done) decodeGeneral(e, src.data(), n, mode, r);
  }
  return r;
}

}  // namespace x86asm

// The toolchain's assembler syntax: size letters on the operation, sources
// first and destination last, offset(base)(index*scale) memory operands,
// "$" immediates, and symbol names for addresses the caller knows.
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "arch/x86/x86asm/inst.h"
#include "arch/x86/x86asm/tables.h"

namespace x86asm {

namespace {

std::pair<std::string, uint64_t> lookup(const SymLookup& symname, uint64_t addr) {
  if (!symname) return {std::string(), 0};
  return symname(addr);
}

// Lengths of the operation and register names, so that copying a name
// needs no scan for its end.
struct nameLengths {
  std::array<uint8_t, numOps> op{};
  std::array<uint8_t, numRegs> reg{};
  nameLengths() {
    for (int i = 0; i < numOps; i++) op[i] = static_cast<uint8_t>(std::strlen(opNames[i]));
    for (int i = 0; i < numRegs; i++) reg[i] = static_cast<uint8_t>(std::strlen(plan9Reg[i]));
  }
};
const nameLengths& lengths() {
  static const nameLengths l;
  return l;
}

// Gathers the text in a buffer of its own and appends it to the caller's
// string in one piece. Room is made before each part: enough for any
// operation, prefix or operand (at most 64 bytes each); text longer than
// the buffer, a symbol name, goes to the string directly.
class writer {
 public:
  explicit writer(std::string& s) : s_(s), len_(lengths()) {}
  ~writer() { s_.append(buf_, n_); }
  writer(const writer&) = delete;
  writer& operator=(const writer&) = delete;

  const nameLengths& len() const { return len_; }
  void room(size_t k) {
    if (sizeof buf_ - n_ < k) flush();
  }
  void put(char c) { buf_[n_++] = c; }
  void put(const char* s, size_t k) {
    std::memcpy(buf_ + n_, s, k);
    n_ += k;
  }
  void put(const std::string& s) {
    if (s.size() + 64 > sizeof buf_) {
      flush();
      s_ += s;
      return;
    }
    room(s.size() + 64);
    put(s.data(), s.size());
  }
  // "0x" and the lower-case hexadecimal digits of v.
  void hex(uint64_t v) {
    put('0');
    put('x');
    int digits = v == 0 ? 1 : (67 - std::countl_zero(v)) / 4;
    for (int i = digits - 1; i >= 0; i--) buf_[n_++] = "0123456789abcdef"[(v >> (4 * i)) & 0xF];
  }
  void signedHex(int64_t v) {
    uint64_t mag = static_cast<uint64_t>(v);
    if (v < 0) {
      put('-');
      mag = 0 - mag;
    }
    hex(mag);
  }
  void dec(int64_t v, bool plus) {
    uint64_t mag = static_cast<uint64_t>(v);
    if (v < 0) {
      put('-');
      mag = 0 - mag;
    } else if (plus) {
      put('+');
    }
    char buf[20];
    int k = 0;
    do {
      buf[k++] = static_cast<char>('0' + mag % 10);
      mag /= 10;
    } while (mag != 0);
    while (k > 0) buf_[n_++] = buf[--k];
  }

 private:
  void flush() {
    s_.append(buf_, n_);
    n_ = 0;
  }

  std::string& s_;
  const nameLengths& len_;
  size_t n_ = 0;
  char buf_[256];
};

// name, "+offset" when addr is inside the symbol past its start.
void putSymbol(writer& w, const std::string& name, uint64_t addr, uint64_t start) {
  w.put(name);
  if (addr != start) w.dec(static_cast<int64_t>(addr - start), true);
  w.put("(SB)", 4);
}

void putReg(writer& w, Reg r) {
  if (r < numRegs && w.len().reg[r] != 0) {
    w.put(plan9Reg[r], w.len().reg[r]);
  } else {
    w.put(String(r));
  }
}

void putArg(writer& w, const Inst& inst, uint64_t pc, const SymLookup& symname, const Arg& arg) {
  w.room(64);
  if (arg.isReg()) {
    putReg(w, arg.reg());
    return;
  }
  if (arg.isMem()) {
    const Mem m = arg.mem();
    bool index = m.Index != 0 && m.Scale != 0;
    if (m.Segment == 0 && m.Disp != 0 && m.Base == 0 && !index && symname) {
      uint64_t addr = static_cast<uint64_t>(m.Disp);
      auto [name, start] = lookup(symname, addr);
      if (!name.empty()) {
        putSymbol(w, name, addr, start);
        return;
      }
    }
    if (m.Segment != 0) {
      putReg(w, m.Segment);
      w.put(':');
    }
    if (m.Disp != 0) {
      w.signedHex(m.Disp);
    } else {
      w.put('0');
    }
    if (m.Base != 0) {
      w.put('(');
      putReg(w, m.Base);
      w.put(')');
    }
    if (index) {
      w.put('(');
      putReg(w, m.Index);
      w.put('*');
      w.dec(m.Scale, false);
      w.put(')');
    }
    return;
  }
  if (arg.isRel()) {
    const Rel r = arg.rel();
    if (pc == 0) {
      w.put('.');
      w.dec(r.Off, true);
      return;
    }
    uint64_t target = pc + static_cast<uint64_t>(static_cast<int64_t>(inst.Len)) +
                      static_cast<uint64_t>(static_cast<int64_t>(r.Off));
    if (symname) {
      auto [name, start] = lookup(symname, target);
      if (!name.empty() && start == target) {
        w.put(name);
        w.put("(SB)", 4);
        return;
      }
    }
    w.hex(target);
    return;
  }
  if (arg.isImm()) {
    const Imm i = arg.imm();
    uint64_t addr = static_cast<uint64_t>(i.Val);
    w.put('$');
    if (symname) {
      auto [name, start] = lookup(symname, addr);
      if (!name.empty()) {
        putSymbol(w, name, addr, start);
        return;
      }
    }
    if (inst.Mode == 32) {
      w.hex(static_cast<uint32_t>(i.Val));
    } else if (i.Val >= INT32_MIN && i.Val <= INT32_MAX) {
      w.signedHex(i.Val);
    } else {
      w.hex(addr);
    }
    return;
  }
  w.put(String(arg));
}

bool isByteReg(const Arg& a) {
  return a.isReg() && a.reg() >= AL && a.reg() <= R15B;
}

// Register forms of byte instructions have no memory size to go by and run
// at an operand size that is not theirs: the byte register tells. A shift
// count in CL does not count, nor does the port of OUT.
bool byteRegisterForm(const Inst& inst) {
  switch (inst.Op) {
    case RCL: case RCR: case ROL: case ROR: case SAR: case SHL: case SHR:
    case SHLD: case SHRD:
      return isByteReg(inst.Args[0]);
    default:
      break;
  }
  for (const Arg& a : inst.Args) {
    if (isByteReg(a)) return true;
  }
  return false;
}

}  // namespace

std::string plan9Arg(const Inst& inst, uint64_t pc, const SymLookup& symname, const Arg& arg) {
  std::string s;
  {
    writer w(s);
    putArg(w, inst, pc, symname, arg);
  }
  return s;
}

std::string KaSyntax(const Inst& inst, uint64_t pc, const SymLookup& symname) {
  std::string s;
  AppendKaSyntax(s, inst, pc, symname);
  return s;
}

void AppendKaSyntax(std::string& s, const Inst& inst, uint64_t pc, const SymLookup& symname) {
  writer w(s);

  // Only the last prefix before the REX byte is shown.
  Prefix last{};
  for (Prefix p : inst.Prefix) {
    if (p == 0 || IsREX(p)) break;
    last = p;
  }
  switch (last & 0xFF) {
    case 0:
    case 0x66:
    case 0x67:
      break;
    case 0xF2:
      w.put("REPNE ", 6);
      break;
    default:
      w.put(String(last));
      w.put(' ');
      break;
  }

  if (inst.Op < numOps && w.len().op[inst.Op] != 0) {
    w.put(opNames[inst.Op], w.len().op[inst.Op]);
  } else {
    w.put(String(inst.Op));
  }
  if (inst.Op < numOps && plan9Suffix[inst.Op]) {
    int size = inst.MemBytes != 0 ? inst.MemBytes * 8 : inst.DataSize;
    if (inst.MemBytes == 0 && byteRegisterForm(inst)) size = 8;
    switch (size) {
      case 8: w.put('B'); break;
      case 16: w.put('W'); break;
      case 32: w.put('L'); break;
      case 64: w.put('Q'); break;
    }
  }

  bool first = true;
  for (int i = static_cast<int>(inst.Args.size()) - 1; i >= 0; i--) {
    if (Empty(inst.Args[i])) continue;
    w.room(64);
    if (first) {
      w.put(' ');
    } else {
      w.put(", ", 2);
    }
    first = false;
    putArg(w, inst, pc, symname, inst.Args[i]);
  }
}

}  // namespace x86asm

// The toolchain's assembler syntax: size letters on the operation, sources
// first and destination last, offset(base)(index*scale) memory operands,
// "$" immediates, and symbol names for addresses the caller knows.
#include <cstdint>

#include "arch/x86/x86asm/inst.h"
#include "arch/x86/x86asm/numfmt.h"
#include "arch/x86/x86asm/tables.h"

namespace x86asm {

namespace {

std::pair<std::string, uint64_t> lookup(const SymLookup& symname, uint64_t addr) {
  if (!symname) return {std::string(), 0};
  return symname(addr);
}

// name, "+offset" when addr is inside the symbol past its start.
void appendSymbol(std::string& s, const std::string& name, uint64_t addr, uint64_t start) {
  s += name;
  if (addr != start) appendDec(s, static_cast<int64_t>(addr - start), true);
  s += "(SB)";
}

void appendReg(std::string& s, Reg r) {
  if (r < numRegs && plan9Reg[r][0] != '\0') {
    s += plan9Reg[r];
  } else {
    s += String(r);
  }
}

void appendArg(std::string& s, const Inst& inst, uint64_t pc, const SymLookup& symname,
               const Arg& arg) {
  if (arg.isReg()) {
    appendReg(s, arg.reg());
    return;
  }
  if (arg.isMem()) {
    const Mem m = arg.mem();
    bool index = m.Index != 0 && m.Scale != 0;
    if (m.Segment == 0 && m.Disp != 0 && m.Base == 0 && !index) {
      uint64_t addr = static_cast<uint64_t>(m.Disp);
      auto [name, start] = lookup(symname, addr);
      if (!name.empty()) {
        appendSymbol(s, name, addr, start);
        return;
      }
    }
    if (m.Segment != 0) {
      appendReg(s, m.Segment);
      s += ':';
    }
    if (m.Disp != 0) {
      appendSignedHex(s, m.Disp, false);
    } else {
      s += '0';
    }
    if (m.Base != 0) {
      s += '(';
      appendReg(s, m.Base);
      s += ')';
    }
    if (index) {
      s += '(';
      appendReg(s, m.Index);
      s += '*';
      appendDec(s, m.Scale, false);
      s += ')';
    }
    return;
  }
  if (arg.isRel()) {
    const Rel r = arg.rel();
    if (pc == 0) {
      s += String(r);
      return;
    }
    uint64_t target = pc + static_cast<uint64_t>(static_cast<int64_t>(inst.Len)) +
                      static_cast<uint64_t>(static_cast<int64_t>(r.Off));
    auto [name, start] = lookup(symname, target);
    if (!name.empty() && start == target) {
      s += name;
      s += "(SB)";
      return;
    }
    appendHex(s, target);
    return;
  }
  if (arg.isImm()) {
    const Imm i = arg.imm();
    uint64_t addr = static_cast<uint64_t>(i.Val);
    auto [name, start] = lookup(symname, addr);
    s += '$';
    if (!name.empty()) {
      appendSymbol(s, name, addr, start);
      return;
    }
    if (inst.Mode == 32) {
      appendHex(s, static_cast<uint32_t>(i.Val));
    } else if (i.Val >= INT32_MIN && i.Val <= INT32_MAX) {
      appendSignedHex(s, i.Val, false);
    } else {
      appendHex(s, addr);
    }
    return;
  }
  s += String(arg);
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
  appendArg(s, inst, pc, symname, arg);
  return s;
}

std::string KaSyntax(const Inst& inst, uint64_t pc, const SymLookup& symname) {
  std::string s;
  AppendKaSyntax(s, inst, pc, symname);
  return s;
}

void AppendKaSyntax(std::string& s, const Inst& inst, uint64_t pc, const SymLookup& symname) {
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
      s += "REPNE ";
      break;
    default:
      s += String(last);
      s += ' ';
      break;
  }

  if (inst.Op < numOps && opNames[inst.Op][0] != '\0') {
    s += opNames[inst.Op];
  } else {
    s += String(inst.Op);
  }
  if (inst.Op < numOps && plan9Suffix[inst.Op]) {
    int size = inst.MemBytes != 0 ? inst.MemBytes * 8 : inst.DataSize;
    if (inst.MemBytes == 0 && byteRegisterForm(inst)) size = 8;
    switch (size) {
      case 8: s += 'B'; break;
      case 16: s += 'W'; break;
      case 32: s += 'L'; break;
      case 64: s += 'Q'; break;
    }
  }

  const char* sep = " ";
  for (int i = static_cast<int>(inst.Args.size()) - 1; i >= 0; i--) {
    if (Empty(inst.Args[i])) continue;
    s += sep;
    appendArg(s, inst, pc, symname, inst.Args[i]);
    sep = ", ";
  }
}

}  // namespace x86asm

// Plain text: close to the manufacturer's notation, destination first.
#include "arch/arm/armasm/inst.h"
#include "arch/arm/armasm/tables.h"
#include "arch/arm/armasm/numtext.h"

namespace armasm {

std::string String(Mode m) {
  switch (m) {
    case Mode::ARM: return "ARM";
    case Mode::Thumb: return "Thumb";
  }
  return "Mode(" + dec(int(m)) + ")";
}

std::string String(Op op) {
  if (op < numOps && opNames[op] != nullptr) return opNames[op];
  return "Op(" + dec(op) + ")";
}

std::string String(Reg r) {
  if (r < 13) return "R" + dec(r);
  switch (r) {
    case SP: return "SP";
    case LR: return "LR";
    case PC: return "PC";
    case APSR: return "APSR";
    case APSR_nzcv: return "APSR_nzcv";
    case FPSCR: return "FPSCR";
    default: break;
  }
  if (r >= S0 && r <= S31) return "S" + dec(r - S0);
  if (r >= D0 && r <= D31) return "D" + dec(r - D0);
  return "Reg(" + dec(r) + ")";
}

std::string String(Shift s) {
  static const char* const names[] = {"LSL", "LSR", "ASR", "ROR", "RRX"};
  if (s < 5) return names[s];
  return "Shift(" + dec(s) + ")";
}

std::string String(RegX r) { return String(r.Reg) + "[" + dec(r.Index) + "]"; }

std::string String(RegList r) {
  std::string s = "{";
  for (int i = 0; i < 16; i++) {
    if ((r.Bits >> i & 1) == 0) continue;
    if (s.size() > 1) s += ',';
    s += String(Reg(i));
  }
  return s + "}";
}

std::string String(RegShift r) {
  return String(r.Reg) + " " + String(r.Shift) + " #" + dec(r.Count);
}

std::string String(RegShiftReg r) {
  return String(r.Reg) + " " + String(r.Shift) + " " + String(r.RegCount);
}

std::string String(Imm i) { return "#" + hex(i.Val); }

std::string String(ImmAlt i) { return "#" + hex(i.Val) + ", " + dec(i.Rot); }

std::string String(PCRel r) {
  int64_t v = r.Off;
  if (v < 0) return "PC-" + hex(uint64_t(-v));
  return "PC+" + hex(uint64_t(v));
}

std::string String(Endian e) { return e == LittleEndian ? "LE" : "BE"; }

std::string String(const Mem& m) {
  std::string b = String(m.Base);
  std::string x;
  if (m.Sign == 0) {
    x = "#" + dec(m.Offset);
  } else {
    x = (m.Sign < 0 ? "-" : "+") + String(m.Index);
    if (m.Shift != ShiftLeft || m.Count != 0)
      x += ", " + String(m.Shift) + " #" + dec(m.Count);
  }
  switch (m.Mode) {
    case AddrPostIndex: return "[" + b + "], " + x;
    case AddrPreIndex: return "[" + b + ", " + x + "]!";
    case AddrOffset:
      if (x == "#0") return "[" + b + "]";
      return "[" + b + ", " + x + "]";
    case AddrLDM:
      if (x == "#0") return b;
      break;
    case AddrLDM_WB:
      if (x == "#0") return b + "!";
      break;
  }
  return "[" + b + " Mode(" + dec(m.Mode) + ") " + x + "]";
}

std::string Arg::String() const {
  return std::visit(
      [](const auto& v) -> std::string {
        if constexpr (std::is_same_v<std::decay_t<decltype(v)>, std::monostate>)
          return std::string();
        else
          return armasm::String(v);
      },
      v_);
}

std::string Inst::String() const {
  std::string s = armasm::String(Op);
  for (size_t i = 0; i < Args.size() && !Args[i].empty(); i++) {
    s += i == 0 ? " " : ", ";
    s += Args[i].String();
  }
  return s;
}

}  // namespace armasm

// The toolchain's assembler syntax: sources first and the destination last,
// registers as R0-R15, "$" before immediates, memory as offset(base)(index),
// and loads, stores and register moves as MOVW, MOVB and MOVH.
#include <algorithm>
#include <cctype>
#include <vector>

#include "arch/arm/armasm/inst.h"
#include "arch/arm/armasm/numtext.h"

namespace armasm {

namespace {

const char* const shiftOps[] = {"<<", ">>", "->", "@>", "@x>"};

std::string shiftOp(Shift s) { return s < 5 ? shiftOps[s] : "?"; }

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::pair<std::string, uint64_t> noSymbol(uint64_t) { return {}; }

Op group(Op op) { return Op(op & ~15u); }

bool isLoadStore(Op g) {
  return g == LDR_EQ || g == LDRB_EQ || g == LDRH_EQ || g == STR_EQ || g == STRB_EQ ||
         g == STRH_EQ;
}

std::string memText(const Mem& m) {
  std::string s;
  if (m.Offset != 0) {
    int v = m.Offset;
    s = v < 0 ? "-" + hex(uint64_t(-v)) : hex(uint64_t(v));
  }
  s += "(R" + dec(m.Base) + ")";
  if (m.Sign != 0) {
    s += "(";
    if (m.Sign < 0) s += "-";
    s += "R" + dec(m.Index);
    if (m.Count != 0) s += shiftOp(m.Shift) + dec(m.Count);
    s += ")";
  }
  return s;
}

// literal reads the value a PC-relative load refers to and prints it as an
// immediate; false when it cannot be read.
bool literal(Op g, const Mem& m, uint64_t pc, const SymLookup& lookup, io::ReaderAt* text,
             std::string* out) {
  uint32_t addr = uint32_t(pc) + 8 + uint32_t(int32_t(m.Offset));
  uint8_t buf[4] = {};
  size_t n = g == LDR_EQ ? 4 : g == LDRB_EQ ? 1 : 2;
  errors::Result<size_t> r = text->ReadAt(buf, n, int64_t(addr));
  if (r.err || r.value != n) return false;
  uint32_t v = uint32_t(buf[0]) | uint32_t(buf[1]) << 8 | uint32_t(buf[2]) << 16 |
               uint32_t(buf[3]) << 24;
  if (g == LDR_EQ) {
    auto [name, base] = lookup(v);
    if (!name.empty() && base == v) {
      *out = "$" + name + "(SB)";
      return true;
    }
  }
  *out = "$" + hex(v);
  return true;
}

}  // namespace

std::string plan9Arg(const Inst& inst, uint64_t pc, const SymLookup& lookup, const Arg& arg) {
  if (const Imm* i = arg.as<Imm>()) return "$" + dec(int32_t(i->Val));
  if (const PCRel* r = arg.as<PCRel>()) {
    uint32_t target = uint32_t(pc) + 8 + uint32_t(r->Off);
    auto [name, base] = lookup ? lookup(target) : noSymbol(target);
    if (!name.empty() && base == target) return name + "(SB)";
    return hex(target);
  }
  if (const Reg* r = arg.as<Reg>(); r != nullptr && *r < 16) return "R" + dec(*r);
  if (const RegList* l = arg.as<RegList>()) {
    std::string s = "[";
    for (int i = 0; i < 16;) {
      if ((l->Bits >> i & 1) == 0) {
        i++;
        continue;
      }
      int j = i;
      while (j + 1 < 16 && (l->Bits >> (j + 1) & 1)) j++;
      if (s.size() > 1) s += ",";
      s += i == j ? "R" + dec(i) : "R" + dec(i) + "-R" + dec(j);
      i = j + 1;
    }
    return s + "]";
  }
  if (const RegShift* r = arg.as<RegShift>())
    return "R" + dec(r->Reg) + shiftOp(r->Shift) + "$" + dec(r->Count);
  if (const RegShiftReg* r = arg.as<RegShiftReg>())
    return "R" + dec(r->Reg) + shiftOp(r->Shift) + "R" + dec(r->RegCount);
  return upper(arg.String());
}

std::string KaSyntax(const Inst& inst, uint64_t pc, const SymLookup& lookup, io::ReaderAt* text) {
  static const SymLookup none = noSymbol;
  const SymLookup& look = lookup ? lookup : none;
  std::string op = String(inst.Op);
  Op g = group(inst.Op);

  std::vector<std::string> args;
  for (const Arg& a : inst.Args) {
    if (a.empty()) break;
    args.push_back(plan9Arg(inst, pc, look, a));
  }

  std::string suffix;
  if (isLoadStore(g)) {
    Reg r = R0;
    if (const Reg* p = inst.Args[0].as<Reg>()) r = *p;
    Mem m;
    if (const Mem* p = inst.Args[1].as<Mem>()) m = *p;
    bool replaced = false;
    if (g == LDR_EQ && r == PC && m.Base == SP && m.Sign == 0 && m.Mode == AddrPostIndex)
      return "RET" + op.substr(3) + " #" + dec(m.Offset);
    if ((g == LDR_EQ || g == LDRB_EQ || g == LDRH_EQ) && m.Base == PC && m.Sign == 0 &&
        m.Mode == AddrOffset && text != nullptr && args.size() > 1)
      replaced = literal(g, m, pc, look, text, &args[1]);
    if (m.Mode == AddrPostIndex) suffix = ".P";
    else if (m.Mode == AddrPreIndex || m.Mode == AddrLDM_WB) suffix = ".W";
    if (!replaced && args.size() > 1) args[1] = memText(m);
  }

  std::reverse(args.begin(), args.end());

  if (g == MOV_EQ) {
    op = "MOVW" + op.substr(3);
  } else if (g == LDR_EQ || g == STR_EQ) {
    op = "MOVW" + op.substr(3) + suffix;
  } else if (g == LDRB_EQ || g == LDRH_EQ || g == STRB_EQ || g == STRH_EQ) {
    op = std::string(g == LDRB_EQ || g == STRB_EQ ? "MOVB" : "MOVH") + op.substr(4) + suffix;
  }
  if ((g == STR_EQ || g == STRB_EQ || g == STRH_EQ) && args.size() >= 2)
    std::swap(args[0], args[1]);

  std::string s = op;
  for (size_t i = 0; i < args.size(); i++) {
    s += i == 0 ? " " : ", ";
    s += args[i];
  }
  return s;
}

}  // namespace armasm

// The toolchain's assembler syntax: upper-case names (some replaced by the
// toolchain's own), "$" before immediates, displacement(base) memory
// operands, the destination last and branch targets named by symbol.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "arch/ppc64/ppc64asm/inst.h"
#include "arch/ppc64/ppc64asm/text.h"

namespace ppc64asm {

namespace {

[[noreturn]] void internalError(const char* msg) {
  std::fprintf(stderr, "%s\n", msg);
  std::abort();
}

const char* const condBitNames[4] = {"LT", "GT", "EQ", "SO"};

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The upper-cased plain names of the registers.
std::string regName(Reg r) {
  static const std::array<std::string, VS63 + 1> names = [] {
    std::array<std::string, VS63 + 1> n;
    for (int i = 0; i < int(n.size()); i++) n[i] = upper(String(Reg(i)));
    return n;
  }();
  return r <= VS63 ? names[r] : upper(String(r));
}


bool isEmpty(const Arg& a) { return std::holds_alternative<std::monostate>(a); }

// The operation names of the assembler syntax, by operation.
const std::array<std::string, kNumOps + 1>& opNames() {
  static const std::array<std::string, kNumOps + 1> names = [] {
    std::array<std::string, kNumOps + 1> n;
    for (int op = 1; op <= kNumOps; op++) n[op] = upper(opstr[op]);
    for (const auto& [op, name] : plan9OpMap()) n[op] = name;
    return n;
  }();
  return names;
}

// Stores whose operands print in table order: source first, then memory.
bool storeInOperandOrder(Op op) {
  switch (op) {
    case STB: case STBU: case STBX: case STBUX: case STH: case STHU: case STHX: case STHUX:
    case STW: case STWU: case STWX: case STWUX: case STD: case STDU: case STDX: case STDUX:
    case STQ: case STHBRX: case STWBRX:
      return true;
    default:
      return false;
  }
}

int32_t branchOptions(const Inst& inst) {
  const Imm* bo = std::get_if<Imm>(&inst.Args[0]);
  if (bo == nullptr) internalError("wrong table: conditional branch without options");
  return int32_t(*bo);
}

}  // namespace

const std::map<Op, std::string>& plan9OpMap() {
  static const std::map<Op, std::string> m = {
      {LWARX, "LWAR"},   {STWCX_CC, "STWCCC"}, {LDARX, "LDAR"},   {STDCX_CC, "STDCCC"},
      {LHARX, "LHAR"},   {STHCX_CC, "STHCCC"}, {LBARX, "LBAR"},   {STBCX_CC, "STBCCC"},
      {ADDI, "ADD"},     {ADD_CC, "ADDCC"},    {LBZ, "MOVBZ"},    {STB, "MOVB"},
      {LBZU, "MOVBZU"},  {STBU, "MOVBU"},      {LHZ, "MOVHZ"},    {LHA, "MOVH"},
      {STH, "MOVH"},     {LHZU, "MOVHZU"},     {STHU, "MOVHU"},   {LI, "MOVD"},
      {LIS, "ADDIS"},    {LWZ, "MOVWZ"},       {LWA, "MOVW"},     {STW, "MOVW"},
      {LWZU, "MOVWZU"},  {STWU, "MOVWU"},      {LD, "MOVD"},      {STD, "MOVD"},
      {LDU, "MOVDU"},    {STDU, "MOVDU"},      {MTSPR, "MOVD"},   {MFSPR, "MOVD"},
      {B, "BR"},         {BL, "CALL"},         {CMPLD, "CMPU"},   {CMPLW, "CMPWU"},
      {CMPD, "CMP"},     {CMPW, "CMPW"},
  };
  return m;
}

const std::map<std::string, std::string>& revCondMap() {
  static const std::map<std::string, std::string> m = {{"LT", "GE"}, {"GT", "LE"}, {"EQ", "NE"}};
  return m;
}

bool isLoadStoreOp(Op op) { return op >= LBZ && op <= STWBRX; }

void removeArg(Inst* inst, int index) {
  for (size_t i = size_t(index); i + 1 < inst->Args.size(); i++) inst->Args[i] = inst->Args[i + 1];
  inst->Args.back() = std::monostate{};
}

std::string plan9Arg(Inst* inst, int argIndex, uint64_t pc, const Arg& arg,
                     const SymLookup& symname) {
  if (std::holds_alternative<Offset>(arg) &&
      (size_t(argIndex) + 1 >= inst->Args.size() || isEmpty(inst->Args[argIndex + 1])))
    internalError("wrong table: offset not followed by register");

  std::string s;
  if (const Reg* r = std::get_if<Reg>(&arg)) {
    if (isLoadStoreOp(inst->Op) && argIndex == 1 && *r == R0) return "0";
    if (*r == R30) return "g";
    return regName(*r);
  }
  if (const CondReg* c = std::get_if<CondReg>(&arg)) {
    int v = *c;
    if (*c == CR0 && std::strncmp(opstr[inst->Op], "cmp", 3) == 0) return "";
    if (v >= CR0) {
      s = "CR";
      appendDec(s, v - CR0);
      return s;
    }
    if (v >= Cond0LT) {
      int field = (v - 1) / 4;
      const char* bit = condBitNames[(v - 1) % 4];
      if (field == 0) return bit;
      s = "4*CR";
      appendDec(s, field);
      s += '+';
      s += bit;
      return s;
    }
    return String(*c);
  }
  if (const Imm* i = std::get_if<Imm>(&arg)) {
    s = "$";
    appendDec(s, int32_t(*i));
    return s;
  }
  if (const SpReg* sp = std::get_if<SpReg>(&arg)) {
    switch (uint16_t(*sp)) {
      case 8: return "LR";
      case 9: return "CTR";
      default:
        s = "SPR(";
        appendDec(s, uint16_t(*sp));
        return s + ")";
    }
  }
  if (const PCRel* p = std::get_if<PCRel>(&arg)) {
    uint64_t target = pc + uint64_t(int64_t(int32_t(*p)));
    if (symname) {
      auto [name, base] = symname(target);
      if (!name.empty() && base == target) return name + "(SB)";
    }
    appendHex(s, target, false);
    return s;
  }
  if (const Label* l = std::get_if<Label>(&arg)) {
    appendSignedHex(s, int32_t(uint32_t(*l)));
    return s;
  }
  if (const Offset* o = std::get_if<Offset>(&arg)) {
    const Reg* base = std::get_if<Reg>(&inst->Args[argIndex + 1]);
    if (base == nullptr) internalError("wrong table: offset not followed by register");
    Reg r = *base;
    removeArg(inst, argIndex + 1);
    appendDec(s, int32_t(*o));
    if (r == R0) return s + "(0)";
    s += "(R";
    appendDec(s, int(r) - R0);
    return s + ")";
  }
  return "??" "?(" + String(arg) + ")";
}

std::string KaSyntax(const Inst& inst, uint64_t pc, const SymLookup& symname) {
  if (inst.Op == 0) return "?";
  Inst work = inst;
  std::array<std::string, 5> args;
  size_t n = 0;
  for (size_t i = 0; i < work.Args.size() && !isEmpty(work.Args[i]); i++) {
    std::string a = plan9Arg(&work, int(i), pc, work.Args[i], symname);
    if (!a.empty()) args[n++] = std::move(a);
  }
  const std::string& op = opNames()[inst.Op];
  std::string out;
  out.reserve(48);
  auto layout = [&](bool destinationLast) {
    out = op;
    if (n == 0) return out;
    out += ' ';
    size_t from = destinationLast && n >= 2 ? 1 : 0;
    for (size_t i = from; i < n; i++) {
      if (i > from) out += ", ";
      out += args[i];
    }
    if (from == 1) {
      out += ", ";
      out += args[0];
    }
    return out;
  };

  switch (inst.Op) {
    case BC: {
      int32_t bo = branchOptions(inst);
      if ((bo & 0x1c) == 12 && n >= 3) return "B" + args[1] + " " + args[2];
      if ((bo & 0x1c) == 4 && n >= 3) {
        auto it = revCondMap().find(args[1]);
        if (it != revCondMap().end()) return "B" + it->second + " " + args[2];
      }
      return layout(false);
    }
    case BCLR:
      if ((branchOptions(inst) & 20) == 20) return "RET";
      return layout(false);
    case BCCTR:
      if ((branchOptions(inst) & 20) == 20) return "BR (CTR)";
      return layout(false);
    case BCCTRL:
      if ((branchOptions(inst) & 20) == 20) return "BL (CTR)";
      return layout(false);
    case BCA: case BCL: case BCLA: case BCLRL: case BCTAR: case BCTARL:
      return layout(false);
    default:
      return layout(!storeInOperandOrder(inst.Op));
  }
}

}  // namespace ppc64asm

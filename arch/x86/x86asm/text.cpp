// Plain text forms of instructions and their parts: the manufacturer's
// operand order, destination first.
#include "arch/x86/x86asm/inst.h"
#include "arch/x86/x86asm/numfmt.h"
#include "arch/x86/x86asm/tables.h"

namespace x86asm {

namespace {

struct prefixName {
  uint16_t value;
  const char* name;
};

const prefixName prefixNames[] = {
    {PrefixCS, "CS"},         {PrefixDS, "DS"},         {PrefixES, "ES"},
    {PrefixFS, "FS"},         {PrefixGS, "GS"},         {PrefixSS, "SS"},
    {PrefixLOCK, "LOCK"},     {PrefixREP, "REP"},       {PrefixREPN, "REPN"},
    {PrefixAddrSize, "ADDRSIZE"}, {PrefixDataSize, "DATASIZE"},
    {PrefixAddr16, "ADDR16"}, {PrefixData16, "DATA16"}, {PrefixAddr32, "ADDR32"},
    {PrefixData32, "DATA32"}, {PrefixBND, "BND"},       {PrefixXACQUIRE, "XACQUIRE"},
    {PrefixXRELEASE, "XRELEASE"}, {PrefixREX, "REX"},   {PrefixPT, "PT"},
    {PrefixPN, "PN"},
};

}  // namespace

std::string String(Prefix p) {
  uint16_t v = p & ~prefixFlags;
  for (const auto& n : prefixNames) {
    if (n.value == v) return n.name;
  }
  if (IsREX(static_cast<Prefix>(v))) {
    std::string s = "REX.";
    if (v & PrefixREXW) s += 'W';
    if (v & PrefixREXR) s += 'R';
    if (v & PrefixREXX) s += 'X';
    if (v & PrefixREXB) s += 'B';
    return s;
  }
  std::string s = "Prefix(";
  appendHex(s, v);
  return s + ")";
}

std::string String(Op op) {
  if (op < numOps && opNames[op][0] != '\0') return opNames[op];
  std::string s = "Op(";
  appendDec(s, op, false);
  return s + ")";
}

std::string String(Reg r) {
  if (r < numRegs && regNames[r][0] != '\0') return regNames[r];
  std::string s = "Reg(";
  appendDec(s, r, false);
  return s + ")";
}

std::string String(const Mem& m) {
  std::string s = "[";
  if (m.Base != 0) s += String(m.Base);
  bool index = m.Scale != 0 && m.Index != 0;
  if (index) {
    if (m.Base != 0) s += '+';
    if (m.Scale > 1) {
      appendDec(s, m.Scale, false);
      s += '*';
    }
    s += String(m.Index);
  }
  if (m.Disp != 0 || (m.Base == 0 && !index)) appendSignedHex(s, m.Disp, true);
  return s + "]";
}

std::string String(Rel r) {
  std::string s = ".";
  appendDec(s, r.Off, true);
  return s;
}

std::string String(Imm i) {
  std::string s;
  appendSignedHex(s, i.Val, false);
  return s;
}

std::string String(const Arg& a) {
  switch (a.kind()) {
    case Arg::Kind::Reg: return String(a.reg());
    case Arg::Kind::Mem: return String(a.mem());
    case Arg::Kind::Rel: return String(a.rel());
    case Arg::Kind::Imm: return String(a.imm());
    case Arg::Kind::None: break;
  }
  return "";
}

std::string String(const Inst& inst) {
  std::string s;
  for (Prefix p : inst.Prefix) {
    if (p == 0) break;
    if (p & PrefixImplicit) continue;
    s += String(p);
    s += ' ';
  }
  s += String(inst.Op);
  const char* sep = " ";
  for (const Arg& a : inst.Args) {
    if (Empty(a)) break;
    s += sep;
    s += String(a);
    sep = ", ";
  }
  return s;
}

std::string Inst::String() const { return x86asm::String(*this); }

}  // namespace x86asm

// Bit-field extraction and the plain text forms of the instruction model.
#include <cstdio>
#include <cstdlib>

#include "arch/ppc64/ppc64asm/inst.h"
#include "arch/ppc64/ppc64asm/text.h"
#include "lib/fmt/fmt.h"

namespace ppc64asm {

namespace {

const char* const condBitNames[4] = {"LT", "GT", "EQ", "SO"};

const char* const argTypeNames[] = {"Unknown",     "PCRel",      "Label",        "Reg",
                                    "CondRegBit",  "CondRegField", "FPReg",      "VecReg",
                                    "VecSReg",     "SpReg",      "ImmSigned",    "ImmUnsigned",
                                    "Offset"};

std::string numbered(const char* prefix, int64_t v, const char* suffix = "") {
  std::string s = prefix;
  appendDec(s, v);
  return s + suffix;
}

[[noreturn]] void invalidField(const BitField& f) {
  std::fprintf(stderr, "invalid bitfiled %s\n", String(f).c_str());
  std::abort();
}

}  // namespace

uint32_t BitField::Parse(uint32_t i) const {
  if (Bits == 0 || Bits > 32 || Offs > 31 || Offs + Bits > 32) invalidField(*this);
  uint32_t v = i >> (32 - Offs - Bits);
  return Bits == 32 ? v : v & ((uint32_t(1) << Bits) - 1);
}

uint32_t BitFields::Parse(uint32_t i) const {
  uint64_t v = 0;
  for (const BitField& f : fields()) v = v << f.Bits | f.Parse(i);
  return uint32_t(v);
}

int32_t BitFields::ParseSigned(uint32_t i) const {
  int width = 0;
  for (const BitField& f : fields()) width += f.Bits;
  if (width == 0) return 0;
  uint32_t v = Parse(i);
  if (width >= 32) return int32_t(v);
  uint32_t sign = uint32_t(1) << (width - 1);
  return int32_t((v ^ sign) - sign);
}

Arg argField::Parse(uint32_t i) const {
  // Shifting by 32 or more clears the value.
  auto shifted = [this](uint32_t v) { return Shift >= 32 ? 0 : v << Shift; };
  switch (Type) {
    case TypeReg: return Reg(R0 + BitFields.Parse(i));
    case TypeFPReg: return Reg(F0 + BitFields.Parse(i));
    case TypeVecReg: return Reg(V0 + BitFields.Parse(i));
    case TypeVecSReg: return Reg(VS0 + BitFields.Parse(i));
    case TypeCondRegBit: return CondReg(Cond0LT + BitFields.Parse(i));
    case TypeCondRegField: return CondReg(CR0 + BitFields.Parse(i));
    case TypeSpReg: return SpReg(BitFields.Parse(i));
    case TypeImmSigned: return Imm(int32_t(shifted(uint32_t(BitFields.ParseSigned(i)))));
    case TypeImmUnsigned: return Imm(int32_t(shifted(BitFields.Parse(i))));
    case TypePCRel: return PCRel(int32_t(shifted(uint32_t(BitFields.ParseSigned(i)))));
    case TypeLabel: return Label(shifted(uint32_t(BitFields.ParseSigned(i))));
    case TypeOffset: return Offset(int32_t(shifted(uint32_t(BitFields.ParseSigned(i)))));
    default: return std::monostate{};
  }
}

std::string String(Op op) {
  if (op >= 1 && op <= kNumOps) return opstr[op];
  return fmt::Sprintf("Op(%d)", int(op));
}

std::string String(Reg r) {
  int v = r;
  if (v >= R0 && v <= R31) return numbered("r", v - R0);
  if (v >= F0 && v <= F31) return numbered("f", v - F0);
  if (v >= V0 && v <= V31) return numbered("v", v - V0);
  if (v >= VS0 && v <= VS63) return numbered("vs", v - VS0);
  return numbered("Reg(", v, ")");
}

std::string String(CondReg c) {
  int v = c;
  if (v >= CR0) return numbered("CR", v - CR0);
  if (v >= Cond0LT) return numbered("Cond", (v - 1) / 4, condBitNames[(v - 1) % 4]);
  return numbered("CondReg(", v, ")");
}

std::string String(SpReg s) { return numbered("SpReg(", uint16_t(s), ")"); }
std::string String(Imm i) { return numbered("", int32_t(i)); }

std::string String(PCRel p) {
  std::string s = "PC";
  appendSignedHex(s, int32_t(p), true);
  return s;
}

std::string String(Label l) {
  std::string s;
  appendHex(s, uint32_t(l), false);
  return s;
}

std::string String(Offset o) {
  std::string s;
  appendDec(s, int32_t(o), true);
  return s;
}

std::string String(const Arg& a) {
  return std::visit(
      [](auto v) -> std::string {
        if constexpr (std::is_same_v<decltype(v), std::monostate>)
          return "";
        else
          return String(v);
      },
      a);
}

std::string String(ArgType t) {
  if (t >= TypeUnknown && t <= TypeOffset) return argTypeNames[t];
  return fmt::Sprintf("ArgType(%d)", int(t));
}

std::string KaString(ArgType t) {
  if (t > TypeUnknown && t <= TypeOffset) return std::string("Type") + argTypeNames[t];
  return String(t);
}

std::string String(const BitField& f) {
  if (f.Bits == 0) return fmt::Sprintf("[%d, len=0]", f.Offs);
  if (f.Bits == 1) return fmt::Sprintf("[%d]", f.Offs);
  return fmt::Sprintf("[%d:%d]", f.Offs, f.Offs + f.Bits - 1);
}

std::string String(const BitFields& f) {
  std::string s = "<";
  for (size_t i = 0; i < f.fields().size(); i++) {
    if (i > 0) s += '|';
    s += String(f.fields()[i]);
  }
  return s + ">";
}

std::string String(const argField& f) { return String(f.BitFields); }

std::string String(const Inst& inst) {
  std::string s = String(inst.Op);
  for (size_t i = 0; i < inst.Args.size(); i++) {
    if (std::holds_alternative<std::monostate>(inst.Args[i])) break;
    s += i == 0 ? " " : ", ";
    s += String(inst.Args[i]);
  }
  return s;
}

}  // namespace ppc64asm

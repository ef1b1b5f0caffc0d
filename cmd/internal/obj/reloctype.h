// The toolchain's numbered relocation types: how the linker patches the
// bytes that refer to a symbol. The numbers are stored in object files.
#pragma once

#include <cstdint>
#include <string>

namespace obj {

enum RelocType : int32_t {
  R_ADDR = 1,
  R_ADDRPOWER,
  R_ADDRARM64,
  R_ADDRMIPS,
  R_ADDROFF,
  R_WEAKADDROFF,
  R_SIZE,
  R_CALL,
  R_CALLARM,
  R_CALLARM64,
  R_CALLIND,
  R_CALLPOWER,
  R_CALLMIPS,
  R_CONST,
  R_PCREL,
  R_TLS_LE,
  R_TLS_IE,
  R_GOTOFF,
  R_PLT0,
  R_PLT1,
  R_PLT2,
  R_USEFIELD,
  R_USETYPE,
  R_METHODOFF,
  R_POWER_TOC,
  R_GOTPCREL,
  R_JMPMIPS,
  R_DWARFREF,
  R_ARM64_TLS_LE,
  R_ARM64_TLS_IE,
  R_ARM64_GOTPCREL,
  R_POWER_TLS_LE,
  R_POWER_TLS_IE,
  R_POWER_TLS,
  R_ADDRPOWER_DS,
  R_ADDRPOWER_GOT,
  R_ADDRPOWER_PCREL,
  R_ADDRPOWER_TOCREL,
  R_ADDRPOWER_TOCREL_DS,
  R_PCRELDBL,
  R_ADDRMIPSU,
  R_ADDRMIPSTLS,
};

// The type's name, or "RelocType(%d)" for 0 and values without one.
std::string String(RelocType t);

}  // namespace obj

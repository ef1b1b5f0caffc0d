// The toolchain's numbered symbol kinds: which part of the final image a
// symbol belongs to. The numbers are stored in object files.
#pragma once

#include <cstdint>
#include <string>

namespace obj {

enum SymKind : int16_t {
  Sxxx,
  STEXT,
  SELFRXSECT,
  STYPE,
  SSTRING,
  SKASTRING,
  SKAFUNC,
  SGCBITS,
  SRODATA,
  SFUNCTAB,
  SELFROSECT,
  SMACHOPLT,
  STYPERELRO,
  SSTRINGRELRO,
  SKASTRINGRELRO,
  SKAFUNCRELRO,
  SGCBITSRELRO,
  SRODATARELRO,
  SFUNCTABRELRO,
  STYPELINK,
  SITABLINK,
  SSYMTAB,
  SPCLNTAB,
  SELFSECT,
  SMACHO,
  SMACHOGOT,
  SWINDOWS,
  SELFGOT,
  SNOPTRDATA,
  SINITARR,
  SDATA,
  SBSS,
  SNOPTRBSS,
  STLSBSS,
  SXREF,
  SMACHOSYMSTR,
  SMACHOSYMTAB,
  SMACHOINDIRECTPLT,
  SMACHOINDIRECTGOT,
  SFILE,
  SFILEPATH,
  SCONST,
  SDYNIMPORT,
  SHOSTOBJ,
  SDWARFSECT,
  SDWARFINFO,
};

// The kind's name, or "SymKind(%d)" for a value without one.
std::string String(SymKind k);

}  // namespace obj

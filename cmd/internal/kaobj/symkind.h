// Symbol kinds as object files store them. The numbers are those of the
// toolchain's full kind list; only the kinds an object file can hold are
// named here.
#pragma once

#include <cstdint>
#include <string>

namespace kaobj {

enum SymKind : int32_t {
  STEXT = 1,
  SELFRXSECT = 2,
  STYPE = 3,
  SSTRING = 4,
  SKASTRING = 5,
  SKAFUNC = 6,
  SRODATA = 8,
  SFUNCTAB = 9,
  SELFROSECT = 10,
  SMACHOPLT = 11,
  STYPELINK = 19,
  SITABLINK = 20,
  SSYMTAB = 21,
  SPCLNTAB = 22,
  SELFSECT = 23,
  SMACHO = 24,
  SMACHOGOT = 25,
  SWINDOWS = 26,
  SNOPTRDATA = 28,
  SINITARR = 29,
  SDATA = 30,
  SBSS = 31,
  SNOPTRBSS = 32,
  STLSBSS = 33,
  SXREF = 34,
  SMACHOSYMSTR = 35,
  SMACHOSYMTAB = 36,
  SMACHOINDIRECTPLT = 37,
  SMACHOINDIRECTGOT = 38,
  SFILE = 39,
  SFILEPATH = 40,
  SCONST = 41,
  SDYNIMPORT = 42,
  SHOSTOBJ = 43,
};

// The kind's name: empty for the unnamed values below 44, "SymKind(%d)"
// for negative values and 44 and above.
std::string String(SymKind k);

}  // namespace kaobj

#include <string_view>

#include "cmd/internal/obj/reloctype.h"
#include "cmd/internal/obj/symkind.h"
#include "lib/fmt/fmt.h"

namespace obj {

namespace {

constexpr std::string_view symKindNames[] = {
    "Sxxx",           "STEXT",          "SELFRXSECT",        "STYPE",
    "SSTRING",        "SKASTRING",      "SKAFUNC",           "SGCBITS",
    "SRODATA",        "SFUNCTAB",       "SELFROSECT",        "SMACHOPLT",
    "STYPERELRO",     "SSTRINGRELRO",   "SKASTRINGRELRO",    "SKAFUNCRELRO",
    "SGCBITSRELRO",   "SRODATARELRO",   "SFUNCTABRELRO",     "STYPELINK",
    "SITABLINK",      "SSYMTAB",        "SPCLNTAB",          "SELFSECT",
    "SMACHO",         "SMACHOGOT",      "SWINDOWS",          "SELFGOT",
    "SNOPTRDATA",     "SINITARR",       "SDATA",             "SBSS",
    "SNOPTRBSS",      "STLSBSS",        "SXREF",             "SMACHOSYMSTR",
    "SMACHOSYMTAB",   "SMACHOINDIRECTPLT", "SMACHOINDIRECTGOT", "SFILE",
    "SFILEPATH",      "SCONST",         "SDYNIMPORT",        "SHOSTOBJ",
    "SDWARFSECT",     "SDWARFINFO",
};
static_assert(std::size(symKindNames) == SDWARFINFO + 1);

// Index 0 is unnamed; names start at R_ADDR.
constexpr std::string_view relocTypeNames[] = {
    "",
    "R_ADDR",           "R_ADDRPOWER",        "R_ADDRARM64",           "R_ADDRMIPS",
    "R_ADDROFF",        "R_WEAKADDROFF",      "R_SIZE",                "R_CALL",
    "R_CALLARM",        "R_CALLARM64",        "R_CALLIND",             "R_CALLPOWER",
    "R_CALLMIPS",       "R_CONST",            "R_PCREL",               "R_TLS_LE",
    "R_TLS_IE",         "R_GOTOFF",           "R_PLT0",                "R_PLT1",
    "R_PLT2",           "R_USEFIELD",         "R_USETYPE",             "R_METHODOFF",
    "R_POWER_TOC",      "R_GOTPCREL",         "R_JMPMIPS",             "R_DWARFREF",
    "R_ARM64_TLS_LE",   "R_ARM64_TLS_IE",     "R_ARM64_GOTPCREL",      "R_POWER_TLS_LE",
    "R_POWER_TLS_IE",   "R_POWER_TLS",        "R_ADDRPOWER_DS",        "R_ADDRPOWER_GOT",
    "R_ADDRPOWER_PCREL", "R_ADDRPOWER_TOCREL", "R_ADDRPOWER_TOCREL_DS", "R_PCRELDBL",
    "R_ADDRMIPSU",      "R_ADDRMIPSTLS",
};
static_assert(std::size(relocTypeNames) == R_ADDRMIPSTLS + 1);

}  // namespace

std::string String(SymKind k) {
  if (k >= 0 && static_cast<size_t>(k) < std::size(symKindNames))
    return std::string(symKindNames[k]);
  return fmt::Sprintf("SymKind(%d)", static_cast<int>(k));
}

std::string String(RelocType t) {
  if (t >= R_ADDR && static_cast<size_t>(t) < std::size(relocTypeNames))
    return std::string(relocTypeNames[t]);
  return fmt::Sprintf("RelocType(%d)", static_cast<int>(t));
}

}  // namespace obj

#include "cmd/internal/kaobj/symkind.h"

#include <string_view>

#include "cmd/internal/obj/symkind.h"
#include "lib/fmt/fmt.h"

namespace kaobj {

namespace {

constexpr std::string_view symKindNames[] = {
    "",           "STEXT",        "SELFRXSECT",   "STYPE",
    "SSTRING",    "SKASTRING",    "SKAFUNC",      "",
    "SRODATA",    "SFUNCTAB",     "SELFROSECT",   "SMACHOPLT",
    "",           "",             "",             "",
    "",           "",             "",             "STYPELINK",
    "SITABLINK",  "SSYMTAB",      "SPCLNTAB",     "SELFSECT",
    "SMACHO",     "SMACHOGOT",    "SWINDOWS",     "",
    "SNOPTRDATA", "SINITARR",     "SDATA",        "SBSS",
    "SNOPTRBSS",  "STLSBSS",      "SXREF",        "SMACHOSYMSTR",
    "SMACHOSYMTAB", "SMACHOINDIRECTPLT", "SMACHOINDIRECTGOT", "SFILE",
    "SFILEPATH",  "SCONST",       "SDYNIMPORT",   "SHOSTOBJ",
};
static_assert(std::size(symKindNames) == 44);

// The named constants must keep the numbers of the full kind list.
constexpr bool same(int a, int b) { return a == b; }
static_assert(same(STEXT, obj::STEXT) && same(SELFRXSECT, obj::SELFRXSECT) && same(STYPE, obj::STYPE) &&
              same(SSTRING, obj::SSTRING) && same(SKASTRING, obj::SKASTRING) && same(SKAFUNC, obj::SKAFUNC) &&
              same(SRODATA, obj::SRODATA) && same(SFUNCTAB, obj::SFUNCTAB) &&
              same(SELFROSECT, obj::SELFROSECT) && same(SMACHOPLT, obj::SMACHOPLT) &&
              same(STYPELINK, obj::STYPELINK) && same(SITABLINK, obj::SITABLINK) &&
              same(SSYMTAB, obj::SSYMTAB) && same(SPCLNTAB, obj::SPCLNTAB) && same(SELFSECT, obj::SELFSECT) &&
              same(SMACHO, obj::SMACHO) && same(SMACHOGOT, obj::SMACHOGOT) && same(SWINDOWS, obj::SWINDOWS) &&
              same(SNOPTRDATA, obj::SNOPTRDATA) && same(SINITARR, obj::SINITARR) && same(SDATA, obj::SDATA) &&
              same(SBSS, obj::SBSS) && same(SNOPTRBSS, obj::SNOPTRBSS) && same(STLSBSS, obj::STLSBSS) &&
              same(SXREF, obj::SXREF) && same(SMACHOSYMSTR, obj::SMACHOSYMSTR) &&
              same(SMACHOSYMTAB, obj::SMACHOSYMTAB) && same(SMACHOINDIRECTPLT, obj::SMACHOINDIRECTPLT) &&
              same(SMACHOINDIRECTGOT, obj::SMACHOINDIRECTGOT) && same(SFILE, obj::SFILE) &&
              same(SFILEPATH, obj::SFILEPATH) && same(SCONST, obj::SCONST) &&
              same(SDYNIMPORT, obj::SDYNIMPORT) && same(SHOSTOBJ, obj::SHOSTOBJ));

}  // namespace

std::string String(SymKind k) {
  if (k >= 0 && static_cast<size_t>(k) < std::size(symKindNames)) return std::string(symKindNames[k]);
  return fmt::Sprintf("SymKind(%d)", static_cast<int>(k));
}

}  // namespace kaobj

#include "lib/dwarf/dwarf.h"

namespace dwarf {

const errors::Error ErrNoData = errors::New("no DWARF data");

bool IsDebugSection(std::string_view name, std::string_view* shortName) {
  for (std::string_view prefix : {".debug_", ".zdebug_"}) {
    if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix) {
      if (shortName) *shortName = name.substr(prefix.size());
      return true;
    }
  }
  return false;
}

const Section* Data::Find(std::string_view name) const {
  std::string_view want = name;
  if (std::string_view s; IsDebugSection(name, &s)) want = s;
  for (const Section& sec : sections_) {
    std::string_view have;
    if (IsDebugSection(sec.Name, &have) && have == want) return &sec;
  }
  return nullptr;
}

}  // namespace dwarf

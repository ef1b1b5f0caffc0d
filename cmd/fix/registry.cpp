// The registry of fixes, the rule that selects which of them run, and the
// usage text that lists them.
#include <algorithm>
#include <string>

#include "cmd/fix/fix.h"

namespace fix {

std::vector<fix> fixes;

void registerFix(const fix& f) { fixes.push_back(f); }

void registerAll() {
  registerFix(contextFix);
  registerFix(katypesFix);
  registerFix(netipv6zoneFix);
  registerFix(printerconfigFix);
}

nameSet makeNameSet(std::string_view text) {
  nameSet s;
  s.present = true;
  for (;;) {
    size_t comma = text.find(',');
    s.names.emplace(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return s;
}

bool selected(const fix& f, const nameSet& allowed, const nameSet& force) {
  if (allowed.present && !allowed.contains(f.name)) return false;
  return !f.disabled || force.contains(f.name);
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Every line of a description is indented by one tab.
std::string indented(const std::string& desc) {
  size_t b = 0, e = desc.size();
  while (b < e && isSpace(desc[b])) b++;
  while (e > b && isSpace(desc[e - 1])) e--;
  std::string out;
  for (size_t i = b; i < e; i++) {
    out += desc[i];
    if (desc[i] == '\n') out += '\t';
  }
  return out;
}

}  // namespace

std::string usageText(const std::string& flagListing) {
  std::string out = "usage: ka tool fix [-diff] [-r fixname,...] [-force fixname,...] [path ...]\n";
  out += flagListing;
  out += "\nAvailable rewrites are:\n";
  std::sort(fixes.begin(), fixes.end(), byName());
  for (const fix& f : fixes) {
    out += "\n" + f.name + (f.disabled ? " (disabled)" : "") + "\n";
    out += "\t" + indented(f.desc) + "\n";
  }
  return out;
}

}  // namespace fix

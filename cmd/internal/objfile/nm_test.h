// llvm-nm as the oracle of the adapters' tests: its output over a file,
// and the name and value of each entry of its portable form.
#pragma once

#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace objfile {

// commandOutput runs cmd under the shell and returns its standard output.
inline std::string commandOutput(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  pclose(p);
  return out;
}

// nmLines runs llvm-nm with flags over path and returns the lines it
// prints; what it says on standard error is dropped.
inline std::vector<std::string> nmLines(const std::string& flags, const std::string& path) {
  std::istringstream in(commandOutput("llvm-nm " + flags + " '" + path + "' 2>/dev/null"));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// words splits line at its blanks.
inline std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

using nameValues = std::multiset<std::pair<std::string, uint64_t>>;

// nmNameValues is llvm-nm's portable form, "name type [value ...]" with the
// value in hex, as names and values. The headers it prints before each
// member of an archive ("name:") and the blank lines around them are left
// out.
inline nameValues nmNameValues(const std::string& path) {
  nameValues out;
  for (const std::string& line : nmLines("-a -P --no-sort", path)) {
    if (line.empty() || line.back() == ':') continue;
    std::istringstream fields(line);
    std::string name, type, value;
    fields >> name >> type >> value;
    out.emplace(name, value.empty() ? 0 : std::stoull(value, nullptr, 16));
  }
  return out;
}

}  // namespace objfile

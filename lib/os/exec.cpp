#include "lib/os/exec.h"

#include "lib/os/exec_impl.h"
#include "lib/os/os.h"

namespace os {

std::vector<std::string> splitList(const std::string& list, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t end = list.find(sep, start);
    out.push_back(list.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return out;
    start = end + 1;
  }
}

errors::Result<std::string> LookPath(const std::string& file) {
  std::string found;
  if (file.find_first_of(pathChars) != std::string::npos) {
    if (findExecutable(file, found)) return found;
    return errors::New("exec " + file + ": not an executable file");
  }
  for (const std::string& dir : searchDirs()) {
    if (findExecutable(JoinPath(dir, file), found)) return found;
  }
  return errors::New("exec " + file + ": executable file not found in the search path");
}

errors::Result<std::string> CombinedOutput(const std::string& program, const std::vector<std::string>& args) {
  auto found = LookPath(program);
  if (found.err) return found.err;
  return startCombined(program, found.value, args);
}

}  // namespace os

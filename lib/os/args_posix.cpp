#include "lib/os/args.h"

namespace os {

std::vector<std::string> Args(int argc, char** argv) {
  if (argc < 1) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace os

#include <windows.h>

#include "lib/os/args.h"
#include "lib/os/win.h"

namespace os {

std::vector<std::string> Args(int, char**) {
  return ExpandArgs(SplitCommandLine(narrow(GetCommandLineW())));
}

}  // namespace os

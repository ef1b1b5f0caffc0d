#include <cerrno>
#include <cstdio>

#include "cmd/disasm/disasm.h"
#include "lib/os/os.h"
#include "lib/os/stdio.h"

int main(int argc, char** argv) {
  os::BinaryStdio();
  std::vector<std::string> args(argv + 1, argv + argc);
  disasm::Output o;
  o.sink = [](std::string_view s) {
    if (std::fwrite(s.data(), 1, s.size(), stdout) == s.size() && std::fflush(stdout) == 0)
      return errors::Error();
    return os::SysError("write", "standard output", errno != 0 ? errno : EIO);
  };
  int status = disasm::run(args, o);
  std::fwrite(o.err.data(), 1, o.err.size(), stderr);
  return status;
}

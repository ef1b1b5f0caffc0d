#include <cstdio>

#include "cmd/disasm/disasm.h"
#include "lib/os/stdio.h"

int main(int argc, char** argv) {
  os::BinaryStdio();
  std::vector<std::string> args(argv + 1, argv + argc);
  disasm::Output o;
  int status = disasm::run(args, o);
  std::fwrite(o.out.data(), 1, o.out.size(), stdout);
  std::fflush(stdout);
  std::fwrite(o.err.data(), 1, o.err.size(), stderr);
  return status;
}

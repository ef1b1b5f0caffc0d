#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "cmd/disasm/disasm.h"
#include "lib/os/args.h"
#include "lib/os/os.h"
#include "lib/os/stdio.h"

int main(int argc, char** argv) {
  os::BinaryStdio();
  std::vector<std::string> args = os::Args(argc, argv);
  disasm::Output o;
  o.sink = [](std::string_view s) {
    if (std::fwrite(s.data(), 1, s.size(), stdout) == s.size() && std::fflush(stdout) == 0)
      return errors::Error();
    return os::SysError("write", "standard output", errno != 0 ? errno : EIO);
  };
  int status;
  // The one input too large for the memory there is has failed like any
  // other; what was listed before it ran out has gone out already.
  try {
    status = disasm::run(args, o);
  } catch (const std::bad_alloc&) {
    o.err += "disasm: out of memory\n";
    status = 1;
  } catch (const std::length_error&) {
    o.err += "disasm: input too large for this program\n";
    status = 1;
  }
  std::fwrite(o.err.data(), 1, o.err.size(), stderr);
  return status;
}

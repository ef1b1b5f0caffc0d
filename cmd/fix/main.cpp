#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmd/fix/fix.h"
#include "lib/os/args.h"
#include "lib/os/stdio.h"

int main(int argc, char** argv) {
  os::BinaryStdio();
  std::vector<std::string> args = os::Args(argc, argv);
  int status = fix::run(args);
  std::fflush(stdout);
  std::exit(status);
}

#include "cmd/internal/obj/settings.h"
#include "cmd/symlist/symlist.h"
#include "lib/os/stdio.h"

int main(int argc, char** argv) {
  os::BinaryStdio();
  // The toolchain's settings are read here, before the command defines its
  // flags; a bad setting ends the program at this point.
  obj::Init();
  symlist::defineFlags();
  return symlist::Main(argc, argv);
}

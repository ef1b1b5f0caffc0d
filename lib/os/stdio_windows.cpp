#include "lib/os/stdio.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace os {

namespace {

UINT savedOutputCP = 0;

void restoreOutputCP() { SetConsoleOutputCP(savedOutputCP); }

}  // namespace

void BinaryStdio() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  // Names and texts are UTF-8; a console shows them as such only in its
  // UTF-8 code page, which is the console's own setting and so is given
  // back on the way out.
  UINT cp = GetConsoleOutputCP();
  if (cp != 0 && cp != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    savedOutputCP = cp;
    std::atexit(restoreOutputCP);
  }
}

}  // namespace os

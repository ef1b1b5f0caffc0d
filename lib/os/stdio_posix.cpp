#include "lib/os/stdio.h"

namespace os {

void BinaryStdio() {}

}  // namespace os

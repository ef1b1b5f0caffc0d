#include <sys/wait.h>

#include "lib/testutil/status.h"

namespace testutil {

int exitStatus(int rc) { return rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1; }

}  // namespace testutil

#include "lib/testutil/status.h"

namespace testutil {

// The value is the program's exit code as it stands.
int exitStatus(int rc) { return rc; }

}  // namespace testutil

#include "lib/testutil/status.h"
#include "lib/testutil/testutil.h"

namespace testutil {

// The value is the program's exit code as it stands.
int exitStatus(int rc) { return rc; }

bool WithinAddressSpace(size_t, const std::function<bool()>& f) { return f(); }

}  // namespace testutil

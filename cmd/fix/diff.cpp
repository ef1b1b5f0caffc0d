// Showing a change as a unified diff, computed by the system's diff
// program over two temporary files.
#include "cmd/fix/fix.h"

namespace fix {

errors::Result<std::string> diff(std::string_view b1, std::string_view b2) { return srcdriver::Diff(b1, b2, "ka-fix"); }

}  // namespace fix

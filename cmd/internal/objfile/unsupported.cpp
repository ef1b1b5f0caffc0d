// Openers for the formats whose readers are not part of this build yet:
// they decline every file, so Open moves on to the next one.
#include "cmd/internal/objfile/openers.h"

namespace objfile {

errors::Result<std::unique_ptr<rawFile>> openPlan9(io::File&) {
  return errors::New("Plan 9 files not supported");
}

}  // namespace objfile

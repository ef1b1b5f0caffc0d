#include "arch/asmcommon/asmcommon.h"

namespace asmcommon {

const errors::Error& ErrTruncated() {
  static const errors::Error e = errors::New("truncated instruction");
  return e;
}

}  // namespace asmcommon

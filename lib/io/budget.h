// Budget bounds the bytes a reader copies out of its input when many
// entries may point at the same bytes: names in a string table can all
// share one long name, so what they add up to is not bounded by the file
// unless the reader bounds it. A sound file never comes near the bound; a
// crafted one cannot make memory grow with the square of its size.
#pragma once

#include <cstdint>

namespace io {

class Budget {
 public:
  explicit Budget(uint64_t bytes) : left_(bytes) {}

  // Take spends n bytes and reports whether they were left; when they were
  // not, nothing is spent.
  bool Take(uint64_t n) {
    if (n > left_) return false;
    left_ -= n;
    return true;
  }

 private:
  uint64_t left_;
};

}  // namespace io

// Reading a checked byte range of an input whose size is known, for the
// object-file readers: the bounds are checked before anything is allocated,
// so a hostile offset or length costs nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "lib/errors/errors.h"
#include "lib/io/io.h"

namespace io {

// The range does not lie within the input: "range beyond end of input".
extern const errors::Error ErrRange;
// The range lies within the input but cannot be held in memory here (a
// 32-bit host): "range too large for this machine".
extern const errors::Error ErrRangeTooLarge;

// Within reports whether the len bytes at off lie within size bytes.
inline bool Within(uint64_t size, uint64_t off, uint64_t len) { return off <= size && len <= size - off; }

// ReadRange reads the len bytes at off of r, which holds size bytes. A range
// outside them is ErrRange and one too large for memory ErrRangeTooLarge,
// both returned before any allocation, so that each reader can word them
// as its own format's error; input that ends early is ErrUnexpectedEOF.
errors::Result<std::vector<uint8_t>> ReadRange(ReaderAt& r, uint64_t size, uint64_t off, uint64_t len);

}  // namespace io

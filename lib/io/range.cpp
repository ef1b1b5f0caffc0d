#include "lib/io/range.h"

#include <cstddef>

namespace io {

const errors::Error ErrRange = errors::New("range beyond end of input");
const errors::Error ErrRangeTooLarge = errors::New("range too large for this machine");

errors::Result<std::vector<uint8_t>> ReadRange(ReaderAt& r, uint64_t size, uint64_t off, uint64_t len) {
  if (!Within(size, off, len)) return ErrRange;
  if (!FitsInMemory(len)) return ErrRangeTooLarge;
  std::vector<uint8_t> buf(static_cast<size_t>(len));
  if (len == 0) return buf;
  if (auto err = ReadFullAt(r, buf.data(), buf.size(), static_cast<int64_t>(off))) {
    // The size said the bytes are there; input that ends anyway ends inside
    // the structure being read.
    if (err == EOF_) return ErrUnexpectedEOF;
    return err;
  }
  return buf;
}

}  // namespace io

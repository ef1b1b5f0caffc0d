// Number texts for the printers, without the cost of a format string.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace armasm {

// dec is v in decimal.
inline std::string dec(int64_t v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// hex is v in lower-case hexadecimal after "0x" (0x0 for zero).
inline std::string hex(uint64_t v) {
  char buf[24] = {'0', 'x'};
  auto r = std::to_chars(buf + 2, buf + sizeof buf, v, 16);
  return std::string(buf, r.ptr);
}

}  // namespace armasm

// Number formatting for the printers, without going through printf.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>

namespace ppc64asm {

// appendDec appends v in decimal, with plus also "+" before a non-negative v.
inline void appendDec(std::string& s, int64_t v, bool plus = false) {
  char buf[24];
  if (plus && v >= 0) s += '+';
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

// appendHex appends the magnitude of v in lower-case hexadecimal after "0x",
// with a minus sign before a negative v and, with plus, "+" before another.
inline void appendHex(std::string& s, uint64_t mag, bool negative, bool plus = false) {
  char buf[24];
  if (negative) s += '-';
  else if (plus) s += '+';
  s += "0x";
  auto r = std::to_chars(buf, buf + sizeof buf, mag, 16);
  s.append(buf, r.ptr);
}

inline void appendSignedHex(std::string& s, int64_t v, bool plus = false) {
  appendHex(s, v < 0 ? 0 - uint64_t(v) : uint64_t(v), v < 0, plus);
}

}  // namespace ppc64asm

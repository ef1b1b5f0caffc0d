// Number formatting for the instruction texts, appended to a string without
// going through printf: these run once or more per printed instruction.
#pragma once

#include <cstdint>
#include <string>

namespace x86asm {

// "0x" and the lower-case hexadecimal digits of v (so zero is "0x0").
inline void appendHex(std::string& s, uint64_t v) {
  s += "0x";
  if (v == 0) {
    s += '0';
    return;
  }
  char buf[16];
  int n = 0;
  while (v != 0) {
    buf[n++] = "0123456789abcdef"[v & 0xF];
    v >>= 4;
  }
  while (n > 0) s += buf[--n];
}

// v in hexadecimal with a minus sign for negative values; with plus, also a
// plus sign for the others (%#x and %+#x of a signed value).
inline void appendSignedHex(std::string& s, int64_t v, bool plus) {
  uint64_t mag = static_cast<uint64_t>(v);
  if (v < 0) {
    s += '-';
    mag = 0 - mag;
  } else if (plus) {
    s += '+';
  }
  appendHex(s, mag);
}

// v in decimal, with an explicit sign when plus is set (%d, %+d).
inline void appendDec(std::string& s, int64_t v, bool plus) {
  uint64_t mag = static_cast<uint64_t>(v);
  if (v < 0) {
    s += '-';
    mag = 0 - mag;
  } else if (plus) {
    s += '+';
  }
  char buf[20];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + mag % 10);
    mag /= 10;
  } while (mag != 0);
  while (n > 0) s += buf[--n];
}

}  // namespace x86asm

// Byte orders and fixed-width integer access on byte sequences.
#pragma once

#include <cstddef>
#include <cstdint>

namespace binary {

enum class ByteOrder { LittleEndian, BigEndian };

inline uint16_t Uint16(const uint8_t* p, ByteOrder o) {
  return o == ByteOrder::LittleEndian ? uint16_t(p[0] | p[1] << 8) : uint16_t(p[1] | p[0] << 8);
}

inline uint32_t Uint32(const uint8_t* p, ByteOrder o) {
  if (o == ByteOrder::LittleEndian)
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}

inline uint64_t Uint64(const uint8_t* p, ByteOrder o) {
  uint64_t lo = Uint32(p, o), hi = Uint32(p + 4, o);
  return o == ByteOrder::LittleEndian ? (hi << 32 | lo) : (lo << 32 | hi);
}

inline void PutUint16(uint8_t* p, uint16_t v, ByteOrder o) {
  if (o == ByteOrder::LittleEndian) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }
  else { p[1] = uint8_t(v); p[0] = uint8_t(v >> 8); }
}

inline void PutUint32(uint8_t* p, uint32_t v, ByteOrder o) {
  for (int i = 0; i < 4; i++) {
    uint8_t b = uint8_t(v >> (8 * i));
    p[o == ByteOrder::LittleEndian ? i : 3 - i] = b;
  }
}

inline void PutUint64(uint8_t* p, uint64_t v, ByteOrder o) {
  for (int i = 0; i < 8; i++) {
    uint8_t b = uint8_t(v >> (8 * i));
    p[o == ByteOrder::LittleEndian ? i : 7 - i] = b;
  }
}

}  // namespace binary

// Character classes shared by the scanner's source files.
#pragma once

#include <cstdint>
#include <string>

#include "lib/ka/scanner/scanner.h"
#include "lib/utf8/utf8.h"

namespace scanner {

// The classes of the bytes, as bits of byteClass: one lookup tells what a
// hot loop does with a byte. NUL (which also ends the source) and bytes of
// 0x80 and above are kDecodeByte only; they take the path that decodes and
// checks them.
enum : uint8_t {
  kLetterByte = 1,  // an ASCII letter or '_'
  kIdentByte = 2,   // continues an identifier: a letter, '_' or a digit
  // Bytes that the loops over literals and comments pass without a look:
  // plain ASCII other than newline and what ends or changes the text.
  kStringByte = 4,       // in "..." all but '"' and '\\'
  kRawByte = 8,          // in `...` all but '`' and '\r'
  kCommentByte = 16,     // in /*...*/ all but '*' and '\r'
  kLineCommentByte = 32, // in //... all but '\r'
  kBlankByte = 64,       // ' ', '\t' and '\r'
  kDecodeByte = 128,     // NUL and the bytes of 0x80 and above
};
struct ByteClasses {
  uint8_t of[256] = {};
  constexpr ByteClasses() {
    for (int c = 'a'; c <= 'z'; c++) of[c] = kLetterByte | kIdentByte;
    for (int c = 'A'; c <= 'Z'; c++) of[c] = kLetterByte | kIdentByte;
    of[static_cast<int>('_')] = kLetterByte | kIdentByte;
    for (int c = '0'; c <= '9'; c++) of[c] = kIdentByte;
    for (int c = 1; c < 0x80; c++) {
      if (c == '\n') continue;
      if (c != '"' && c != '\\') of[c] |= kStringByte;
      if (c != '`' && c != '\r') of[c] |= kRawByte;
      if (c != '*' && c != '\r') of[c] |= kCommentByte;
      if (c != '\r') of[c] |= kLineCommentByte;
    }
    of[static_cast<int>(' ')] |= kBlankByte;
    of[static_cast<int>('\t')] |= kBlankByte;
    of[static_cast<int>('\r')] |= kBlankByte;
    of[0] = kDecodeByte;
    for (int c = 0x80; c < 0x100; c++) of[c] = kDecodeByte;
  }
};
inline constexpr ByteClasses byteClass;

inline bool isEOF(char32_t ch) { return ch == kEOF; }
inline char32_t lower(char32_t ch) { return ch | 0x20; }
inline bool isDecimal(char32_t ch) { return ch >= '0' && ch <= '9'; }
inline bool isHex(char32_t ch) { return isDecimal(ch) || (lower(ch) >= 'a' && lower(ch) <= 'f'); }

inline bool isLetter(char32_t ch) {
  if (ch < 0x80) return (byteClass.of[ch] & kLetterByte) != 0;
  return ch != kEOF && utf8::IsLetter(ch);
}
inline bool isDigit(char32_t ch) {
  if (ch < 0x80) return isDecimal(ch);
  return ch != kEOF && utf8::IsDigit(ch);
}

// next reads the next character into ch_; kEOF at the end of input. The
// common case, a plain ASCII character after one that ends no line, is
// handled inline; nextSlow does the rest.
inline void Scanner::next() {
  if (ch_ != '\n') {
    unsigned char b = s_[rdOffset_];
    if ((byteClass.of[b] & kDecodeByte) == 0) {
      offset_ = rdOffset_++;
      ch_ = b;
      return;
    }
  }
  nextSlow();
}

// describeRune formats r as "U+XXXX" followed by " 'r'" when printable.
std::string describeRune(char32_t r);

}  // namespace scanner

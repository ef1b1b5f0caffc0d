// UTF-8 decoding and encoding, character counts, and the Unicode character
// classes (letters, digits, printable and graphic characters, white
// space) that every tool needs. The class tables are generated
// (gen_tables.py) from one Unicode version.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace utf8 {

inline constexpr char32_t RuneError = 0xFFFD;  // replacement for bad UTF-8
inline constexpr char32_t RuneSelf = 0x80;     // below this a byte is a character
inline constexpr char32_t MaxRune = 0x10FFFF;

// DecodeRune decodes the first UTF-8 sequence of s and stores its length
// in *size. An empty s gives RuneError with size 0; an invalid sequence
// (stray continuation byte, truncated or overlong form, surrogate, beyond
// MaxRune) gives RuneError with size 1.
char32_t DecodeRune(std::string_view s, int* size);

// DecodeLastRune decodes the last UTF-8 sequence of s, as DecodeRune does
// the first: RuneError with size 0 for an empty s, and with size 1 when s
// does not end in a whole valid sequence (its last byte is then the one
// taken).
char32_t DecodeLastRune(std::string_view s, int* size);

// AppendRune appends the UTF-8 encoding of r (RuneError for invalid code
// points) to out.
void AppendRune(std::string& out, char32_t r);

namespace detail {

// IsASCII tells whether s holds only ASCII bytes, eight at a time and
// without a branch per word: inline, as the counts of short texts (names,
// table cells) are taken often.
inline bool IsASCII(std::string_view s) {
  const char* p = s.data();
  size_t n = s.size(), i = 0;
  uint64_t any = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    any |= w;
  }
  for (; i < n; i++) any |= static_cast<unsigned char>(p[i]);
  return (any & 0x8080808080808080ull) == 0;
}

size_t RuneCountMixed(std::string_view s);

}  // namespace detail

// RuneCount is the number of characters of s, an invalid byte counting one.
inline size_t RuneCount(std::string_view s) { return detail::IsASCII(s) ? s.size() : detail::RuneCountMixed(s); }

// ValidUTF8 reports whether s is entirely valid UTF-8.
bool ValidUTF8(std::string_view s);

// Unicode classes: letters (categories Lu Ll Lt Lm Lo), upper case (Lu),
// decimal digits (Nd), printable characters (categories L M N P S and the
// ASCII space), graphic characters (printable or a space separator Zs),
// and white space (the White_Space property).
bool IsLetter(char32_t r);
bool IsUpper(char32_t r);
bool IsDigit(char32_t r);
bool IsPrint(char32_t r);
bool IsGraphic(char32_t r);
bool IsSpace(char32_t r);

}  // namespace utf8

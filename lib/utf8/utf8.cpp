#include "lib/utf8/utf8.h"

#include "lib/utf8/tables.h"

namespace utf8 {

namespace {

bool inTable(UnicodeClass c, char32_t r) {
  const RangeTable& t = kTables[c];
  size_t lo = 0, hi = t.N;
  while (lo < hi) {
    size_t m = lo + (hi - lo) / 2;
    if (r < t.R[m].Lo) {
      hi = m;
    } else if (r > t.R[m].Hi) {
      lo = m + 1;
    } else {
      return true;
    }
  }
  return false;
}

}  // namespace

char32_t DecodeRune(std::string_view s, int* size) {
  if (s.empty()) {
    *size = 0;
    return RuneError;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  unsigned char b0 = p[0];
  if (b0 < 0x80) {
    *size = 1;
    return b0;
  }
  *size = 1;
  auto cont = [&](size_t i) { return i < s.size() && (p[i] & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (!cont(1)) return RuneError;
    *size = 2;
    return (char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
  }
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (!cont(1) || !cont(2)) return RuneError;
    char32_t r = (char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    if (r < 0x800 || (r >= 0xD800 && r <= 0xDFFF)) return RuneError;
    *size = 3;
    return r;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return RuneError;
    char32_t r = (char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
                 (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
    if (r < 0x10000 || r > MaxRune) return RuneError;
    *size = 4;
    return r;
  }
  return RuneError;
}

char32_t DecodeLastRune(std::string_view s, int* size) {
  if (s.empty()) {
    *size = 0;
    return RuneError;
  }
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t end = s.size();
  if (p[end - 1] < 0x80) {
    *size = 1;
    return p[end - 1];
  }
  // Back over the continuation bytes a sequence can hold to where it would
  // start; it counts only if it ends exactly at the end.
  size_t start = end - 1;
  while (start > 0 && end - start < 4 && (p[start] & 0xC0) == 0x80) start--;
  char32_t r = DecodeRune(s.substr(start), size);
  if (start + static_cast<size_t>(*size) != end) {
    *size = 1;
    return RuneError;
  }
  return r;
}

void AppendRune(std::string& out, char32_t r) {
  if (r > MaxRune || (r >= 0xD800 && r <= 0xDFFF)) r = RuneError;
  if (r < 0x80) {
    out += static_cast<char>(r);
  } else if (r < 0x800) {
    out += static_cast<char>(0xC0 | (r >> 6));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else if (r < 0x10000) {
    out += static_cast<char>(0xE0 | (r >> 12));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (r >> 18));
    out += static_cast<char>(0x80 | ((r >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((r >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (r & 0x3F));
  }
}

namespace detail {

size_t RuneCountMixed(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); count++) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      i++;
    } else {
      int size;
      DecodeRune(s.substr(i), &size);
      i += static_cast<size_t>(size);
    }
  }
  return count;
}

}  // namespace detail

bool ValidUTF8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      i++;
      continue;
    }
    int size;
    if (DecodeRune(s.substr(i), &size) == RuneError && size == 1) return false;
    i += size;
  }
  return true;
}

bool IsLetter(char32_t r) {
  if (r < 0x80) return (r | 0x20) >= 'a' && (r | 0x20) <= 'z';
  return inTable(kClassLetter, r);
}

bool IsUpper(char32_t r) {
  if (r < 0x80) return r >= 'A' && r <= 'Z';
  return inTable(kClassUpper, r);
}

bool IsDigit(char32_t r) {
  if (r < 0x80) return r >= '0' && r <= '9';
  return inTable(kClassDigit, r);
}

bool IsPrint(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  return inTable(kClassPrint, r);
}

bool IsGraphic(char32_t r) {
  if (r < 0x80) return r >= 0x20 && r < 0x7F;
  return inTable(kClassGraphic, r);
}

bool IsSpace(char32_t r) { return inTable(kClassSpace, r); }

}  // namespace utf8

#include "lib/fmt/fmt.h"

#include <cstdio>

#include "lib/utf8/utf8.h"

namespace fmt {

std::string Vsprintf(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

std::string Sprintf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = Vsprintf(format, args);
  va_end(args);
  return out;
}

bool IsPrint(char32_t r) { return utf8::IsPrint(r); }

void AppendPadded(std::string& out, std::string_view s, int width) {
  if (width > 0 && s.size() < static_cast<size_t>(width)) out.append(static_cast<size_t>(width) - s.size(), ' ');
  out.append(s);
}

void AppendHex(std::string& out, uint64_t v, int width) {
  static const char hex[] = "0123456789abcdef";
  char buf[16];
  int n = 0;
  do {
    buf[sizeof buf - 1 - n++] = hex[v & 15];
    v >>= 4;
  } while (v);
  AppendPadded(out, std::string_view(buf + sizeof buf - n, static_cast<size_t>(n)), width);
}

void AppendInt(std::string& out, int64_t v, int width) {
  char buf[24];
  int n = 0;
  uint64_t u = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  do {
    buf[sizeof buf - 1 - n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u);
  if (v < 0) buf[sizeof buf - 1 - n++] = '-';
  AppendPadded(out, std::string_view(buf + sizeof buf - n, static_cast<size_t>(n)), width);
}

void AppendRune(std::string& out, char32_t r) { utf8::AppendRune(out, r); }

std::string Quote(std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(s.size() + 2);
  out.push_back('"');
  for (size_t i = 0; i < s.size();) {
    int size = 0;
    char32_t rune = utf8::DecodeRune(s.substr(i), &size);
    auto n = static_cast<size_t>(size);
    if (rune == utf8::RuneError && n == 1) {  // not UTF-8
      unsigned char c = static_cast<unsigned char>(s[i]);
      out += "\\x";
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
      i++;
      continue;
    }
    if (n > 1) {
      if (IsPrint(rune)) {
        out.append(s.substr(i, n));
      } else if (rune < 0x10000) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) out.push_back(hex[(rune >> shift) & 15]);
      } else {
        out += "\\U";
        for (int shift = 28; shift >= 0; shift -= 4) out.push_back(hex[(rune >> shift) & 15]);
      }
      i += n;
      continue;
    }
    char c = s[i++];
    switch (c) {
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\v': out += "\\v"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          out += "\\x";
          out.push_back(hex[(c >> 4) & 15]);
          out.push_back(hex[c & 15]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

}  // namespace fmt

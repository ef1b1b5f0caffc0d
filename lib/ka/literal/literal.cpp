#include "lib/ka/literal/literal.h"

#include "lib/ka/token/unicode.h"

namespace literal {

const errors::Error ErrSyntax = errors::New("invalid syntax");

namespace {

int hexVal(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

const char kHex[] = "0123456789abcdef";

void appendHex(std::string& out, char prefix, uint32_t v, int digits) {
  out += '\\';
  out += prefix;
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(v >> shift) & 0xF];
}

}  // namespace

bool UnquoteChar(std::string_view s, char quote, char32_t* r, bool* isByte, std::string_view* tail) {
  *isByte = false;
  if (s.empty()) return false;
  unsigned char c = static_cast<unsigned char>(s[0]);
  if (c == static_cast<unsigned char>(quote)) return false;
  if (c >= token::RuneSelf) {
    int size;
    *r = token::DecodeRune(s, &size);
    *tail = s.substr(size);
    return true;
  }
  if (c != '\\') {
    *r = c;
    *tail = s.substr(1);
    return true;
  }
  if (s.size() < 2) return false;
  char e = s[1];
  s.remove_prefix(2);
  switch (e) {
    case 'a': *r = 0x07; break;
    case 'b': *r = 0x08; break;
    case 'f': *r = 0x0C; break;
    case 'n': *r = 0x0A; break;
    case 'r': *r = 0x0D; break;
    case 't': *r = 0x09; break;
    case 'v': *r = 0x0B; break;
    case '\\': *r = '\\'; break;
    case '\'':
    case '"':
      if (e != quote) return false;
      *r = static_cast<unsigned char>(e);
      break;
    case 'x':
    case 'u':
    case 'U': {
      size_t n = e == 'x' ? 2 : e == 'u' ? 4 : 8;
      if (s.size() < n) return false;
      uint32_t v = 0;
      for (size_t i = 0; i < n; i++) {
        int d = hexVal(s[i]);
        if (d < 0) return false;
        v = v << 4 | static_cast<uint32_t>(d);
      }
      s.remove_prefix(n);
      if (e == 'x') {
        *r = v;
        *isByte = true;
        break;
      }
      if (v > token::MaxRune || (v >= 0xD800 && v < 0xE000)) return false;
      *r = v;
      break;
    }
    case '0': case '1': case '2': case '3':
    case '4': case '5': case '6': case '7': {
      uint32_t v = static_cast<uint32_t>(e - '0');
      if (s.size() < 2) return false;
      for (size_t i = 0; i < 2; i++) {
        if (s[i] < '0' || s[i] > '7') return false;
        v = v * 8 + static_cast<uint32_t>(s[i] - '0');
      }
      if (v > 255) return false;
      s.remove_prefix(2);
      *r = v;
      *isByte = true;
      break;
    }
    default:
      return false;
  }
  *tail = s;
  return true;
}

errors::Result<std::string> Unquote(std::string_view text) {
  if (text.size() < 2) return ErrSyntax;
  char quote = text.front();
  if (quote != text.back() || (quote != '`' && quote != '"' && quote != '\'')) return ErrSyntax;
  std::string_view in = text.substr(1, text.size() - 2);

  if (quote == '`') {
    if (in.find('`') != std::string_view::npos) return ErrSyntax;
    std::string out;
    out.reserve(in.size());
    for (char c : in) {
      if (c != '\r') out += c;
    }
    return out;
  }

  if (in.find('\n') != std::string_view::npos) return ErrSyntax;
  if (quote == '"' && in.find('\\') == std::string_view::npos && in.find('"') == std::string_view::npos &&
      token::ValidUTF8(in)) {
    return std::string(in);
  }

  std::string out;
  out.reserve(in.size());
  int count = 0;
  while (!in.empty()) {
    char32_t r;
    bool isByte;
    std::string_view tail;
    if (!UnquoteChar(in, quote, &r, &isByte, &tail)) return ErrSyntax;
    if (isByte) {
      out += static_cast<char>(r);
    } else {
      token::AppendRune(out, r);
    }
    in = tail;
    count++;
    if (quote == '\'' && count > 1) return ErrSyntax;
  }
  if (quote == '\'' && count != 1) return ErrSyntax;
  return out;
}

std::string Quote(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 2);
  out += '"';
  while (!value.empty()) {
    int size;
    char32_t r = token::DecodeRune(value, &size);
    if (r == token::RuneError && size == 1) {
      appendHex(out, 'x', static_cast<unsigned char>(value[0]), 2);
      value.remove_prefix(1);
      continue;
    }
    std::string_view raw = value.substr(0, size);
    value.remove_prefix(size);
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
    } else if (token::IsPrint(r)) {
      out += raw;
    } else {
      switch (r) {
        case 0x07: out += "\\a"; break;
        case 0x08: out += "\\b"; break;
        case 0x0C: out += "\\f"; break;
        case 0x0A: out += "\\n"; break;
        case 0x0D: out += "\\r"; break;
        case 0x09: out += "\\t"; break;
        case 0x0B: out += "\\v"; break;
        default:
          if (r < 0x20) {
            appendHex(out, 'x', r, 2);
          } else if (r < 0x10000) {
            appendHex(out, 'u', r, 4);
          } else {
            appendHex(out, 'U', r, 8);
          }
      }
    }
  }
  out += '"';
  return out;
}

bool IsImportPath(std::string_view path) {
  if (path.empty()) return false;
  static constexpr std::string_view illegal = "!\"#$%&'()*,:;<=>?[\\]^`{|}";
  for (size_t i = 0; i < path.size();) {
    int size = 0;
    char32_t c = token::DecodeRune(path.substr(i), &size);
    if (c == token::RuneError || !token::IsGraphic(c) || token::IsSpace(c)) return false;
    if (c < 0x80 && illegal.find(static_cast<char>(c)) != std::string_view::npos) return false;
    i += static_cast<size_t>(size);
  }
  return true;
}

}  // namespace literal

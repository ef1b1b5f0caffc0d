// The literal forms read a character at a time: numbers, escape sequences
// and rune literals. They are rare next to identifiers and operators, and
// their errors need the exact character, so they use next() and ch_.
#include <cstdint>
#include <string_view>

#include "lib/ka/scanner/chars.h"
#include "lib/ka/scanner/scanner.h"

namespace scanner {

namespace {

int digitVal(char32_t ch) {
  if (isDecimal(ch)) return static_cast<int>(ch - '0');
  if (lower(ch) >= 'a' && lower(ch) <= 'f') return static_cast<int>(lower(ch) - 'a' + 10);
  return 16;  // larger than any legal digit
}

const char* litname(char prefix) {
  switch (prefix) {
    case 'x':
      return "hexadecimal literal";
    case 'o':
    case '0':
      return "octal literal";
    case 'b':
      return "binary literal";
  }
  return "decimal literal";
}

// invalidSep returns the index of the first misplaced '_' in the number
// literal x, or -1.
int invalidSep(std::string_view x) {
  char x1 = ' ';  // prefix letter; only 'x' matters
  char d = '.';   // previous class: '_', '0' (a digit) or '.' (other)
  size_t i = 0;
  if (x.size() >= 2 && x[0] == '0') {
    x1 = static_cast<char>(lower(static_cast<unsigned char>(x[1])));
    if (x1 == 'x' || x1 == 'o' || x1 == 'b') {
      d = '0';  // a prefix counts as a digit
      i = 2;
    }
  }
  for (; i < x.size(); i++) {
    char p = d;
    d = x[i];
    if (d == '_') {
      if (p != '0') return static_cast<int>(i);
    } else if (isDecimal(static_cast<unsigned char>(d)) || (x1 == 'x' && isHex(static_cast<unsigned char>(d)))) {
      d = '0';
    } else {
      if (p == '_') return static_cast<int>(i) - 1;
      d = '.';
    }
  }
  if (d == '_') return static_cast<int>(x.size()) - 1;
  return -1;
}

}  // namespace

void Scanner::scanDigits(int base, int* invalid, int* digsep) {
  if (base <= 10) {
    char32_t max = '0' + base;
    while (isDecimal(ch_) || ch_ == '_') {
      int ds = 1;
      if (ch_ == '_') {
        ds = 2;
      } else if (ch_ >= max && invalid != nullptr && *invalid < 0) {
        *invalid = offset_;
      }
      *digsep |= ds;
      next();
    }
  } else {
    while (isHex(ch_) || ch_ == '_') {
      *digsep |= ch_ == '_' ? 2 : 1;
      next();
    }
  }
}

token::Token Scanner::scanNumber(bool) {
  int offs = offset_;
  token::Token tok = token::ILLEGAL;
  int base = 10;
  char prefix = 0;  // 0 (decimal), '0' (legacy octal), 'x', 'o' or 'b'
  int digsep = 0;   // bit 0: a digit seen, bit 1: a '_' seen
  int invalid = -1;

  if (ch_ != '.') {
    tok = token::INT;
    if (ch_ == '0') {
      next();
      switch (lower(ch_)) {
        case 'x':
          next();
          base = 16;
          prefix = 'x';
          break;
        case 'o':
          next();
          base = 8;
          prefix = 'o';
          break;
        case 'b':
          next();
          base = 2;
          prefix = 'b';
          break;
        default:
          base = 8;
          prefix = '0';
          digsep = 1;  // the leading 0
      }
    }
    scanDigits(base, &invalid, &digsep);
  }

  if (ch_ == '.') {
    tok = token::FLOAT;
    if (prefix == 'o' || prefix == 'b') {
      errorf(offset_, "invalid radix point in %s", litname(prefix));
    }
    next();
    scanDigits(base, &invalid, &digsep);
  }

  if ((digsep & 1) == 0) errorf(offset_, "%s has no digits", litname(prefix));

  char32_t e = lower(ch_);
  if (ch_ != kEOF && (e == 'e' || e == 'p')) {
    if (e == 'e' && prefix != 0 && prefix != '0') {
      errorf(offset_, "'%c' exponent requires decimal mantissa", static_cast<char>(ch_));
    } else if (e == 'p' && prefix != 'x') {
      errorf(offset_, "'%c' exponent requires hexadecimal mantissa", static_cast<char>(ch_));
    }
    next();
    tok = token::FLOAT;
    if (ch_ == '+' || ch_ == '-') next();
    int ds = 0;
    scanDigits(10, nullptr, &ds);
    digsep |= ds;
    if ((ds & 1) == 0) error(offset_, "exponent has no digits");
  } else if (prefix == 'x' && tok == token::FLOAT) {
    error(offset_, "hexadecimal mantissa requires a 'p' exponent");
  }

  if (ch_ == 'i') {
    tok = token::IMAG;
    next();
  }

  std::string_view lit = text(offs, offset_);
  if (tok == token::INT && invalid >= 0) {
    errorf(invalid, "invalid digit '%c' in %s", lit[invalid - offs], litname(prefix));
  }
  if (digsep & 2) {
    int i = invalidSep(lit);
    if (i >= 0) error(offs + i, "'_' must separate successive digits");
  }
  return tok;
}

bool Scanner::scanEscape(char32_t quote) {
  int offs = offset_;
  int n;
  uint32_t base, max;
  switch (ch_) {
    case 'a':
    case 'b':
    case 'f':
    case 'n':
    case 'r':
    case 't':
    case 'v':
    case '\\':
      next();
      return true;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
      n = 3;
      base = 8;
      max = 255;
      break;
    case 'x':
      next();
      n = 2;
      base = 16;
      max = 255;
      break;
    case 'u':
      next();
      n = 4;
      base = 16;
      max = utf8::MaxRune;
      break;
    case 'U':
      next();
      n = 8;
      base = 16;
      max = utf8::MaxRune;
      break;
    default:
      if (ch_ == quote) {
        next();
        return true;
      }
      error(offs, isEOF(ch_) ? "escape sequence not terminated" : "unknown escape sequence");
      return false;
  }
  uint32_t x = 0;
  for (; n > 0; n--) {
    uint32_t d = isEOF(ch_) ? 16 : static_cast<uint32_t>(digitVal(ch_));
    if (d >= base) {
      if (isEOF(ch_)) {
        error(offset_, "escape sequence not terminated");
      } else {
        error(offset_, "illegal character " + describeRune(ch_) + " in escape sequence");
      }
      return false;
    }
    x = x * base + d;
    next();
  }
  if (x > max || (x >= 0xD800 && x < 0xE000)) {
    error(offs, "escape sequence is invalid Unicode code point");
    return false;
  }
  return true;
}

void Scanner::scanRune() {
  int offs = offset_ - 1;  // the opening quote
  bool valid = true;
  int n = 0;
  for (;;) {
    char32_t ch = ch_;
    if (ch == '\n' || isEOF(ch)) {
      if (valid) {
        error(offs, "rune literal not terminated");
        valid = false;
      }
      break;
    }
    next();
    if (ch == '\'') break;
    n++;
    if (ch == '\\') {
      if (!scanEscape('\'')) valid = false;
    }
  }
  if (valid && n != 1) error(offs, "illegal rune literal");
}


}  // namespace scanner

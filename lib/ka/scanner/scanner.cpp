#include "lib/ka/scanner/scanner.h"

#include <cstdarg>
#include <cstdio>

#include "lib/fmt/fmt.h"
#include "lib/utf8/utf8.h"

namespace scanner {

namespace {

constexpr char32_t kBOM = 0xFEFF;

// The classes of the bytes, as bits of byteClass: what the hot loops ask
// of a byte in one lookup. Bytes of 0x80 and above, and NUL, are in no
// class; they take the slow path that decodes and checks them.
enum : uint8_t {
  kLetterByte = 1,  // an ASCII letter or '_'
  kIdentByte = 2,   // continues an identifier: a letter, '_' or a digit
  // Bytes that the loops over literals and comments pass without a look:
  // plain ASCII other than newline and what ends or changes the text.
  kStringByte = 4,   // in "..." all but '"' and '\\'
  kRawByte = 8,      // in `...` all but '`' and '\r'
  kCommentByte = 16, // in /*...*/ all but '*' and '\r'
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
    }
  }
};
constexpr ByteClasses byteClass;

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

// stripCR removes carriage returns from b; in a general comment it keeps
// one between '*' and '/', which would otherwise end the comment.
void stripCR(std::string_view b, bool comment, std::string& out) {
  out.clear();
  for (size_t j = 0; j < b.size(); j++) {
    char ch = b[j];
    if (ch != '\r' || (comment && out.size() > 2 && out.back() == '*' && j + 1 < b.size() && b[j + 1] == '/')) {
      out += ch;
    }
  }
}

}  // namespace

// describeRune formats r as "U+XXXX" followed by " 'r'" when printable.
std::string describeRune(char32_t r) {
  std::string s = fmt::Sprintf("U+%04X", static_cast<unsigned>(r));
  if (utf8::IsPrint(r)) {
    s += " '";
    utf8::AppendRune(s, r);
    s += '\'';
  }
  return s;
}

void Scanner::Init(token::File* file, std::string_view src, ErrorHandler err, unsigned mode) {
  file_ = file;
  src_ = src;
  err_ = std::move(err);
  mode_ = mode;
  base_ = file->Base();
  ch_ = ' ';
  offset_ = 0;
  rdOffset_ = 0;
  lineOffset_ = 0;
  insertSemi_ = false;
  errorCount_ = 0;
  next();
  if (ch_ == kBOM) next();  // a leading byte order mark is ignored
}

void Scanner::error(int offset, const std::string& msg) {
  if (err_) err_(file_->PositionFor(file_->PosAt(offset), true), msg);
  errorCount_++;
}

void Scanner::errorf(int offset, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string msg = fmt::Vsprintf(format, args);
  va_end(args);
  error(offset, msg);
}

// next reads the next character into ch_; kEOF at the end of input. The
// common case, a plain ASCII character after one that ends no line, is
// handled inline; nextSlow does the rest.
inline void Scanner::next() {
  if (rdOffset_ < static_cast<int>(src_.size()) && ch_ != '\n') {
    unsigned char b = static_cast<unsigned char>(src_[rdOffset_]);
    if (b != 0 && b < utf8::RuneSelf) {
      offset_ = rdOffset_++;
      ch_ = b;
      return;
    }
  }
  nextSlow();
}

void Scanner::nextSlow() {
  if (rdOffset_ < static_cast<int>(src_.size())) {
    offset_ = rdOffset_;
    if (ch_ == '\n') {
      lineOffset_ = offset_;
      file_->AddLine(offset_);
    }
    char32_t r = static_cast<unsigned char>(src_[rdOffset_]);
    int w = 1;
    if (r == 0) {
      error(offset_, "illegal character NUL");
    } else if (r >= utf8::RuneSelf) {
      r = utf8::DecodeRune(src_.substr(rdOffset_), &w);
      if (r == utf8::RuneError && w == 1) {
        error(offset_, "illegal UTF-8 encoding");
      } else if (r == kBOM && offset_ > 0) {
        error(offset_, "illegal byte order mark");
      }
    }
    rdOffset_ += w;
    ch_ = r;
  } else {
    offset_ = static_cast<int>(src_.size());
    if (ch_ == '\n') {
      lineOffset_ = offset_;
      file_->AddLine(offset_);
    }
    ch_ = kEOF;
  }
}

char32_t Scanner::peek() const {
  if (rdOffset_ < static_cast<int>(src_.size())) return static_cast<unsigned char>(src_[rdOffset_]);
  return 0;
}

// lineStart records a line that starts at offset. Out of line: most
// newlines end a statement and are passed by nextSlow.
void Scanner::lineStart(int offset) {
  lineOffset_ = offset;
  file_->AddLine(offset);
}

// skipRun passes a run of bytes of the class cls (plain ASCII that ends no
// line), from the current character on, and reads the byte after it as
// next() would.
inline void Scanner::skipRun(uint8_t cls) {
  if (ch_ >= utf8::RuneSelf || (byteClass.of[ch_] & cls) == 0) return;  // kEOF too
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src_.data());
  size_t n = src_.size();
  size_t i = static_cast<size_t>(rdOffset_);
  while (i < n && (byteClass.of[p[i]] & cls) != 0) i++;
  if (i < n && p[i] != 0 && p[i] < utf8::RuneSelf) {
    offset_ = static_cast<int>(i);
    rdOffset_ = static_cast<int>(i) + 1;
    ch_ = p[i];
    return;
  }
  // The end of input, or a byte that needs decoding: step onto the last
  // byte of the run so that next() reads the one after it.
  offset_ = static_cast<int>(i) - 1;
  rdOffset_ = static_cast<int>(i);
  ch_ = p[i - 1];
  next();
}

// skipWhitespace passes over blanks, and newlines when no semicolon is
// pending. A run of them is walked over the raw bytes, with the line starts
// recorded on the way; the byte after the run is read as next() would.
inline void Scanner::skipWhitespace() {
  if (ch_ > ' ') return;  // most tokens follow no blank; kEOF is above too
  if (ch_ != ' ' && ch_ != '\t' && ch_ != '\r' && (ch_ != '\n' || insertSemi_)) return;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src_.data());
  size_t n = src_.size();
  size_t i = static_cast<size_t>(offset_);
  for (; i < n; i++) {
    unsigned char b = p[i];
    if (b == ' ' || b == '\t' || b == '\r') continue;
    if (b != '\n' || insertSemi_) break;
    lineStart(static_cast<int>(i) + 1);
  }
  if (i < n && p[i] != 0 && p[i] < utf8::RuneSelf) {
    offset_ = static_cast<int>(i);
    rdOffset_ = static_cast<int>(i) + 1;
    ch_ = p[i];
    return;
  }
  // The end of input, or a byte that needs decoding or reporting.
  rdOffset_ = static_cast<int>(i);
  ch_ = ' ';  // the line start, if any, is recorded already
  nextSlow();
}

// scanComment scans a comment whose '/' has been consumed (ch_ is '/' or
// '*') and returns its text.
std::string_view Scanner::scanComment(bool* stripped) {
  int offs = offset_ - 1;  // the initial '/'
  int nextOffs = -1;       // offset just after the comment; < 0 if unterminated
  int numCR = 0;
  *stripped = false;

  if (ch_ == '/') {
    // A line comment; the final newline is not part of it. Plain ASCII
    // bytes are passed over directly; next() sees every other one, so that
    // bad encodings are still reported.
    next();
    while (ch_ != '\n' && !isEOF(ch_)) {
      if (ch_ == '\r') numCR++;
      size_t i = static_cast<size_t>(rdOffset_);
      size_t n = src_.size();
      while (i < n) {
        unsigned char b = static_cast<unsigned char>(src_[i]);
        if (b == '\n' || b == '\r' || b == 0 || b >= utf8::RuneSelf) break;
        i++;
      }
      if (i > static_cast<size_t>(rdOffset_)) {
        offset_ = static_cast<int>(i) - 1;
        rdOffset_ = static_cast<int>(i);
        ch_ = static_cast<unsigned char>(src_[i - 1]);
      }
      next();
    }
    nextOffs = offset_;
    if (ch_ == '\n') nextOffs++;
  } else {
    next();
    bool terminated = false;
    while (!isEOF(ch_)) {
      skipRun(kCommentByte);
      if (isEOF(ch_)) break;
      char32_t ch = ch_;
      if (ch == '\r') numCR++;
      next();
      if (ch == '*' && ch_ == '/') {
        next();
        nextOffs = offset_;
        terminated = true;
        break;
      }
    }
    if (!terminated) error(offs, "comment not terminated");
  }

  std::string_view lit = text(offs, offset_);
  // A line comment may end in "\r\n"; its final carriage return goes
  // before the text is looked at for line directives.
  if (numCR > 0 && lit.size() >= 2 && lit[1] == '/' && lit.back() == '\r') {
    lit.remove_suffix(1);
    numCR--;
  }
  if (nextOffs >= 0 && lit.size() >= 7 && (lit[1] == '*' || offs == lineOffset_) &&
      lit.substr(2, 5) == "line ") {
    interpretLineComment(lit, nextOffs);
  }
  if (numCR > 0) {
    stripCR(lit, lit[1] == '*', buf_);
    *stripped = true;
    return buf_;
  }
  return lit;
}

namespace {

// trailingDigits finds the last ':' of text and parses the digits after
// it: returns the index after the ':' (0 if there is none), the number
// and whether it parsed.
void trailingDigits(std::string_view text, size_t* i, int64_t* n, bool* ok) {
  size_t colon = text.rfind(':');
  *i = 0;
  *n = 0;
  *ok = false;
  if (colon == std::string_view::npos) return;
  *i = colon + 1;
  std::string_view digits = text.substr(colon + 1);
  if (digits.empty()) return;
  int64_t v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return;
    // Saturate: anything this large is out of range for the caller.
    if (v <= (int64_t(1) << 40)) v = v * 10 + (c - '0');
  }
  *n = v;
  *ok = true;
}

}  // namespace

// interpretLineComment applies a line directive "//line file:line[:col]"
// or "/*line file:line[:col]*/"; nextOffset is the offset after it.
void Scanner::interpretLineComment(std::string_view text, int nextOffset) {
  int offs = static_cast<int>(text.data() - src_.data());
  if (text[1] == '*') text.remove_suffix(2);  // "*/"
  text.remove_prefix(7);                       // "//line " or "/*line "
  offs += 7;

  size_t i;
  int64_t n;
  bool ok;
  trailingDigits(text, &i, &n, &ok);
  if (i == 0) return;  // not a line directive
  if (!ok) {
    error(offs + static_cast<int>(i), "invalid line number: " + std::string(text.substr(i)));
    return;
  }
  constexpr int64_t maxLineCol = (int64_t(1) << 30) - 1;
  int64_t line, col = 0;
  size_t i2;
  int64_t n2;
  bool ok2;
  trailingDigits(text.substr(0, i - 1), &i2, &n2, &ok2);
  if (ok2) {
    // file:line:col
    std::swap(i, i2);
    line = n2;
    col = n;
    if (col == 0 || col > maxLineCol) {
      error(offs + static_cast<int>(i2), "invalid column number: " + std::string(text.substr(i2)));
      return;
    }
    text = text.substr(0, i2 - 1);
  } else {
    line = n;
  }
  if (line == 0 || line > maxLineCol) {
    error(offs + static_cast<int>(i), "invalid line number: " + std::string(text.substr(i)));
    return;
  }
  std::string filename(text.substr(0, i - 1));
  if (filename.empty() && ok2) {
    filename = file_->PositionFor(file_->PosAt(offs), true).Filename;
  }
  file_->AddLineColumnInfo(nextOffset, std::move(filename), static_cast<int>(line), static_cast<int>(col));
}

// findLineEnd reports whether the comments starting at the current '/'
// (already consumed) are followed by a newline or the end of input before
// the next token. It looks at the raw bytes and leaves the scanner as it
// was.
bool Scanner::findLineEnd() {
  size_t n = src_.size();
  size_t i = static_cast<size_t>(offset_);  // at the character after '/'
  for (;;) {
    if (i >= n) return false;
    char c = src_[i];
    if (c == '/') return true;  // a line comment ends its line
    if (c != '*') return false;
    // A general comment: look for a newline before its end.
    i++;
    for (;;) {
      if (i >= n) return true;  // unterminated: runs to the end
      if (src_[i] == '\n') return true;
      if (src_[i] == '*' && i + 1 < n && src_[i + 1] == '/') {
        i += 2;
        break;
      }
      i++;
    }
    while (i < n && (src_[i] == ' ' || src_[i] == '\t' || src_[i] == '\r')) i++;
    if (i >= n || src_[i] == '\n') return true;
    if (src_[i] != '/') return false;
    i++;  // the next comment's '/'
  }
}

// scanIdentifier scans an identifier; the ASCII case is walked over the
// raw bytes in place, the rest is left to scanIdentifierSlow.
inline std::string_view Scanner::scanIdentifier() {
  int offs = offset_;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(src_.data());
  size_t i = static_cast<size_t>(rdOffset_);
  size_t n = src_.size();
  while (i < n && (byteClass.of[p[i]] & kIdentByte) != 0) i++;
  if (i < n && p[i] != 0 && p[i] < utf8::RuneSelf) [[likely]] {
    // Ends at a plain ASCII character, which becomes the current one (the
    // one before it ends no line, so next() would do just this).
    offset_ = static_cast<int>(i);
    rdOffset_ = static_cast<int>(i) + 1;
    ch_ = p[i];
    return text(offs, static_cast<int>(i));
  }
  return scanIdentifierSlow(offs, i);
}

// scanIdentifierSlow goes on from byte i of an identifier that starts at
// offs, at the end of input or at a byte that needs decoding.
std::string_view Scanner::scanIdentifierSlow(int offs, size_t i) {
  if (i > static_cast<size_t>(rdOffset_)) {
    // Jump to the last ASCII character so that next() reads the one after it.
    offset_ = static_cast<int>(i) - 1;
    rdOffset_ = static_cast<int>(i);
    ch_ = static_cast<unsigned char>(src_[i - 1]);
  }
  next();
  while (isLetter(ch_) || isDigit(ch_)) next();
  return text(offs, offset_);
}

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

void Scanner::scanString() {
  int offs = offset_ - 1;
  for (;;) {
    skipRun(kStringByte);
    char32_t ch = ch_;
    if (ch == '\n' || isEOF(ch)) {
      error(offs, "string literal not terminated");
      break;
    }
    next();
    if (ch == '"') break;
    if (ch == '\\') scanEscape('"');
  }
}

// scanRawString scans a raw string; it returns whether the text holds
// carriage returns.
bool Scanner::scanRawString() {
  int offs = offset_ - 1;
  bool hasCR = false;
  for (;;) {
    skipRun(kRawByte);
    char32_t ch = ch_;
    if (isEOF(ch)) {
      error(offs, "raw string literal not terminated");
      break;
    }
    next();
    if (ch == '`') break;
    if (ch == '\r') hasCR = true;
  }
  return hasCR;
}

// illegalChar reports the character ch at offset as out of place; out of
// line, so that the message is not built in Scan's frame.
void Scanner::illegalChar(int offset, char32_t ch) {
  // A misplaced byte order mark has been reported by next().
  if (ch != kBOM) error(offset, "illegal character " + describeRune(ch));
}

void Scanner::ScanInto(Tok& t) {
  for (;;) {
    skipWhitespace();
    // offset_ never leaves the file, so no clamping as in File::PosAt.
    t.pos = static_cast<token::Pos>(base_ + offset_);
    t.tok = token::ILLEGAL;
    t.lit = {};
    int start = offset_;
    bool insertSemi = false;
    char32_t ch = ch_;

    if (isLetter(ch)) {
      t.lit = scanIdentifier();
      if (t.lit.size() > 1) {
        t.tok = token::Lookup(t.lit);
        switch (t.tok) {
          case token::IDENT:
          case token::BREAK:
          case token::CONTINUE:
          case token::FALLTHROUGH:
          case token::RETURN:
            insertSemi = true;
            break;
          default:
            break;
        }
      } else {
        t.tok = token::IDENT;
        insertSemi = true;
      }
    } else if (isDecimal(ch) || (ch == '.' && isDecimal(peek()))) {
      insertSemi = true;
      t.tok = scanNumber(false);
      t.lit = text(start, offset_);
    } else {
      next();  // always make progress
      switch (ch) {
        case kEOF:
          if (insertSemi_) {
            insertSemi_ = false;
            t.tok = token::SEMICOLON;
            t.lit = "\n";
            return;
          }
          t.tok = token::EOF_;
          break;
        case '\n':
          // Only reached with a semicolon pending.
          insertSemi_ = false;
          t.tok = token::SEMICOLON;
          t.lit = "\n";
          return;
        case '"':
          insertSemi = true;
          t.tok = token::STRING;
          scanString();
          t.lit = text(start, offset_);
          break;
        case '\'':
          insertSemi = true;
          t.tok = token::CHAR;
          scanRune();
          t.lit = text(start, offset_);
          break;
        case '`': {
          insertSemi = true;
          t.tok = token::STRING;
          bool hasCR = scanRawString();
          t.lit = text(start, offset_);
          if (hasCR) {
            stripCR(t.lit, false, buf_);
            t.lit = buf_;
          }
          break;
        }
        case ':':
          if (ch_ == '=') {
            next();
            t.tok = token::DEFINE;
          } else {
            t.tok = token::COLON;
          }
          break;
        case '.':
          if (ch_ == '.' && peek() == '.') {
            next();
            next();
            t.tok = token::ELLIPSIS;
          } else {
            t.tok = token::PERIOD;
          }
          break;
        case ',':
          t.tok = token::COMMA;
          break;
        case ';':
          t.tok = token::SEMICOLON;
          t.lit = ";";
          break;
        case '(':
          t.tok = token::LPAREN;
          break;
        case ')':
          insertSemi = true;
          t.tok = token::RPAREN;
          break;
        case '[':
          t.tok = token::LBRACK;
          break;
        case ']':
          insertSemi = true;
          t.tok = token::RBRACK;
          break;
        case '{':
          t.tok = token::LBRACE;
          break;
        case '}':
          insertSemi = true;
          t.tok = token::RBRACE;
          break;
        case '+':
          if (ch_ == '=') {
            next();
            t.tok = token::ADD_ASSIGN;
          } else if (ch_ == '+') {
            next();
            t.tok = token::INC;
            insertSemi = true;
          } else {
            t.tok = token::ADD;
          }
          break;
        case '-':
          if (ch_ == '=') {
            next();
            t.tok = token::SUB_ASSIGN;
          } else if (ch_ == '-') {
            next();
            t.tok = token::DEC;
            insertSemi = true;
          } else {
            t.tok = token::SUB;
          }
          break;
        case '*':
          t.tok = ch_ == '=' ? (next(), token::MUL_ASSIGN) : token::MUL;
          break;
        case '/':
          if (ch_ == '/' || ch_ == '*') {
            if (insertSemi_ && findLineEnd()) {
              // The comment ends the line: the semicolon comes first, at
              // the comment, which is scanned as the next token.
              ch_ = '/';
              offset_ = start;
              rdOffset_ = start + 1;
              insertSemi_ = false;
              t.tok = token::SEMICOLON;
              t.lit = "\n";
              return;
            }
            bool stripped;
            std::string_view text = scanComment(&stripped);
            if ((mode_ & ScanComments) == 0) {
              insertSemi_ = false;
              continue;  // skip the comment
            }
            t.tok = token::COMMENT;
            t.lit = text;
          } else {
            t.tok = ch_ == '=' ? (next(), token::QUO_ASSIGN) : token::QUO;
          }
          break;
        case '%':
          t.tok = ch_ == '=' ? (next(), token::REM_ASSIGN) : token::REM;
          break;
        case '^':
          t.tok = ch_ == '=' ? (next(), token::XOR_ASSIGN) : token::XOR;
          break;
        case '<':
          if (ch_ == '-') {
            next();
            t.tok = token::ARROW;
          } else if (ch_ == '=') {
            next();
            t.tok = token::LEQ;
          } else if (ch_ == '<') {
            next();
            t.tok = ch_ == '=' ? (next(), token::SHL_ASSIGN) : token::SHL;
          } else {
            t.tok = token::LSS;
          }
          break;
        case '>':
          if (ch_ == '=') {
            next();
            t.tok = token::GEQ;
          } else if (ch_ == '>') {
            next();
            t.tok = ch_ == '=' ? (next(), token::SHR_ASSIGN) : token::SHR;
          } else {
            t.tok = token::GTR;
          }
          break;
        case '=':
          t.tok = ch_ == '=' ? (next(), token::EQL) : token::ASSIGN;
          break;
        case '!':
          t.tok = ch_ == '=' ? (next(), token::NEQ) : token::NOT;
          break;
        case '&':
          if (ch_ == '^') {
            next();
            t.tok = ch_ == '=' ? (next(), token::AND_NOT_ASSIGN) : token::AND_NOT;
          } else if (ch_ == '=') {
            next();
            t.tok = token::AND_ASSIGN;
          } else if (ch_ == '&') {
            next();
            t.tok = token::LAND;
          } else {
            t.tok = token::AND;
          }
          break;
        case '|':
          if (ch_ == '=') {
            next();
            t.tok = token::OR_ASSIGN;
          } else if (ch_ == '|') {
            next();
            t.tok = token::LOR;
          } else {
            t.tok = token::OR;
          }
          break;
        default:
          illegalChar(start, ch);
          insertSemi = insertSemi_;  // an illegal token keeps the pending semicolon
          t.tok = token::ILLEGAL;
          t.lit = text(start, offset_);
          break;
      }
    }
    if ((mode_ & dontInsertSemis) == 0) insertSemi_ = insertSemi;
    return;
  }
}

}  // namespace scanner

// The scanner's main loop: blanks, identifiers and keywords, operators,
// comments and string literals, walked over the raw bytes of a source that
// ends in a NUL byte. One table lookup classes a byte; the NUL at the end
// stops every run, so the runs need no end check of their own.
//
// Bytes that need decoding (NUL and those of 0x80 and above) are checked
// and reported once, in the order in which a reader one character ahead of
// the token meets them: the byte right after a token is checked before the
// token is handed out (readAhead).
#include "lib/ka/scanner/scanner.h"

#include <cstdarg>
#include <cstdio>

#include "lib/fmt/fmt.h"
#include "lib/ka/scanner/chars.h"
#include "lib/utf8/utf8.h"

namespace scanner {

namespace {

constexpr char32_t kBOM = 0xFEFF;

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

// Whether a semicolon is inserted at the newline after the token.
struct SemiAfter {
  bool of[token::NumTokens] = {};
  constexpr SemiAfter() {
    for (token::Token t : {token::IDENT, token::INT, token::FLOAT, token::IMAG, token::CHAR, token::STRING,
                           token::BREAK, token::CONTINUE, token::FALLTHROUGH, token::RETURN, token::RPAREN,
                           token::RBRACK, token::RBRACE, token::INC, token::DEC}) {
      of[t] = true;
    }
  }
};
constexpr SemiAfter semiAfter;
// The same with no token inserting one, for dontInsertSemis.
constexpr bool noSemiAfter[token::NumTokens] = {};

// The tokens of one byte that no byte after them changes.
struct OneByteTokens {
  token::Token of[256] = {};
  constexpr OneByteTokens() {
    of[static_cast<int>('(')] = token::LPAREN;
    of[static_cast<int>(')')] = token::RPAREN;
    of[static_cast<int>('[')] = token::LBRACK;
    of[static_cast<int>(']')] = token::RBRACK;
    of[static_cast<int>('{')] = token::LBRACE;
    of[static_cast<int>('}')] = token::RBRACE;
    of[static_cast<int>(',')] = token::COMMA;
  }
};
constexpr OneByteTokens oneByteToken;

}  // namespace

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
  own_.assign(src);
  start(file, own_, std::move(err), mode);
}

void Scanner::InitInPlace(token::File* file, std::string_view src, ErrorHandler err, unsigned mode) {
  if (src.data() == nullptr || src.data()[src.size()] != '\0') {
    own_.assign(src);
    src = own_;
  }
  start(file, src, std::move(err), mode);
}

void Scanner::start(token::File* file, std::string_view src, ErrorHandler err, unsigned mode) {
  file_ = file;
  src_ = src;
  s_ = reinterpret_cast<const unsigned char*>(src_.data());
  n_ = static_cast<int>(src_.size());
  err_ = std::move(err);
  mode_ = mode;
  semiAfter_ = (mode & dontInsertSemis) == 0 ? semiAfter.of : noSemiAfter;
  base_ = file->Base();
  // Source lines are rarely shorter than this on average, so the line
  // table seldom has to grow while it is filled.
  file->ReserveLines(static_cast<size_t>(n_) / 16 + 16);
  ch_ = ' ';
  offset_ = 0;
  rdOffset_ = 0;
  lineOffset_ = 0;
  lastRead_ = -1;
  semiTok_ = token::SEMICOLON;
  errorCount_ = 0;
  // A leading byte order mark is ignored.
  if (n_ >= 3 && s_[0] == 0xEF && s_[1] == 0xBB && s_[2] == 0xBF) {
    lastRead_ = 0;
    offset_ = 3;
  }
  readAhead(offset_);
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

// decode returns the character at offset (< n_), whose first byte is NUL
// or not ASCII, and its width. A bad one is reported, once: a byte may be
// looked at again after a look ahead.
char32_t Scanner::decode(int offset, int* width) {
  bool report = offset > lastRead_;
  if (report) lastRead_ = offset;
  if (s_[offset] == 0) {
    *width = 1;
    if (report) error(offset, "illegal character NUL");
    return 0;
  }
  char32_t r = utf8::DecodeRune(src_.substr(static_cast<size_t>(offset)), width);
  if (report) {
    if (r == utf8::RuneError && *width == 1) {
      error(offset, "illegal UTF-8 encoding");
    } else if (r == kBOM && offset > 0) {
      error(offset, "illegal byte order mark");
    }
  }
  return r;
}

// readAhead checks the byte at offset, the one after a token, before the
// token is handed out.
inline void Scanner::readAhead(int offset) {
  if ((byteClass.of[s_[offset]] & kDecodeByte) != 0) readAheadSlow(offset);
}

void Scanner::readAheadSlow(int offset) {
  if (offset >= n_) return;
  int w;
  decode(offset, &w);
}

// load makes the character at offset_ the current one, ch_, for the forms
// read a character at a time.
void Scanner::load() {
  if (offset_ >= n_) {
    offset_ = n_;
    rdOffset_ = n_;
    ch_ = kEOF;
    return;
  }
  unsigned char b = s_[offset_];
  int w = 1;
  ch_ = (byteClass.of[b] & kDecodeByte) != 0 ? decode(offset_, &w) : b;
  rdOffset_ = offset_ + w;
}

void Scanner::nextSlow() {
  if (rdOffset_ < n_) {
    offset_ = rdOffset_;
    if (ch_ == '\n') addLine(offset_);
    int w = 1;
    char32_t r = s_[offset_];
    if ((byteClass.of[r] & kDecodeByte) != 0) r = decode(offset_, &w);
    rdOffset_ += w;
    ch_ = r;
  } else {
    offset_ = n_;
    if (ch_ == '\n') addLine(offset_);
    ch_ = kEOF;
  }
}

char32_t Scanner::peek() const { return rdOffset_ < n_ ? s_[rdOffset_] : 0; }

// findLineEnd reports whether the comments starting at offset (just after
// a '/') are followed by a newline or the end of input before the next
// token. It only looks.
bool Scanner::findLineEnd(int offset) const {
  const unsigned char* s = s_;
  int n = n_;
  int i = offset;
  for (;;) {
    if (i >= n) return false;
    unsigned char c = s[i];
    if (c == '/') return true;  // a line comment ends its line
    if (c != '*') return false;
    // A general comment: look for a newline before its end.
    i++;
    for (;;) {
      if (i >= n) return true;  // unterminated: runs to the end
      if (s[i] == '\n') return true;
      if (s[i] == '*' && s[i + 1] == '/') {
        i += 2;
        break;
      }
      i++;
    }
    while ((byteClass.of[s[i]] & kBlankByte) != 0) i++;
    if (i >= n || s[i] == '\n') return true;
    if (s[i] != '/') return false;
    i++;  // the next comment's '/'
  }
}

// scanLineComment passes the text of a line comment from offset (after
// "//") up to its newline or the end of input, and returns where it stops.
int Scanner::scanLineComment(int offset, int* numCR) {
  const unsigned char* s = s_;
  int i = offset;
  for (;;) {
    while ((byteClass.of[s[i]] & kLineCommentByte) != 0) i++;
    unsigned char c = s[i];
    if (c == '\n') return i;
    if (c == '\r') {
      (*numCR)++;
      i++;
      continue;
    }
    if (c == 0 && i >= n_) return i;
    int w;
    decode(i, &w);
    i += w;
  }
}

// scanGeneralComment passes a general comment's text from offset (after
// "/*") and returns the offset after its "*/", or the end of input.
int Scanner::scanGeneralComment(int offset, int* numCR, bool* terminated) {
  const unsigned char* s = s_;
  int i = offset;
  for (;;) {
    while ((byteClass.of[s[i]] & kCommentByte) != 0) i++;
    unsigned char c = s[i];
    switch (c) {
      case '*':
        i++;
        if (s[i] == '/') {
          *terminated = true;
          return i + 1;
        }
        continue;
      case '\n':
        i++;
        addLine(i);
        continue;
      case '\r':
        (*numCR)++;
        i++;
        continue;
      default:
        break;
    }
    if (c == 0 && i >= n_) return i;
    int w;
    decode(i, &w);
    i += w;
  }
}

// scanComment scans the comment at offset (its '/') and returns its text;
// offset_ is left after it.
std::string_view Scanner::scanComment(int offset, bool* stripped) {
  int numCR = 0;
  int end;
  int nextOffs;  // offset just after the comment; < 0 if unterminated
  *stripped = false;
  if (s_[offset + 1] == '/') {
    // The final newline is not part of the comment.
    end = scanLineComment(offset + 2, &numCR);
    nextOffs = end < n_ ? end + 1 : end;
  } else {
    bool terminated = false;
    end = scanGeneralComment(offset + 2, &numCR, &terminated);
    nextOffs = terminated ? end : -1;
    // The byte after the comment is read before its text is looked at.
    readAhead(end);
    if (!terminated) error(offset, "comment not terminated");
  }
  offset_ = end;

  std::string_view lit = text(offset, end);
  // A line comment may end in "\r\n"; its final carriage return goes
  // before the text is looked at for line directives.
  if (numCR > 0 && lit[1] == '/' && lit.back() == '\r') {
    lit.remove_suffix(1);
    numCR--;
  }
  if (nextOffs >= 0 && lit.size() >= 7 && (lit[1] == '*' || offset == lineOffset_) &&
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

// scanIdentifierSlow goes on with an identifier at offset, a byte that
// needs decoding, and returns where the identifier ends.
int Scanner::scanIdentifierSlow(int offset) {
  offset_ = offset;
  load();
  while (isLetter(ch_) || isDigit(ch_)) next();
  return offset_;
}

// scanString passes a string literal from offset (after its '"') and
// returns the offset after it, or where it stops unterminated.
int Scanner::scanString(int offset) {
  const unsigned char* s = s_;
  int i = offset;
  for (;;) {
    while ((byteClass.of[s[i]] & kStringByte) != 0) i++;
    unsigned char c = s[i];
    if (c == '"') return i + 1;
    if (c == '\n' || (c == 0 && i >= n_)) {
      error(offset - 1, "string literal not terminated");
      return i;
    }
    if (c == '\\') {
      offset_ = i + 1;
      load();
      scanEscape('"');
      i = offset_;
      continue;
    }
    int w;
    decode(i, &w);
    i += w;
  }
}

// scanRawString passes a raw string from offset (after its '`') and
// returns the offset after it; hasCR tells whether the text holds carriage
// returns.
int Scanner::scanRawString(int offset, bool* hasCR) {
  const unsigned char* s = s_;
  int i = offset;
  for (;;) {
    while ((byteClass.of[s[i]] & kRawByte) != 0) i++;
    unsigned char c = s[i];
    if (c == '`') return i + 1;
    if (c == '\n') {
      i++;
      addLine(i);
      continue;
    }
    if (c == '\r') {
      *hasCR = true;
      i++;
      continue;
    }
    if (c == 0 && i >= n_) {
      error(offset - 1, "raw string literal not terminated");
      return i;
    }
    int w;
    decode(i, &w);
    i += w;
  }
}

// illegalChar reports the character ch at offset as out of place; out of
// line, so that the message is not built in Scan's frame.
void Scanner::illegalChar(int offset, char32_t ch) {
  // A misplaced byte order mark has been reported when it was read.
  if (ch != kBOM) error(offset, "illegal character " + describeRune(ch));
}

// skipComments passes blanks, newlines and the comments among them from
// offset_ on, when comments are not returned and no semicolon is pending:
// a run of comments takes no recursion.
void Scanner::skipComments() {
  const unsigned char* s = s_;
  int i = offset_;
  for (;;) {
    while ((byteClass.of[s[i]] & kBlankByte) != 0 || s[i] == '\n') {
      if (s[i] == '\n') addLine(i + 1);
      i++;
    }
    if (s[i] != '/' || (s[i + 1] != '/' && s[i + 1] != '*')) break;
    bool stripped;
    scanComment(i, &stripped);
    i = offset_;
  }
  offset_ = i;
}

// scanRare scans the token at offset when it is none of the common kinds:
// numbers, rune and string literals, comments, identifiers beyond ASCII,
// illegal characters and the end of input; after a comment that is
// skipped it goes on with the next token.
void Scanner::scanRare(Tok& t, int i) {
  const unsigned char* s = s_;
  unsigned char c = s[i];
  token::Token semi = token::SEMICOLON;  // the token deciding the semicolon after it
  t.lit = {};
  if (isDecimal(c) || c == '.') {  // '.' only when a digit follows
    offset_ = i;
    load();
    t.tok = scanNumber(false);
    t.lit = text(i, offset_);
    semi = token::IDENT;
  } else if (c == '\'') {
    offset_ = i + 1;
    load();
    scanRune();
    t.tok = token::CHAR;
    t.lit = text(i, offset_);
    semi = token::IDENT;
  } else if (c == '`') {
    bool hasCR = false;
    int end = scanRawString(i + 1, &hasCR);
    offset_ = end;
    readAhead(end);
    t.tok = token::STRING;
    t.lit = text(i, end);
    if (hasCR) {
      stripCR(t.lit, false, buf_);
      t.lit = buf_;
    }
    semi = token::IDENT;
  } else if (c == '/') {  // '/' or '*' follows
    if (semiAfter_[semiTok_] && findLineEnd(i + 1)) {
      // The comment ends the line: the semicolon comes first, at the
      // comment, which is scanned as the next token.
      offset_ = i;
      semiTok_ = token::SEMICOLON;
      t.tok = token::SEMICOLON;
      t.lit = "\n";
      return;
    }
    bool stripped;
    std::string_view lit = scanComment(i, &stripped);
    if ((mode_ & ScanComments) == 0) {
      semiTok_ = token::SEMICOLON;
      skipComments();
      return ScanInto(t);
    }
    t.tok = token::COMMENT;
    t.lit = lit;
  } else if (c == 0 && i >= n_) {
    offset_ = n_;
    if (semiAfter_[semiTok_]) {
      semiTok_ = token::SEMICOLON;
      t.tok = token::SEMICOLON;
      t.lit = "\n";
      return;
    }
    t.tok = token::EOF_;
  } else {
    int w = 1;
    char32_t ch = c;
    if ((byteClass.of[c] & kDecodeByte) != 0) ch = decode(i, &w);
    if (ch >= utf8::RuneSelf && isLetter(ch)) {
      int end = i + w;
      while ((byteClass.of[s[end]] & kIdentByte) != 0) end++;
      if (s[end] >= utf8::RuneSelf) end = scanIdentifierSlow(end);
      offset_ = end;
      readAhead(end);
      t.tok = token::IDENT;
      t.lit = text(i, end);
      semi = token::IDENT;
    } else {
      offset_ = i + w;
      readAhead(offset_);
      illegalChar(i, ch);
      semi = semiTok_;  // an illegal token keeps the pending semicolon
      t.tok = token::ILLEGAL;
      t.lit = text(i, offset_);
    }
  }
  semiTok_ = semi;
}

// scanNewline passes the newline at offset in front of a token: it ends a
// statement when a semicolon is pending, else scanning goes on after it.
void Scanner::scanNewline(Tok& t, int i) {
  if (!semiAfter_[semiTok_]) {
    // The blank lines up to the token are passed here, so that they take
    // no recursion.
    const unsigned char* s = s_;
    do {
      if (!addLineInRoom(i + 1)) [[unlikely]] return growLines(t, i);
      i++;
      while ((byteClass.of[s[i]] & kBlankByte) != 0) i++;
    } while (s[i] == '\n');
    offset_ = i;
    return ScanInto(t);
  }
  if (!addLineInRoom(i + 1)) [[unlikely]] return growLines(t, i);
  offset_ = i + 1;
  t.pos = static_cast<token::Pos>(base_ + i);
  t.tok = token::SEMICOLON;
  t.lit = "\n";
  semiTok_ = token::SEMICOLON;
  readAhead(i + 1);
}

// growLines makes room in the line table and goes on with the newline at
// offset i.
void Scanner::growLines(Tok& t, int i) {
  file_->ReserveLines(2 * static_cast<size_t>(file_->LineCount()) + 16);
  return scanNewline(t, i);
}

// scanIdentifierRest finishes an identifier that starts at start and
// stops at offset at a byte that needs decoding, with which it may go on,
// or at NUL.
void Scanner::scanIdentifierRest(Tok& t, int start, int offset) {
  int end = s_[offset] != 0 ? scanIdentifierSlow(offset) : offset;
  t.lit = text(start, end);
  t.tok = end - start > 1 ? token::Lookup(t.lit) : token::IDENT;
  semiTok_ = t.tok;
  offset_ = end;
  readAhead(end);
}

void Scanner::scanStringToken(Tok& t, int i) {
  int end = scanString(i + 1);
  t.tok = token::STRING;
  t.lit = text(i, end);
  semiTok_ = token::IDENT;
  offset_ = end;
  readAhead(end);
}

// scanInteger scans the number at offset i, a digit. A plain decimal
// integer (no prefix, separator, point, exponent or suffix, not followed
// by anything that could go on with it) is the common case and taken here;
// the rest is read a character at a time by scanNumber.
void Scanner::scanInteger(Tok& t, int i) {
  const unsigned char* s = s_;
  int end = i + 1;
  if (s[i] != '0') {
    while (isDecimal(s[end])) end++;
  }
  if ((byteClass.of[s[end]] & (kIdentByte | kDecodeByte)) != 0 || s[end] == '.') return scanRare(t, i);
  t.tok = token::INT;
  t.lit = text(i, end);
  semiTok_ = token::INT;
  offset_ = end;
}

// scanOperator scans the token at offset i when it is not an identifier
// or a one-byte token: the operators of one to three bytes, told apart by
// the bytes after the first (read only when the first is no NUL, which may
// be the end), and string literals; the rest goes to scanRare.
void Scanner::scanOperator(Tok& t, int i) {
  const unsigned char* s = s_;
  unsigned char c = s[i];
  token::Token tok;
  int len = 1;
  switch (c) {
    case ';':
      t.tok = token::SEMICOLON;
      t.lit = ";";
      semiTok_ = token::SEMICOLON;
      offset_ = i + 1;
      return readAhead(i + 1);
    case ':':
      tok = s[i + 1] == '=' ? (len = 2, token::DEFINE) : token::COLON;
      break;
    case '.':
      if (isDecimal(s[i + 1])) goto rare;
      if (s[i + 1] == '.' && s[i + 2] == '.') {
        tok = token::ELLIPSIS;
        len = 3;
      } else {
        tok = token::PERIOD;
      }
      break;
    case '+':
      tok = s[i + 1] == '=' ? (len = 2, token::ADD_ASSIGN) : s[i + 1] == '+' ? (len = 2, token::INC) : token::ADD;
      break;
    case '-':
      tok = s[i + 1] == '=' ? (len = 2, token::SUB_ASSIGN) : s[i + 1] == '-' ? (len = 2, token::DEC) : token::SUB;
      break;
    case '*':
      tok = s[i + 1] == '=' ? (len = 2, token::MUL_ASSIGN) : token::MUL;
      break;
    case '/':
      if (s[i + 1] == '/' || s[i + 1] == '*') goto rare;
      tok = s[i + 1] == '=' ? (len = 2, token::QUO_ASSIGN) : token::QUO;
      break;
    case '%':
      tok = s[i + 1] == '=' ? (len = 2, token::REM_ASSIGN) : token::REM;
      break;
    case '^':
      tok = s[i + 1] == '=' ? (len = 2, token::XOR_ASSIGN) : token::XOR;
      break;
    case '<':
      if (s[i + 1] == '-') {
        tok = token::ARROW;
        len = 2;
      } else if (s[i + 1] == '=') {
        tok = token::LEQ;
        len = 2;
      } else if (s[i + 1] == '<') {
        tok = s[i + 2] == '=' ? (len = 3, token::SHL_ASSIGN) : (len = 2, token::SHL);
      } else {
        tok = token::LSS;
      }
      break;
    case '>':
      if (s[i + 1] == '=') {
        tok = token::GEQ;
        len = 2;
      } else if (s[i + 1] == '>') {
        tok = s[i + 2] == '=' ? (len = 3, token::SHR_ASSIGN) : (len = 2, token::SHR);
      } else {
        tok = token::GTR;
      }
      break;
    case '=':
      tok = s[i + 1] == '=' ? (len = 2, token::EQL) : token::ASSIGN;
      break;
    case '!':
      tok = s[i + 1] == '=' ? (len = 2, token::NEQ) : token::NOT;
      break;
    case '&':
      if (s[i + 1] == '^') {
        tok = s[i + 2] == '=' ? (len = 3, token::AND_NOT_ASSIGN) : (len = 2, token::AND_NOT);
      } else if (s[i + 1] == '=') {
        tok = token::AND_ASSIGN;
        len = 2;
      } else if (s[i + 1] == '&') {
        tok = token::LAND;
        len = 2;
      } else {
        tok = token::AND;
      }
      break;
    case '|':
      tok = s[i + 1] == '=' ? (len = 2, token::OR_ASSIGN) : s[i + 1] == '|' ? (len = 2, token::LOR) : token::OR;
      break;
    case '"':
      return scanStringToken(t, i);
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return scanInteger(t, i);
    default:
      goto rare;
  }
  t.tok = tok;
  semiTok_ = tok;
  offset_ = i + len;
  return readAhead(i + len);

rare:
  return scanRare(t, i);
}


// scanWord scans the identifier or keyword at offset i.
void Scanner::scanWord(Tok& t, int i) {
  const unsigned char* s = s_;
  const unsigned char* p = s + i;
  const unsigned char* e = p + 1;
  while ((byteClass.of[*e] & kIdentByte) != 0) e++;
  int end = static_cast<int>(e - s);
  // One test for the rare ends: a byte to decode, which may go on with the
  // name, and NUL, which is the end or to be reported.
  if ((byteClass.of[*e] & kDecodeByte) != 0) [[unlikely]] {
    return scanIdentifierRest(t, i, end);
  }
  size_t n = static_cast<size_t>(e - p);
  t.lit = std::string_view(reinterpret_cast<const char*>(p), n);
  offset_ = end;
  if (n >= 2 && n <= token::internal::kMaxKeywordLen) {
    // A keyword only if it is the one in its slot; most names already
    // differ in the length or the first two bytes, the rest is compared
    // out of line.
    const token::internal::KeywordSlot& k = token::internal::keywordTable[token::internal::keywordSlot(p[0], p[1], n)];
    if (k.len == n && k.text[0] == static_cast<char>(p[0]) && k.text[1] == static_cast<char>(p[1])) {
      return scanKeyword(t, k);
    }
  }
  t.tok = token::IDENT;
  semiTok_ = token::IDENT;
}

// scanKeyword finishes the name t.lit, which is the keyword of slot k if
// the rest of its bytes agree.
void Scanner::scanKeyword(Tok& t, const token::internal::KeywordSlot& k) {
  token::Token tok = k.tok;
  for (size_t j = 2; j < t.lit.size(); j++) {
    if (t.lit[j] != k.text[j]) {
      tok = token::IDENT;
      break;
    }
  }
  t.tok = tok;
  semiTok_ = tok;
}

// ScanInto is written so that every call on its common paths is the last
// thing it does, and the rarer forms are in functions of their own: it then
// needs no registers saved, which would cost as much as the scanning of an
// average token.
void Scanner::ScanInto(Tok& t) {
  const unsigned char* s = s_;
  const unsigned char* p = s + offset_;
  // Blanks; a newline goes out of line.
  while ((byteClass.of[*p] & kBlankByte) != 0) p++;
  unsigned char c = *p;
  int i = static_cast<int>(p - s);
  if (c == '\n') return scanNewline(t, i);

  // offset i never leaves the file, so no clamping as in File::PosAt.
  t.pos = static_cast<token::Pos>(base_ + i);
  if ((byteClass.of[c] & kLetterByte) != 0) return scanWord(t, i);
  token::Token tok = oneByteToken.of[c];
  if (tok == token::ILLEGAL) return scanOperator(t, i);
  t.tok = tok;
  semiTok_ = tok;
  offset_ = i + 1;
  return readAhead(i + 1);
}

}  // namespace scanner

#include "lib/ka/printer/printer.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

#include "lib/ka/printer/printer_impl.h"
#include "lib/ka/scanner/scanner.h"
#include "lib/ka/token/unicode.h"
#include "lib/tabwriter/tabwriter.h"

namespace printer {

namespace {

int nlimit(int n) { return n > kMaxNewlines ? kMaxNewlines : n; }

bool mayCombine(token::Token prev, char next) {
  switch (prev) {
    case token::INT: return next == '.';
    case token::ADD: return next == '+';
    case token::SUB: return next == '-';
    case token::QUO: return next == '*';
    case token::LSS: return next == '-' || next == '<';
    case token::AND: return next == '&' || next == '^';
    default: return false;
  }
}

// Removes trailing white space (Unicode's notion of it).
std::string_view trimRight(std::string_view s) {
  // Mostly the text ends in a printable ASCII character.
  if (!s.empty() && static_cast<unsigned char>(s.back()) > ' ' && static_cast<unsigned char>(s.back()) < 0x80) return s;
  while (!s.empty()) {
    int size = 0;
    char32_t r = token::DecodeLastRune(s, &size);
    if (!token::IsSpace(r)) break;
    s.remove_suffix(static_cast<size_t>(size));
  }
  return s;
}

bool isBlankText(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) > ' ') return false;
  }
  return true;
}

std::string_view commonPrefix(std::string_view a, std::string_view b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i] && (static_cast<unsigned char>(a[i]) <= ' ' || a[i] == '*')) i++;
  return a.substr(0, i);
}

// Re-indents the lines of a general comment: removes the white space (and
// a line of stars) that all lines but the first have in common, so that
// the comment moves with the indentation of the code.
//
// indentLen is the indentation (in tabs) the lines are going to be printed
// with.
void stripCommonPrefix(std::vector<std::string>& lines, size_t indentLen) {
  if (lines.size() <= 1) return;
  std::string prefix;
  bool prefixSet = false;
  if (lines.size() > 2) {
    for (size_t i = 1; i + 1 < lines.size(); i++) {
      if (isBlankText(lines[i])) {
        lines[i].clear();
      } else {
        if (!prefixSet) {
          prefix = lines[i];
          prefixSet = true;
        }
        prefix = std::string(commonPrefix(prefix, lines[i]));
      }
    }
  }
  if (!prefixSet) {
    const std::string& line = lines.back();
    prefix = std::string(commonPrefix(line, line));
  }

  bool lineOfStars = false;
  if (size_t star = prefix.find('*'); star != std::string::npos) {
    prefix.resize(star);
    if (!prefix.empty() && prefix.back() == ' ') prefix.pop_back();
    lineOfStars = true;
  } else {
    const std::string& first = lines[0];
    if (isBlankText(std::string_view(first).substr(2))) {
      size_t i = prefix.size();
      for (int n = 0; n < 3 && i > 0 && prefix[i - 1] == ' '; n++) i--;
      if (i == prefix.size() && i > 0 && prefix[i - 1] == '\t') i--;
      prefix.resize(i);
    } else {
      size_t n = 2;
      while (n < first.size() && static_cast<unsigned char>(first[n]) <= ' ') n++;
      std::string suffix;
      if (n > 2 && first[2] == '\t') {
        suffix = first.substr(2, n - 2);
      } else {
        suffix = "  " + first.substr(2, n - 2);
      }
      // Lines aligned with the text after "/*" keep that alignment. A tab
      // there must not be matched against the opening line's own
      // indentation: once printed, the comment's lines all start with that
      // indentation, and taking it away again would move the comment one
      // level to the right on every run.
      bool intoIndent = suffix[0] == '\t' && prefix.size() >= indentLen && prefix.size() - suffix.size() < indentLen;
      if (prefix.size() >= suffix.size() && !intoIndent &&
          prefix.compare(prefix.size() - suffix.size(), suffix.size(), suffix) == 0) {
        prefix.resize(prefix.size() - suffix.size());
      }
    }
  }

  std::string& last = lines.back();
  std::string closing = "*/";
  size_t c = last.find(closing);
  if (isBlankText(std::string_view(last).substr(0, c == std::string::npos ? last.size() : c))) {
    if (lineOfStars) closing = " */";
    last = prefix + closing;
  } else {
    prefix = std::string(commonPrefix(prefix, last));
  }

  for (size_t i = 1; i < lines.size(); i++) {
    if (!lines[i].empty()) lines[i].erase(0, std::min(prefix.size(), lines[i].size()));
  }
}

// The lines of a general comment as they come out: trailing white space
// removed, and every non-empty line after the first at the indentation.
std::vector<std::string> printedLines(const std::vector<std::string>& lines, int indent) {
  std::vector<std::string> out;
  out.reserve(lines.size());
  for (size_t i = 0; i < lines.size(); i++) {
    std::string_view l = trimRight(lines[i]);
    if (i == 0 || l.empty()) {
      out.emplace_back(l);
    } else {
      out.push_back(std::string(static_cast<size_t>(indent), '\t') + std::string(l));
    }
  }
  return out;
}

// Prefix removal does not always reach its result in one go: lines that
// were indented less than the opening "/*" come out indented like it, and
// printing them again removes a different prefix. Re-applying the removal
// to the lines as printed until nothing changes (it settles after a step
// or two) makes printing the output again give the same lines.
void settleCommentLines(std::vector<std::string>& lines, int indent) {
  for (int round = 0; round < 4; round++) {
    std::vector<std::string> again = printedLines(lines, indent);
    stripCommonPrefix(again, static_cast<size_t>(indent));
    bool same = again.size() == lines.size();
    for (size_t i = 0; same && i < lines.size(); i++) same = again[i] == trimRight(lines[i]);
    if (same) return;
    lines = std::move(again);
  }
}

// Whether text, standing in column 1, scans as a line directive without
// error.
bool validDirective(std::string_view text) {
  std::string src(text);
  src += '\n';
  token::FileSet fset;
  token::File* file = fset.AddFile("", static_cast<int>(src.size()));
  if (file == nullptr) return false;
  bool ok = true;
  scanner::Scanner s;
  s.Init(file, src, [&](const token::Position&, const std::string&) { ok = false; }, scanner::ScanComments);
  while (s.Scan().tok != token::EOF_) {
  }
  return ok;
}

// Whether the comment c, starting at pos, is a line directive that has
// to stay in column 1. What counts is the text as written, without its
// trailing white space: a comment that reads as a bad directive only once
// its carriage returns are gone ("//\rline x:y") was no directive in the
// source; in column 1 it would be one, and the output would not parse.
bool keptDirective(const ast::Comment* c, SrcPos pos) {
  std::string_view text = c->Text;
  return text.compare(0, 7, "//line ") == 0 && trimRight(text).size() > 6 && (!pos.valid() || pos.column == 1) &&
         validDirective(trimRight(text));
}

}  // namespace

void OutBuf::grow(size_t need) {
  size_t cap = std::max({cap_ * 2, size_ + need, size_t{4096}});
  std::unique_ptr<char[]> p(new char[cap]);
  if (size_ > 0) std::memcpy(p.get(), p_.get(), size_);
  p_ = std::move(p);
  cap_ = cap;
}

void PendingWS::spill() {
  std::vector<WS> bigger(cap_ * 2, ignore);
  std::copy(begin(), end(), bigger.begin());
  heap_.swap(bigger);
  d_ = heap_.data();
  cap_ = heap_.size();
}

inline void Printer::writeByte(char ch, int n) {
  if (dead_) return;
  if (endAlignment_) {
    if (ch == '\t' || ch == '\v') {
      ch = ' ';
    } else if (ch == '\n' || ch == '\f') {
      ch = '\f';
      endAlignment_ = false;
    }
  }
  if (out_.column == 1) writeIndent();
  if (n == 1) {
    out.push_back(ch);
  } else {
    out.append(static_cast<size_t>(n), ch);
  }
  pos_.offset += n;
  if (ch == '\n' || ch == '\f') {
    if (raw_) {
      dead_ = true;  // a measured node that breaks the line does not fit
    } else {
      endLines(n);
    }
    pos_.line += n;
    out_.line += n;
    pos_.column = 1;
    out_.column = 1;
    return;
  }
  if (!raw_) noteMark(ch);
  pos_.column += n;
  out_.column += n;
}

// Records the n line ends just written. Only the first ends a line that
// may hold anything: the others are empty lines.
inline void Printer::endLines(int n) {
  size_t at = out.size() - static_cast<size_t>(n);
  size_t t = at;
  while (t > trimFloor_ && (out[t - 1] == ' ' || out[t - 1] == '\t')) t--;
  lineEnds.push_back({at, t, lineCells_, lineAligned_});
  for (size_t i = 1; i < static_cast<size_t>(n); i++) lineEnds.push_back({at + i, at + i, false, false});
  trimFloor_ = out.size();
  lineContent_ = lineCells_ = lineAligned_ = false;
}

namespace {

// The text of every token, and whether a line break after it would insert
// a semicolon, looked up once.
struct TokenInfo {
  std::string_view text;
  bool semi = false;
};

const std::array<TokenInfo, token::NumTokens> kTokenInfo = [] {
  std::array<TokenInfo, token::NumTokens> a;
  for (size_t i = 0; i < a.size(); i++) a[i].text = token::String(static_cast<token::Token>(i));
  for (token::Token t : {token::BREAK, token::CONTINUE, token::FALLTHROUGH, token::RETURN, token::INC, token::DEC,
                         token::RPAREN, token::RBRACK, token::RBRACE}) {
    a[t].semi = true;
  }
  return a;
}();

}  // namespace

// Whether the white space queued before a token is only indentation
// changes and line breaks that putToken can write: a few of them, no
// label to outdent (a break followed by an unindent), no alignment to
// end, at most a few tabs of indentation for each line, and room for it
// all in the buffer.
inline bool Printer::breaksFit(size_t nws) const {
  if (raw_ || endAlignment_ || nws > 4) return false;
  int in = indent_;
  for (size_t i = 0; i < nws; i++) {
    switch (wsbuf_[i]) {
      case ignore: break;
      case indent: in++; break;
      case unindent: in = in > 0 ? in - 1 : 0; break;
      case newline:
      case formfeed:
        if (i + 1 < nws && wsbuf_[i + 1] == unindent) return false;
        break;
      default: return false;
    }
    if (in > 8) return false;
  }
  return out.hasRoom(nws * 9 + 8 + 1 + 16);
}

// Writes the indentation of a line at its start, as writeIndent does, into
// room checked before: at most 8 tabs, as one word.
inline size_t Printer::putIndent(char* d) {
  int tabs = indent_;
  uint64_t w = 0x0909090909090909ull;
  std::memcpy(d, &w, 8);
  lineIndent_ = tabs;
  if (tabs > 0 && !raw_) {
    lineCells_ = true;
    lineAligned_ = lineAligned_ || lineContent_;
  }
  out_.column += tabs;
  return static_cast<size_t>(tabs);
}

// Writes the marks breaksFit accepted.
inline void Printer::putBreaks(size_t nws) {
  for (size_t i = 0; i < nws; i++) {
    WS ch = wsbuf_[i];
    switch (ch) {
      case ignore: break;
      case indent: indent_++; break;
      case unindent:
        if (indent_ > 0) indent_--;
        break;
      default: {
        char* d = out.end();
        size_t k = out_.column == 1 ? putIndent(d) : 0;
        d[k] = static_cast<char>(ch);
        out.advance(k + 1);
        endLines(1);
        out_.line++;
        out_.column = 1;
        break;
      }
    }
  }
  wsbuf_.clear();
}

// Writes a short token or name, with the indentation of its line and a
// blank before it (blank1), into room checked before. (The printer's
// position in the source moves on with the token only: white space
// written before a token never moves it.)
inline void Printer::putText(std::string_view s, bool impliedSemi, bool blank1) {
  size_t len = s.size();
  char* d = out.end();
  size_t k = out_.column == 1 ? putIndent(d) : 0;
  if (blank1) {
    d[k++] = ' ';
    out_.column++;
    wsbuf_.clear();
  }
  OutBuf::copyShort(d + k, s.data(), len);
  out.advance(k + len);
  lineContent_ = true;
  if (linePtr_ != nullptr) {
    *linePtr_ = out_.line;
    linePtr_ = nullptr;
  }
  int n = static_cast<int>(len);
  out_.column += n;
  tokStart_ = pos_.offset;
  pos_.offset += n;
  pos_.column += n;
  last_ = pos_;
  tokEnd_ = pos_;
  // (Only a measuring printer has a limit.)
  if (out.size() > limit_) dead_ = true;
  tokOutLine_ = out_.line;
  impliedSemi_ = impliedSemi;
}

// Whether a token of text s has no comment to place before it and is
// short enough for putText.
inline bool Printer::plainToken(std::string_view s) const {
  return !dead_ && commentOffset_ >= pos_.offset && pos_.line > 0 && s.size() - 1 < 16;
}

// The most frequent case of all: a short token or name after nothing or a
// lone blank, with no comment before it, at most a few tabs of indentation
// and room in the buffer. It is written without a call, and nothing else
// is looked at; false leaves everything to emitPlain.
inline bool Printer::putToken(std::string_view s, bool impliedSemi) {
  if (!plainToken(s)) return false;
  size_t nws = wsbuf_.size();
  bool blank1 = nws == 1 && wsbuf_[0] == blank;
  if ((nws != 0 && !blank1) || (out_.column == 1 && static_cast<unsigned>(indent_) > 8) ||
      !out.hasRoom(8 + 1 + 16)) {
    return false;
  }
  putText(s, impliedSemi, blank1);
  return true;
}

// The same for a literal of a single line in the main printer: its text
// is opaque to the layout, and trailing blanks before it stay.
inline bool Printer::putLiteral(std::string_view s) {
  size_t len = s.size();
  if (dead_ || raw_ || commentOffset_ < pos_.offset || pos_.line <= 0 || len - 1 >= 256) return false;
  size_t nws = wsbuf_.size();
  bool blank1 = nws == 1 && wsbuf_[0] == blank;
  if ((nws != 0 && !blank1) || (out_.column == 1 && static_cast<unsigned>(indent_) > 8) ||
      !out.hasRoom(8 + 1 + len) || std::memchr(s.data(), '\n', len) != nullptr) {
    return false;
  }
  char* d = out.end();
  size_t k = out_.column == 1 ? putIndent(d) : 0;
  if (blank1) {
    d[k++] = ' ';
    out_.column++;
    wsbuf_.clear();
  }
  size_t begin = out.size() + k;
  std::memcpy(d + k, s.data(), len);
  out.advance(k + len);
  lineContent_ = true;
  trimFloor_ = out.size();
  if (!opaque.empty() && opaque.back().end == begin) {
    opaque.back().end = out.size();
  } else {
    opaque.push_back({begin, out.size()});
  }
  if (linePtr_ != nullptr) {
    *linePtr_ = out_.line;
    linePtr_ = nullptr;
  }
  int n = static_cast<int>(len);
  out_.column += n;
  tokStart_ = pos_.offset;
  pos_.offset += n;
  pos_.column += n;
  last_ = pos_;
  tokEnd_ = pos_;
  tokOutLine_ = out_.line;
  impliedSemi_ = true;
  return true;
}

// The next most frequent: such a token after line breaks and indentation
// changes that putBreaks can write.
inline bool Printer::putTokenAfterBreaks(std::string_view s, bool impliedSemi) {
  if (!plainToken(s)) return false;
  size_t nws = wsbuf_.size();
  if (nws == 0 || (nws == 1 && wsbuf_[0] == blank) || !breaksFit(nws)) return false;
  putBreaks(nws);
  putText(s, impliedSemi, false);
  return true;
}

// The common case of emit, for a token or name: no comment before it and
// a known source position. A blank before it, the indentation and the
// text go straight into the buffer.
template <bool isLit>
__attribute__((noinline)) void Printer::emitPlain(std::string_view s, bool impliedSemi) {
  if (!isLit && putTokenAfterBreaks(s, impliedSemi)) return;
  if (dead_ || commentBefore(pos_) || !pos_.valid()) {
    emit(s, isLit, impliedSemi);
    return;
  }
  SrcPos next = pos_;
  size_t nws = wsbuf_.size();
  if (nws == 1 && wsbuf_[0] == blank) {
    if (out_.column == 1) writeIndent();
    out.push_back(' ');
    out_.column++;
    lineContent_ = true;
    wsbuf_.clear();
  } else if (nws != 0) {
    writeWhitespace(nws);
  }
  if (isLit || dead_) {
    writeItem(next, s, isLit, impliedSemi);
    return;
  }
  if (out_.column == 1) writeIndent();
  if (linePtr_ != nullptr) {
    *linePtr_ = out_.line;
    linePtr_ = nullptr;
  }
  out.append(s);
  int len = static_cast<int>(s.size());
  if (len > 0) lineContent_ = true;
  out_.column += len;
  pos_ = next;
  pos_.offset += len;
  pos_.column += len;
  last_ = pos_;
  if (raw_ && out.size() > limit_) dead_ = true;
  tokStart_ = next.offset;
  tokEnd_ = pos_;
  tokOutLine_ = out_.line;
  impliedSemi_ = impliedSemi;
}

void Printer::tok(token::Token t) {
  trackOpen(t);
  if (t >= token::NumTokens) {
    rareTok(t);
    return;
  }
  std::string_view s = kTokenInfo[t].text;
  bool semi = kTokenInfo[t].semi;
  if (mayCombine(lastTok_, s[0])) wsbuf_.reset(blank);
  lastTok_ = t;
  if (putToken(s, semi)) return;
  emitPlain<false>(s, semi);
}

// A token outside the table (only a tree built by hand has one).
__attribute__((noinline)) void Printer::rareTok(token::Token t) {
  std::string_view s = token::String(t);
  if (mayCombine(lastTok_, s[0])) wsbuf_.reset(blank);
  lastTok_ = t;
  emitPlain<false>(s, false);
}

void Printer::ident(const ast::Ident* x) {
  trackOpen(token::IDENT);
  lastTok_ = token::IDENT;
  if (putToken(x->Name, true)) return;
  emitPlain<false>(x->Name, true);
}

void Printer::lit(const ast::BasicLit* x, std::string_view value) {
  trackOpen(x->Kind);
  lastTok_ = x->Kind;
  if (putLiteral(value)) return;
  emitPlain<true>(value, true);
}

void Printer::badText(std::string_view s) {
  trackOpen(token::STRING);
  lastTok_ = token::STRING;
  emit(s, true, true);
}

// Most tokens have no comment before them: they take the short path, on
// which no line break of the source can be kept (only comments move the
// printer's source position back before a token).
// (Out of line: the short path in emitPlain stays small where it is
// inlined.)
__attribute__((noinline)) void Printer::emit(std::string_view data, bool isLit, bool impliedSemi) {
  if (dead_) return;
  if (commentBefore(pos_)) {
    emitAfterComments(data, isLit, impliedSemi);
    return;
  }
  SrcPos next = pos_;
  if (!wsbuf_.empty()) writeWhitespace(wsbuf_.size());
  writeItem(next, data, isLit, impliedSemi);
}

void Printer::emitAfterComments(std::string_view data, bool isLit, bool impliedSemi) {
  SrcPos next = pos_;
  bool wroteNewline = false, droppedFF = false;
  intersperseComments(next, lastTok_, &wroteNewline, &droppedFF);
  // Keep the source's line breaks where they cannot add a semicolon.
  if (!impliedSemi_) {
    int n = nlimit(next.line - pos_.line);
    if (wroteNewline && n == kMaxNewlines) n = kMaxNewlines - 1;
    // (The token still ends a statement when it does: a line comment
    // placed after it would otherwise break the line there.)
    if (n > 0) writeByte(droppedFF ? '\f' : '\n', n);
    if (n > 0) wroteNewline = true;
  }
  // A section end the comments took with no line end written, where the
  // token closes a level: the token now ends the comments' line, and the
  // less indented lines after it must not share its columns (they would
  // widen its indentation). The section ends with this line instead.
  if (droppedFF && !wroteNewline && indent_ < lineIndent_) endAlignment_ = true;
  writeItem(next, data, isLit, impliedSemi);
}

inline void Printer::writeItem(SrcPos next, std::string_view data, bool isLit, bool impliedSemi) {
  if (linePtr_ != nullptr) {
    *linePtr_ = out_.line;
    linePtr_ = nullptr;
  }
  if (dead_) {
    // (a measuring printer that broke the line above)
  } else if (isLit) {
    writeLiteral(next, data);
  } else {
    writeToken(next, data);
  }
  tokStart_ = next.offset;
  tokEnd_ = last_;
  tokOutLine_ = out_.line;
  impliedSemi_ = impliedSemi;
}

void Printer::writeIndent() {
  int n = indent_;
  lineIndent_ = n;
  out.append(static_cast<size_t>(n), '\t');
  if (n > 0 && !raw_) {
    lineCells_ = true;
    lineAligned_ = lineAligned_ || lineContent_;
  }
  pos_.offset += n;
  pos_.column += n;
  out_.column += n;
}


void Printer::writeString(SrcPos pos, std::string_view s, bool isLit) {
  if (dead_) return;
  if (isLit) {
    writeLiteral(pos, s);
    return;
  }
  writeToken(pos, s);
}

// Names and tokens: no line breaks, nothing opaque.
inline void Printer::writeToken(SrcPos pos, std::string_view s) {
  if (out_.column == 1) writeIndent();
  if (pos.valid()) pos_ = pos;
  out.append(s);
  int len = static_cast<int>(s.size());
  if (len > 0) lineContent_ = true;
  pos_.offset += len;
  pos_.column += len;
  out_.column += len;
  last_ = pos_;
  if (raw_ && out.size() > limit_) dead_ = true;
}

void Printer::writeLiteral(SrcPos pos, std::string_view s) {
  if (out_.column == 1) writeIndent();
  if (pos.valid()) pos_ = pos;
  size_t begin = out.size();
  out.append(s);
  if (!raw_) {
    if (!s.empty()) {
      lineContent_ = true;
      trimFloor_ = out.size();
    }
    if (!opaque.empty() && opaque.back().end == begin) {
      opaque.back().end = out.size();
    } else {
      opaque.push_back({begin, out.size()});
    }
  }
  // A form feed inside a literal or comment is an ordinary character:
  // source lines end at newlines only.
  int nlines = 0;
  size_t li = 0;
  for (const void* q = std::memchr(s.data(), '\n', s.size()); q != nullptr;) {
    li = static_cast<size_t>(static_cast<const char*>(q) - s.data());
    nlines++;
    q = std::memchr(s.data() + li + 1, '\n', s.size() - li - 1);
  }
  if (nlines > 0) endAlignment_ = true;
  int len = static_cast<int>(s.size());
  pos_.offset += len;
  if (nlines > 0) {
    pos_.line += nlines;
    out_.line += nlines;
    int c = len - static_cast<int>(li);
    pos_.column = c;
    out_.column = c;
  } else {
    pos_.column += len;
    out_.column += len;
  }
  last_.offset = pos_.offset;
  last_.line = pos_.line;
  last_.column = pos_.column;
  if (raw_ && (nlines > 0 || out.size() > limit_)) dead_ = true;
}

void Printer::resetRaw(int limit) {
  out.clear();
  opaque.clear();
  limit_ = static_cast<size_t>(limit);
  dead_ = false;
  indent_ = lineIndent_ = level_ = mode_ = 0;
  impliedSemi_ = false;
  lastTok_ = prevTok_ = lastOut_ = token::ILLEGAL;
  wsbuf_.clear();
  pos_ = out_ = SrcPos{0, 1, 1};
  last_ = tokEnd_ = SrcPos{};
  movedLine_ = tokOutLine_ = tokStart_ = 0;
  linePtr_ = nullptr;
  endAlignment_ = false;
  comments_ = nullptr;
  cindex_ = 0;
  comment_ = nullptr;
  commentOffset_ = kInfinity;
  commentNewline_ = false;
}

void Printer::writeWhitespace(size_t n) {
  // Mostly a single mark waits between two tokens, or an indentation
  // change and a line break.
  if (n == wsbuf_.size() && n <= 2) {
    WS a = wsbuf_[0];
    if (n == 1 && a != ignore && a != indent && a != unindent) {
      writeByte(static_cast<char>(a), 1);
      wsbuf_.clear();
      return;
    }
    if (n == 2 && (a == indent || a == unindent) && (wsbuf_[1] == newline || wsbuf_[1] == formfeed)) {
      indent_ += a == indent ? 1 : -1;
      if (indent_ < 0) indent_ = 0;
      writeByte(static_cast<char>(wsbuf_[1]), 1);
      wsbuf_.clear();
      return;
    }
  }
  for (size_t i = 0; i < n; i++) {
    WS ch = wsbuf_[i];
    switch (ch) {
      case ignore: break;
      case indent: indent_++; break;
      case unindent:
        indent_--;
        if (indent_ < 0) indent_ = 0;
        break;
      case newline:
      case formfeed:
        // A line break directly followed by an unindent is swapped with
        // it, so that a label is outdented before its line starts; the
        // break becomes a formfeed so the label never joins a section.
        if (i + 1 < n && wsbuf_[i + 1] == unindent) {
          wsbuf_[i] = unindent;
          wsbuf_[i + 1] = formfeed;
          i--;
          continue;
        }
        writeByte(static_cast<char>(ch), 1);
        break;
      default: writeByte(static_cast<char>(ch), 1); break;
    }
  }
  wsbuf_.dropFront(n);
}

void Printer::flush(SrcPos next, token::Token t, bool* wroteNewline, bool* droppedFF) {
  if (commentBefore(next)) {
    intersperseComments(next, t, wroteNewline, droppedFF);
  } else if (!wsbuf_.empty()) {
    writeWhitespace(wsbuf_.size());
  }
}

bool Printer::containsLinebreak() const {
  for (WS w : wsbuf_) {
    if (w == newline || w == formfeed) return true;
  }
  return false;
}

void Printer::nextComment() {
  while (comments_ != nullptr && cindex_ < comments_->size()) {
    const ast::CommentGroup* g = (*comments_)[cindex_++];
    if (g != nullptr && !g->List.empty()) {
      comment_ = g;
      SrcPos p = posFor(g->List.front()->Pos());
      commentOffset_ = p.valid() ? p.offset : kInfinity;
      commentNewline_ = commentsHaveNewline(g);
      return;
    }
  }
  commentOffset_ = kInfinity;
}

bool Printer::commentsHaveNewline(const ast::CommentGroup* g) {
  int line = lineFor(g->List.front()->Pos());
  for (size_t i = 0; i < g->List.size(); i++) {
    const ast::Comment* c = g->List[i];
    if (i > 0 && lineFor(c->Pos()) != line) return true;
    std::string_view t = c->Text;
    if (t.size() >= 2 && (t[1] == '/' || t.find('\n') != std::string::npos)) return true;
  }
  return false;
}

int Printer::commentSizeBefore(SrcPos next) {
  CommentInfo saved{cindex_, comment_, commentOffset_, commentNewline_};
  int size = 0;
  while (commentOffset_ < next.offset) {
    // A comment that holds a line break (one left over from the header,
    // say) cannot go on one line with the body.
    if (commentNewline_) size = kInfinity;
    for (const ast::Comment* c : comment_->List) {
      if (size < kInfinity) size += static_cast<int>(c->Text.size());
    }
    nextComment();
  }
  cindex_ = saved.cindex;
  comment_ = saved.comment;
  commentOffset_ = saved.commentOffset;
  commentNewline_ = saved.commentNewline;
  return size;
}

// What commentSizeBefore(to) gives in the main printer when its comments
// still to be printed are those from from on: a measuring printer prints
// no comments, but whether a body fits on one line counts them.
int Printer::commentSizeIn(SrcPos from, SrcPos to) {
  const ast::List<ast::CommentGroup*>* list = sh_->comments;
  if (list == nullptr || !from.valid() || !to.valid()) return 0;
  auto offsetOf = [&](const ast::CommentGroup* g) {
    if (g == nullptr || g->List.empty()) return -1;
    SrcPos p = posFor(g->List.front()->Pos());
    return p.valid() ? p.offset : kInfinity;
  };
  // Groups are in source order; empty ones (none are made) would only
  // make the search start early.
  auto it = std::partition_point(list->begin(), list->end(),
                                 [&](const ast::CommentGroup* g) { return offsetOf(g) < from.offset; });
  int size = 0;
  for (; it != list->end(); ++it) {
    int off = offsetOf(*it);
    if (off < 0) continue;
    if (off >= to.offset) break;
    if (commentsHaveNewline(*it)) return kInfinity;
    for (const ast::Comment* c : (*it)->List) size += static_cast<int>(c->Text.size());
  }
  return size;
}

void Printer::intersperseComments(SrcPos next, token::Token t, bool* wroteNewline, bool* droppedFF) {
  const ast::Comment* last = nullptr;
  madeBlankLine_ = droppedBreak_ = movedInRound_ = false;
  while (commentBefore(next)) {
    for (const ast::Comment* c : comment_->List) {
      writeCommentPrefix(c, posFor(c->Pos()), next, last, t);
      writeComment(c);
      last = c;
    }
    nextComment();
  }
  if (last == nullptr) return;
  std::string_view text = last->Text;
  bool needsLinebreak = false;
  // (After a token that ends a statement no kept line break follows the
  // comments either: the token goes on their line.)
  // (A comment moved after its tokens starts on the token's line when no
  // line break is kept before the token and the comment holds none.)
  bool onTokenLine = movedLine_ > 0 ? movedLine_ >= std::max(next.line, pos_.line) : lineFor(last->Pos()) == next.line;
  if (text.size() >= 2 && text[1] == '*' && (onTokenLine || impliedSemi_)) {
    needsLinebreak = breakAfterInlineComment(t);
    if (!needsLinebreak && blankAfterInlineComment(t)) writeByte(' ', 1);
  }
  // A line comment, the end of the file and a closing brace always need a
  // line break after the comment.
  if ((text.size() >= 2 && text[1] == '/') || t == token::EOF_ ||
      (t == token::RBRACE && (mode_ & noExtraLinebreak) == 0)) {
    needsLinebreak = true;
  }
  writeCommentSuffix(needsLinebreak, wroteNewline, droppedFF);
}

// Whether a general comment on the line of the token t is followed by a
// blank (when no line break comes between them).
bool Printer::blankAfterInlineComment(token::Token t) const {
  return (mode_ & noExtraBlank) == 0 && t != token::COMMA && (t != token::RPAREN || prevTok_ == token::LPAREN) &&
         (t != token::RBRACK || prevTok_ == token::LBRACK);
}

// Whether a line break comes between general comments and the token t on
// their source line; the comments then end their output line.
bool Printer::breakAfterInlineComment(token::Token t) const {
  if (t == token::EOF_ || (t == token::RBRACE && (mode_ & noExtraLinebreak) == 0)) return true;
  return blankAfterInlineComment(t) && (lineEndPending() || madeBlankLine_) && (mode_ & noExtraLinebreak) == 0 &&
         level_ == 0;
}

// Whether a line end is still queued for the next token. Comments moved
// after the last token (afterMovedComment) stand, once printed, on lines
// between it and the next token: read again, the line ends queued before
// that token count those lines too, and all but the one a comment on a
// line of its own takes are still there after the comments.
bool Printer::lineEndPending() const {
  if (containsLinebreak()) return true;
  return movedInRound_ && droppedBreak_ && nlimit(out_.line - tokOutLine_) > 1;
}

// The line on which the last comment placed before next ends (c is the
// one being placed).
int Printer::roundEndLine(const ast::Comment* c, SrcPos next) {
  int line = lineFor(c->End());
  if (comments_ == nullptr) return line;
  for (size_t i = cindex_ > 0 ? cindex_ - 1 : 0; i < comments_->size(); i++) {
    const ast::CommentGroup* g = (*comments_)[i];
    if (g == nullptr || g->List.empty()) continue;
    SrcPos p = posFor(g->Pos());
    if (!p.valid() || p.offset >= next.offset) break;
    line = std::max(line, lineFor(g->End()));
  }
  return line;
}

// Whether the white space queued after position i ends with a line break
// followed by an unindent: the one that outdents a label.
bool Printer::labelFollows(size_t i) const {
  bool broke = false;
  for (size_t k = i + 1; k < wsbuf_.size(); k++) {
    switch (wsbuf_[k]) {
      case ignore: break;
      case newline:
      case formfeed: broke = true; break;
      case unindent: return broke;
      default: return false;
    }
  }
  return false;
}

void Printer::writeCommentPrefix(const ast::Comment* c, SrcPos pos, SrcPos next, const ast::Comment* prev,
                                 token::Token t) {
  if (!printedAny()) return;  // the comment is the first item of the output
  bool prevIsLine = prev != nullptr && prev->Text.size() >= 2 && prev->Text[1] == '/';
  // After a token that ends a statement a line break would insert a
  // semicolon: a comment from a later source line then stays on this one.
  // (Comments holding a line break are not placed there at all.)
  bool keepLine = impliedSemi_ && !prevIsLine;
  // A comment from before the last item (its tokens moved, as the
  // parentheses of a single result that are dropped) goes where it is,
  // like one on that item's line.
  if ((pos.line <= last_.line || keepLine) && !prevIsLine) {
    // Comment on the line of the last item: separate it by at least one
    // separator.
    bool hasSep = false;
    if (prev == nullptr) {
      size_t j = 0;
      for (size_t i = 0; i < wsbuf_.size(); i++) {
        WS ch = wsbuf_[i];
        if (ch == blank) {
          wsbuf_[i] = ignore;
          continue;
        }
        if (ch == vtab) {
          hasSep = true;  // keeps the cells of commented struct fields
          continue;
        }
        if (ch == indent) continue;
        j = i;
        break;
      }
      writeWhitespace(j);
    }
    // A comment that is going to end its output line is a trailing
    // comment, and trailing comments align (as they do when the output
    // is printed again). The next token follows on the comment's line when
    // it is on its source line, or when no kept line break can come (after
    // a token that ends a statement).
    bool isLine = c->Text.size() >= 2 && c->Text[1] == '/';
    bool inLine = !isLine && (pos.line == next.line || impliedSemi_) && !breakAfterInlineComment(t);
    if (!hasSep) writeByte(inLine ? ' ' : '\t', 1);
    return;
  }

  // Comment on a line of its own: at least one line break before it.
  bool droppedLinebreak = false;
  size_t j = 0;
  for (size_t i = 0; i < wsbuf_.size(); i++) {
    WS ch = wsbuf_[i];
    bool stop = true;
    switch (ch) {
      case blank:
      case vtab:
        wsbuf_[i] = ignore;
        stop = false;
        break;
      case indent: stop = false; break;
      case unindent:
        // An unindent followed by another belongs to the construct just
        // ended; a single one closes a block unless the comment sits in
        // the column of the next token (a comment above a case). A comment
        // that ends on the token's line is not above it: once printed, the
        // token no longer starts in the comment's column. Nor is a line
        // directive: it stands in column 1 whatever the indentation. A
        // label stands one level left of its statements; a comment above
        // it in their column is above it too. A comment from before the
        // last token (held back past it) was above nothing that follows:
        // its column says nothing of the next token's.
        if (i + 1 < wsbuf_.size() && wsbuf_[i + 1] == unindent) {
          stop = false;
        } else if (t != token::RBRACE && !(pos.valid() && pos.offset < tokStart_) &&
                   (pos.column == next.column || (labelFollows(i) && pos.column == next.column + 1)) &&
                   roundEndLine(c, next) < next.line && !keptDirective(c, pos)) {
          stop = false;
        }
        break;
      case newline:
      case formfeed:
        wsbuf_[i] = ignore;
        droppedLinebreak = prev == nullptr;
        droppedBreak_ = true;
        break;
      default: break;
    }
    if (stop) {
      j = i;
      break;
    }
  }
  writeWhitespace(j);

  int n = 0;
  if (pos.valid() && last_.valid()) {
    n = pos.line - last_.line;
    if (n < 0) n = 0;
  }
  // At top level keep (or make) a blank line before a comment that
  // follows code.
  if (indent_ == 0 && droppedLinebreak) {
    // The blank line made here is in the source the next time: the
    // comment is then treated as following a blank line, and so it is now.
    if (n < kMaxNewlines) madeBlankLine_ = true;
    n++;
  }
  if (n == 0 && prevIsLine) n = 1;
  if (n > 0) writeByte('\f', nlimit(n));
}

void Printer::writeComment(const ast::Comment* c) {
  std::string_view text = c->Text;
  SrcPos pos = posFor(c->Pos());
  int savedIndent = indent_;
  // The source line this comment is written on, counted from the last
  // token: the printer's own position already stands at the next token.
  int startLine = tokEnd_.line + (out_.line - tokOutLine_);
  // A line directive must stay in column 1; a comment that only looks like
  // one (it did not start in column 1) must not move there and become one.
  if (text.compare(0, 7, "//line ") == 0 && trimRight(text).size() > 6) {
    if (keptDirective(c, pos)) {
      indent_ = 0;
    } else if (indent_ == 0) {
      indent_ = 1;
    }
  }

  // A line comment, or a general one on a single line: its lines have no
  // prefix to remove.
  if ((text.size() >= 2 && text[1] == '/') || text.find('\n') == std::string_view::npos) {
    writeString(pos, trimRight(text), true);
    indent_ = savedIndent;
    afterMovedComment(pos, startLine);
    return;
  }

  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  // A comment starting in column 1 that is going to be indented: indent
  // its other lines as if it had been indented already, so that the prefix
  // removal below gives the same result when the output is printed again.
  if (pos.valid() && pos.column == 1 && indent_ > 0) {
    for (size_t i = 1; i < lines.size(); i++) lines[i].insert(0, "   ");
  }
  stripCommonPrefix(lines, static_cast<size_t>(indent_));
  settleCommentLines(lines, indent_);
  for (size_t i = 0; i < lines.size(); i++) {
    if (i > 0) {
      writeByte('\f', 1);
      pos = pos_;
    }
    if (!lines[i].empty()) writeString(pos, trimRight(lines[i]), true);
  }
  indent_ = savedIndent;
  afterMovedComment(posFor(c->Pos()), startLine);
}

// A comment from before the last token (its tokens moved, as the
// parentheses of a single result that are dropped) now stands after that
// token: the lines of what follows count from the line the comment was
// written on (startLine), as they do once the output is parsed again, not
// from the comment's old place.
void Printer::afterMovedComment(SrcPos start, int startLine) {
  movedLine_ = 0;
  if (!start.valid() || !tokEnd_.valid() || start.offset >= tokStart_) return;
  int span = pos_.line - start.line;
  if (pos_.line < startLine + span) pos_.line = last_.line = startLine + span;
  movedLine_ = pos_.line - span;
  movedInRound_ = true;
}

void Printer::writeCommentSuffix(bool needsLinebreak, bool* wroteNewline, bool* droppedFF) {
  for (WS& ch : wsbuf_) {
    switch (ch) {
      case blank:
      case vtab: ch = ignore; break;
      case newline:
      case formfeed:
        if (needsLinebreak) {
          needsLinebreak = false;
          *wroteNewline = true;
        } else {
          if (ch == formfeed) *droppedFF = true;
          ch = ignore;
        }
        break;
      default: break;
    }
  }
  writeWhitespace(wsbuf_.size());
  if (needsLinebreak) {
    writeByte('\n', 1);
    *wroteNewline = true;
  }
}

void Printer::finish() {
  impliedSemi_ = false;  // the end of the file acts like a newline
  bool a = false, b = false;
  flush(SrcPos{kInfinity, kInfinity, 0}, token::EOF_, &a, &b);
}

namespace {

const token::File* fileOf(const token::FileSet& fset, token::Pos p) {
  return p == token::NoPos ? nullptr : fset.FileOf(p);
}

}  // namespace

// Lays the printed text out in columns. The column writer flushes at every
// section end and after every line without cells, so the text falls into
// runs that it lays out independently. In a run whose only cells are the
// leading tabs of indentation, every tab stays a tab and each line comes
// out as printed, less its trailing blanks; such runs (most of a program)
// are copied directly, and only those holding alignment cells go through
// the column writer. The printer records each line end as it writes it,
// with what its line holds, so runs are found without reading the text.
// Complete runs are taken from the printer as it goes, so that its buffer
// holds little more than the declaration being printed.
class Layout {
 public:
  explicit Layout(std::string& dst) : dst_(dst), tw_(dst) {}

  // Lays out the complete runs of p's text and removes them, with their
  // opaque ranges and line ends, from p; returns the number of bytes
  // removed. With last, all of the text is laid out.
  size_t take(Printer& p, bool last) {
    src_ = &p.out;
    opaque_ = &p.opaque;
    lines_ = &p.lineEnds;
    const OutBuf& src = p.out;
    const std::vector<Printer::LineEnd>& lines = p.lineEnds;
    for (size_t i = next_, n = lines.size(); i < n; i++) {
      const Printer::LineEnd& l = lines[i];
      aligned_ |= l.aligned;
      trims_ |= l.trim != l.at;
      // (A line end may have been made a section end after it was written.)
      if (!l.cells || src[l.at] == '\f') endRun(i + 1, l.at + 1);
    }
    next_ = lines.size();
    if (last) {
      // What follows the last run end (an unterminated line, say) takes
      // the column writer's path.
      aligned_ = true;
      endRun(lines.size(), src.size());
      tw_.Flush();
    }
    copyDirect();
    size_t k = runStart_;
    if (k == 0) return 0;
    p.out.erasePrefix(k);
    std::vector<Printer::Range>& opaque = p.opaque;
    opaque.erase(opaque.begin(), opaque.begin() + static_cast<std::ptrdiff_t>(rangeAfter(k)));
    for (Printer::Range& o : opaque) {
      o.begin -= k;
      o.end -= k;
    }
    std::vector<Printer::LineEnd>& ends = p.lineEnds;
    ends.erase(ends.begin(), ends.begin() + static_cast<std::ptrdiff_t>(runLine_));
    for (Printer::LineEnd& l : ends) {
      l.at -= k;
      l.trim -= k;
    }
    next_ -= runLine_;
    runLine_ = 0;
    runStart_ = copyFrom_ = 0;
    return k;
  }

 private:
  // Index of the first opaque range that does not end at or before pos.
  size_t rangeAfter(size_t pos) const {
    return static_cast<size_t>(std::partition_point(opaque_->begin(), opaque_->end(),
                                                    [pos](const Printer::Range& o) { return o.end <= pos; }) -
                               opaque_->begin());
  }

  // Ends the current run at end, after the line ends before index line.
  void endRun(size_t line, size_t end) {
    OutBuf& src = *src_;
    if (aligned_) {
      copyDirect();
      write(runStart_, end);
      copyFrom_ = end;
    } else {
      // The text as it is, less trailing blanks; only the run's last line
      // can end in a form feed. Consecutive runs of this kind are copied
      // together: the trailing blanks are cut out as they are met.
      const std::vector<Printer::LineEnd>& lines = *lines_;
      for (size_t i = runLine_; trims_ && i < line; i++) {
        const Printer::LineEnd& l = lines[i];
        if (l.trim == l.at) continue;
        dst_.append(src.data() + copyFrom_, l.trim - copyFrom_);
        copyFrom_ = l.at;
      }
      if (end > runStart_ && src[end - 1] == '\f') src[end - 1] = '\n';
    }
    runLine_ = line;
    runStart_ = end;
    aligned_ = trims_ = false;
  }

  // Writes the text of the runs copied as they are up to the current run.
  void copyDirect() {
    if (copyFrom_ < runStart_) dst_.append(src_->data() + copyFrom_, runStart_ - copyFrom_);
    copyFrom_ = runStart_;
  }

  // Hands src[begin, end) to the column writer, literal and comment text
  // as opaque.
  void write(size_t begin, size_t end) {
    const std::vector<Printer::Range>& opaque = *opaque_;
    size_t w0 = rangeAfter(begin), w1 = w0;
    while (w1 < opaque.size() && opaque[w1].begin < end) w1++;
    tw_.WriteAll(*src_, begin, end, opaque.data() + w0, w1 - w0);
  }

  std::string& dst_;
  tabwriter::Writer tw_;
  OutBuf* src_ = nullptr;
  const std::vector<Printer::Range>* opaque_ = nullptr;
  const std::vector<Printer::LineEnd>* lines_ = nullptr;
  size_t runStart_ = 0;   // offset of the current run
  size_t runLine_ = 0;    // index of its first line end
  size_t copyFrom_ = 0;   // start of the text laid out but not yet written
  size_t next_ = 0;       // first line end not looked at yet
  bool aligned_ = false;  // the current run holds an alignment cell
  bool trims_ = false;    // or a line with trailing blanks
};

void Printer::drain() {
  if (layout_ == nullptr) return;
  size_t k = layout_->take(*this, false);
  drained_ += k;
  trimFloor_ -= k;
}

namespace {

// Prints with p (print does) into out, laying the text out as it comes.
template <typename F>
void printInto(std::string& out, Printer& p, size_t sizeHint, F&& print) {
  out.reserve(out.size() + sizeHint + sizeHint / 8);
  Layout lay(out);
  p.setLayout(&lay);
  print();
  p.finish();
  lay.take(p, true);
}

}  // namespace

errors::Error Fprint(std::string& out, const token::FileSet& fset, const ast::File& file) {
  const token::File* tf = fileOf(fset, file.Package);
  if (tf == nullptr && file.Name != nullptr) tf = fileOf(fset, file.Name->NamePos);
  Shared sh;
  Printer p(tf, false, &sh);
  printInto(out, p, tf != nullptr ? static_cast<size_t>(tf->Size()) : 0, [&] { p.printFile(file); });
  return {};
}

struct Stream::state {
  state(std::string& out, const token::File* tf) : p(tf, false, &sh), lay(out) {}
  Shared sh;
  Printer p;
  Layout lay;
};

Stream::Stream(std::string& out, const token::FileSet& fset, const ast::File& file) {
  const token::File* tf = fileOf(fset, file.Package);
  if (tf == nullptr && file.Name != nullptr) tf = fileOf(fset, file.Name->NamePos);
  size_t hint = tf != nullptr ? static_cast<size_t>(tf->Size()) : 0;
  out.reserve(out.size() + hint + hint / 8);
  s_ = std::make_unique<state>(out, tf);
  s_->p.setLayout(&s_->lay);
  s_->p.beginFile(file);
}

Stream::~Stream() = default;

void Stream::Decl(const ast::Decl* d) { s_->p.streamDecl(d); }

errors::Error Stream::Finish() {
  s_->p.endFile();
  s_->p.finish();
  s_->lay.take(s_->p, true);
  return {};
}

errors::Error FprintNode(std::string& out, const token::FileSet& fset, const ast::Node& node) {
  if (node.kind == ast::Kind::File) return Fprint(out, fset, static_cast<const ast::File&>(node));
  Shared sh;
  Printer p(fileOf(fset, node.Pos()), false, &sh);
  printInto(out, p, 0, [&] { p.printNode(&node); });
  return {};
}

}  // namespace printer

// The scanner of Ka source: turns the bytes of one file into tokens, with
// automatic semicolons, every literal form and comments.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "lib/ka/scanner/errors.h"
#include "lib/ka/token/position.h"
#include "lib/ka/token/token.h"

namespace scanner {

// ErrorHandler receives each scanner error.
using ErrorHandler = std::function<void(const token::Position& pos, const std::string& msg)>;

enum Mode : unsigned {
  ScanComments = 1,     // return comments as COMMENT tokens
  dontInsertSemis = 2,  // do not insert semicolons automatically
};

// Scanner scans one file's source. The source must outlive the scanner;
// literal and comment texts returned by Scan are views into it, except
// where the token text had to drop carriage returns (then the view points
// into a buffer valid until the next Scan).
class Scanner {
 public:
  // Init prepares to scan src as the content of file, whose size must be
  // src.size(). Line starts are recorded in file as they are passed.
  void Init(token::File* file, std::string_view src, ErrorHandler err, unsigned mode);

  // Scan returns the next token: its position, kind and text. The text is
  // the source text for identifiers, literals and comments, ";" or "\n"
  // for semicolons, and empty for the others (use token::String).
  // At the end of input it returns EOF_ again and again.
  struct Tok {
    token::Pos pos;
    token::Token tok;
    std::string_view lit;
  };
  Tok Scan() {
    Tok t;
    ScanInto(t);
    return t;
  }
  // ScanInto is Scan writing the token into t, for a caller that keeps
  // its current token in one place.
  void ScanInto(Tok& t);

  // Number of errors reported so far.
  int ErrorCount() const { return errorCount_; }

 private:
  // text returns the source from offset start to end, both within it.
  std::string_view text(int start, int end) const {
    return std::string_view(src_.data() + start, static_cast<size_t>(end - start));
  }
  void next();
  void nextSlow();
  char32_t peek() const;
  void error(int offset, const std::string& msg);
  void errorf(int offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void skipWhitespace();
  void skipRun(uint8_t cls);
  [[gnu::noinline]] void illegalChar(int offset, char32_t ch);
  [[gnu::noinline]] void lineStart(int offset);
  std::string_view scanComment(bool* hadCR);
  bool findLineEnd();
  std::string_view scanIdentifier();
  [[gnu::noinline]] std::string_view scanIdentifierSlow(int offs, size_t i);
  token::Token scanNumber(bool seenPoint);
  void scanDigits(int base, int* invalid, int* sepFlags);
  bool scanEscape(char32_t quote);
  void scanRune();
  void scanString();
  bool scanRawString();
  void interpretLineComment(std::string_view text, int nextOffset);

  token::File* file_ = nullptr;
  std::string_view src_;
  ErrorHandler err_;
  unsigned mode_ = 0;

  char32_t ch_ = 0;     // current character, -1 (as char32_t) at end
  int base_ = 0;        // the file's base position
  int offset_ = 0;      // offset of ch_
  int rdOffset_ = 0;    // offset after ch_
  int lineOffset_ = 0;  // offset of the current line start
  bool insertSemi_ = false;
  std::string buf_;     // text with carriage returns removed

  int errorCount_ = 0;
};

// kEOF is the value of the current character at the end of input.
inline constexpr char32_t kEOF = static_cast<char32_t>(-1);

}  // namespace scanner

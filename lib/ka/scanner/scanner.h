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
// literal and comment texts returned by Scan are views into it (or into
// the scanner's copy of it, see Init), except where the token text had to
// drop carriage returns (then the view points into a buffer valid until
// the next Scan).
//
// The scanner reads a source that is followed by a NUL byte, which stops
// every inner loop without a separate check for the end. Token positions
// and line starts are recorded as the bytes are passed: one entry in the
// file's line table per newline, no second pass.
class Scanner {
 public:
  // Init prepares to scan src as the content of file, whose size must be
  // src.size(). Line starts are recorded in file as they are passed. The
  // scanner scans a copy of src; the texts it returns view that copy,
  // valid as long as the scanner.
  void Init(token::File* file, std::string_view src, ErrorHandler err, unsigned mode);
  // InitInPlace is Init without the copy, for a src whose byte after the
  // end may be read and is NUL, as with the text of a std::string (a src
  // not followed by NUL is copied after all). Texts view src itself.
  void InitInPlace(token::File* file, std::string_view src, ErrorHandler err, unsigned mode);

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
  // its current token in one place. For the operators and delimiters,
  // whose text Scan gives as empty, t.lit is left as it was: a caller that
  // reads the text only of the tokens that have one needs no store to
  // clear it.
  void ScanInto(Tok& t);

  // Number of errors reported so far.
  int ErrorCount() const { return errorCount_; }

 private:
  void start(token::File* file, std::string_view src, ErrorHandler err, unsigned mode);
  // text returns the source from offset start to end, both within it.
  std::string_view text(int start, int end) const {
    return std::string_view(src_.data() + start, static_cast<size_t>(end - start));
  }
  void addLine(int offset) {
    lineOffset_ = offset;
    file_->AddLine(offset);
  }
  // addLineInRoom is addLine for a line table with room for one more,
  // which it tells: the newlines between tokens take no call, so that
  // their path needs no registers saved.
  bool addLineInRoom(int offset) {
    lineOffset_ = offset;
    return file_->AddLineInRoom(offset);
  }
  // The character-wise reading of the rarer forms (numbers, escapes, rune
  // literals, identifiers beyond ASCII): ch_ is the character at offset_.
  void load();
  void next();
  void nextSlow();
  char32_t peek() const;
  char32_t decode(int offset, int* width);
  void readAhead(int offset);
  [[gnu::noinline]] void readAheadSlow(int offset);
  void error(int offset, const std::string& msg);
  void errorf(int offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
  [[gnu::noinline]] void illegalChar(int offset, char32_t ch);
  bool findLineEnd(int offset) const;
  int scanLineComment(int offset, int* numCR);
  int scanGeneralComment(int offset, int* numCR, bool* terminated);
  [[gnu::noinline]] std::string_view scanComment(int offset, bool* stripped);
  [[gnu::noinline]] int scanIdentifierSlow(int offset);
  token::Token scanNumber(bool seenPoint);
  void scanDigits(int base, int* invalid, int* sepFlags);
  bool scanEscape(char32_t quote);
  void scanRune();
  int scanString(int offset);
  int scanRawString(int offset, bool* hasCR);
  [[gnu::noinline]] void scanRare(Tok& t, int offset);
  [[gnu::noinline]] void scanNewline(Tok& t, int offset);
  [[gnu::noinline]] void growLines(Tok& t, int offset);
  [[gnu::noinline]] void scanOperator(Tok& t, int offset);
  [[gnu::noinline]] void scanWord(Tok& t, int offset);
  [[gnu::noinline]] void scanKeyword(Tok& t, const token::internal::KeywordSlot& k);
  void skipComments();
  [[gnu::noinline]] void scanIdentifierRest(Tok& t, int start, int offset);
  [[gnu::noinline]] void scanStringToken(Tok& t, int offset);
  [[gnu::noinline]] void scanInteger(Tok& t, int offset);
  void interpretLineComment(std::string_view text, int nextOffset);

  token::File* file_ = nullptr;
  std::string_view src_;       // followed by a NUL byte
  const unsigned char* s_ = nullptr;  // src_ as bytes
  int n_ = 0;                  // src_.size()
  std::string own_;            // the copy Init scans
  ErrorHandler err_;
  unsigned mode_ = 0;
  const bool* semiAfter_ = nullptr;  // by token: a semicolon is due at the next newline

  char32_t ch_ = 0;     // current character, -1 (as char32_t) at end
  int base_ = 0;        // the file's base position
  int offset_ = 0;      // offset of ch_; between tokens, of the next byte to scan
  int rdOffset_ = 0;    // offset after ch_
  int lineOffset_ = 0;  // offset of the current line start
  int lastRead_ = -1;   // the last offset whose decoding has been reported on
  // The last token that decides whether a newline ends the statement
  // (semiAfter_ by it), or SEMICOLON when none is pending: one store per
  // token, the table looked at only where a newline or comment comes.
  token::Token semiTok_ = token::SEMICOLON;
  std::string buf_;     // text with carriage returns removed

  int errorCount_ = 0;
};

// kEOF is the value of the current character at the end of input.
inline constexpr char32_t kEOF = static_cast<char32_t>(-1);

}  // namespace scanner

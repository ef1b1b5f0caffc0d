// Any bytes scan into tokens that stay within the file and in order, whose
// texts are the source at their position (less carriage returns), with a
// line table that points just past each newline, and an end that repeats.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/ka/scanner/scanner.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// fromSource reports whether text is what src holds from offset on, once
// carriage returns that text lacks are passed over.
bool fromSource(std::string_view src, size_t offset, std::string_view text) {
  size_t j = offset;
  for (char c : text) {
    while (j < src.size() && src[j] != c && src[j] == '\r') j++;
    if (j >= src.size() || src[j] != c) return false;
    j++;
  }
  return true;
}

void scanOnce(std::string_view src, unsigned mode, bool inPlace) {
  token::FileSet fset;
  token::File* file = fset.AddFile("fuzz.ka", static_cast<int>(src.size()));
  int errors = 0;
  scanner::Scanner s;
  auto onError = [&](const token::Position& pos, const std::string& msg) {
    check(pos.Line >= 1 && !msg.empty());
    errors++;
  };
  if (inPlace) {
    s.InitInPlace(file, src, onError, mode);
  } else {
    s.Init(file, src, onError, mode);
  }
  const int base = file->Base();
  int prev = base;
  // Every token but a semicolon before a comment and the end consumes a
  // byte, so this bounds the count of tokens.
  size_t limit = 2 * src.size() + 2;
  for (size_t n = 0;; n++) {
    check(n <= limit);
    scanner::Scanner::Tok t = s.Scan();
    int p = static_cast<int>(t.pos);
    check(p >= prev && p <= base + static_cast<int>(src.size()));
    prev = p;
    size_t offset = static_cast<size_t>(p - base);
    switch (t.tok) {
      case token::EOF_:
        check(t.lit.empty() && offset == src.size());
        break;
      case token::SEMICOLON:
        check(t.lit == ";" || t.lit == "\n");
        if (t.lit == ";") check(src[offset] == ';');
        break;
      case token::IDENT:
      case token::INT:
      case token::FLOAT:
      case token::IMAG:
      case token::CHAR:
      case token::STRING:
      case token::COMMENT:
        check(!t.lit.empty() && fromSource(src, offset, t.lit));
        break;
      default:
        break;
    }
    if (t.tok == token::EOF_) break;
  }
  // The end repeats.
  check(s.Scan().tok == token::EOF_);
  check(s.ErrorCount() == errors);
  const std::vector<int>& lines = file->Lines();
  check(!lines.empty() && lines[0] == 0);
  // One line start per newline, wherever it stands.
  size_t newlines = 0;
  for (char c : src) newlines += c == '\n';
  check(lines.size() == newlines + 1);
  for (size_t i = 1; i < lines.size(); i++) {
    check(lines[i] > lines[i - 1] && lines[i] <= static_cast<int>(src.size()));
    check(src[static_cast<size_t>(lines[i]) - 1] == '\n');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  scanOnce(src, 0, false);
  scanOnce(src, scanner::ScanComments, false);
  scanOnce(src, scanner::ScanComments | scanner::dontInsertSemis, false);
  // The source of a string, scanned where it is.
  std::string copy(src);
  scanOnce(copy, scanner::ScanComments, true);
  return 0;
}

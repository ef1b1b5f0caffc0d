// Line directives: "//line file:line[:col]" and "/*line file:line[:col]*/".
#include <cstdint>
#include <string>
#include <string_view>

#include "lib/ka/scanner/scanner.h"

namespace scanner {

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


}  // namespace scanner

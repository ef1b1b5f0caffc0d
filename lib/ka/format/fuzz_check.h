// Checks shared by the fuzz targets and tests of the printing layer: what
// the printer writes for a valid file parses again, prints again to the
// same bytes, and keeps the file's tokens.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "lib/ka/format/format.h"
#include "lib/ka/literal/literal.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/printer/printer.h"
#include "lib/ka/scanner/scanner.h"
#include "lib/ka/token/position.h"
#include "lib/ka/token/token.h"

namespace format::testing {

struct Lexeme {
  token::Token tok;
  std::string text;
  bool operator==(const Lexeme& o) const { return tok == o.tok && text == o.text; }
};

// The text a literal stands for, as far as printing may change its
// spelling: base prefixes and exponents in either case, leading zeros of
// an imaginary literal.
inline std::string numberKey(std::string_view lit) {
  std::string s(lit);
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!s.empty() && s.back() == 'i' && s.find_first_of(".ex") == std::string::npos) {
    size_t k = s.find_first_not_of("0_");
    s = k == std::string::npos || s.substr(k) == "i" ? "0i" : s.substr(k);
  }
  return s;
}

// The tokens of src that printing must keep, in order: comments and
// semicolons (printing drops and adds them by rule) are left out, and so is
// a comma right before a closing token (trailing commas follow the lines).
// The leading import declarations are taken out into imports (sorted,
// without duplicates): sorting them may reorder and merge their specs.
inline std::vector<Lexeme> lexemes(std::string_view src, std::vector<std::string>* imports) {
  token::FileSet fset;
  token::File* file = fset.AddFile("x.ka", static_cast<int>(src.size()));
  scanner::Scanner s;
  s.Init(file, src, nullptr, 0);
  std::vector<Lexeme> all;
  for (;;) {
    scanner::Scanner::Tok t = s.Scan();
    if (t.tok == token::EOF_) break;
    if (t.tok == token::SEMICOLON || t.tok == token::COMMENT) continue;
    std::string text;
    if (t.tok == token::INT || t.tok == token::FLOAT || t.tok == token::IMAG) {
      text = numberKey(t.lit);
    } else if (t.tok == token::IDENT || t.tok == token::STRING || t.tok == token::CHAR) {
      text = std::string(t.lit);
    }
    all.push_back({t.tok, std::move(text)});
  }
  std::vector<Lexeme> out;
  size_t i = 0;
  // package name
  for (; i < all.size() && i < 2; i++) out.push_back(all[i]);
  while (i < all.size() && all[i].tok == token::IMPORT) {
    out.push_back(all[i++]);
    bool grouped = i < all.size() && all[i].tok == token::LPAREN;
    if (grouped) i++;
    std::string name;
    while (i < all.size()) {
      token::Token t = all[i].tok;
      if (grouped && t == token::RPAREN) {
        i++;
        break;
      }
      if (t == token::IDENT || t == token::PERIOD) {
        name = t == token::PERIOD ? "." : all[i].text;
      } else if (t == token::STRING) {
        auto r = literal::Unquote(all[i].text);
        imports->push_back(name + " " + (r.err ? all[i].text : r.value));
        name.clear();
        if (!grouped) {
          i++;
          break;
        }
      } else {
        imports->push_back("?" + std::string(token::String(t)));
      }
      i++;
    }
  }
  for (; i < all.size(); i++) {
    token::Token t = all[i].tok;
    if (t == token::COMMA && i + 1 < all.size()) {
      token::Token n = all[i + 1].tok;
      if (n == token::RPAREN || n == token::RBRACK || n == token::RBRACE) continue;
    }
    out.push_back(all[i]);
  }
  std::sort(imports->begin(), imports->end());
  imports->erase(std::unique(imports->begin(), imports->end()), imports->end());
  return out;
}

// TokensKept reports (empty when none) how printed differs from src in
// its tokens. Printing may only drop parentheses (around control clauses,
// a single result, a doubled pair), and only in pairs; the one pair it
// adds goes around a function type that is converted to ("(func() T)(x)").
inline std::string TokensKept(std::string_view src, std::string_view printed) {
  std::vector<std::string> ia, ib;
  std::vector<Lexeme> a = lexemes(src, &ia), b = lexemes(printed, &ib);
  if (ia != ib) return "the imports differ";
  size_t i = 0, j = 0;
  int dropped = 0, added = 0;
  auto where = [&](size_t k) {
    std::string s;
    for (size_t m = k >= 3 ? k - 3 : 0; m < a.size() && m < k + 3; m++) {
      s += a[m].text.empty() ? std::string(token::String(a[m].tok)) : a[m].text;
      s += ' ';
    }
    return s;
  };
  while (i < a.size()) {
    if (j < b.size() && a[i] == b[j]) {
      i++;
      j++;
      continue;
    }
    if (j + 1 < b.size() && b[j].tok == token::LPAREN && b[j + 1].tok == token::FUNC && a[i].tok == token::FUNC) {
      added++;
      j++;
      continue;
    }
    if (j < b.size() && b[j].tok == token::RPAREN && added > 0 && a[i].tok == token::LPAREN) {
      added--;
      j++;
      continue;
    }
    if (a[i].tok == token::LPAREN) {
      dropped++;
    } else if (a[i].tok == token::RPAREN) {
      dropped--;
    } else {
      return "token " + std::to_string(i) + " lost or changed near: " + where(i);
    }
    i++;
  }
  if (j != b.size()) return "printing added tokens at the end";
  if (dropped != 0) return "printing dropped unpaired parentheses";
  if (added != 0) return "printing added unpaired parentheses";
  return "";
}

[[noreturn]] inline void fail(const char* what, std::string_view src, std::string_view once, std::string_view twice) {
  std::fprintf(stderr, "%s\n--- input\n%.*s\n--- printed\n%.*s\n", what, static_cast<int>(src.size()), src.data(),
               static_cast<int>(once.size()), once.data());
  if (!twice.empty()) std::fprintf(stderr, "--- printed again\n%.*s\n", static_cast<int>(twice.size()), twice.data());
  std::abort();
}

// CheckFormatted formats src (a file or not) and aborts with a report
// when the result of a valid file breaks one of the formatter's promises.
inline void CheckFormatted(std::string_view src) {
  std::string once;
  if (Source(src, once, "fuzz.ka")) return;
  std::string twice;
  if (errors::Error err = Source(once, twice, "fuzz.ka")) fail(("printed text does not parse: " + err.message()).c_str(), src, once, "");
  if (once != twice) fail("printing is not idempotent", src, once, twice);
  std::string diff = TokensKept(src, once);
  if (!diff.empty()) fail(diff.c_str(), src, once, "");
}

// CheckPrinted does the same for the tree printer alone (no import
// sorting), printing src's tree when it parses.
inline void CheckPrinted(std::string_view src) {
  token::FileSet fset;
  auto r = parser::ParseFile(fset, "fuzz.ka", src, parser::ParseComments);
  if (r.err || r.file == nullptr) return;
  std::string once;
  if (printer::Fprint(once, fset, *r.file)) fail("printing failed", src, "", "");
  auto again = parser::ParseFile(fset, "fuzz.ka", once, parser::ParseComments);
  if (again.err || again.file == nullptr) fail(("printed text does not parse: " + again.err.message()).c_str(), src, once, "");
  std::string twice;
  if (printer::Fprint(twice, fset, *again.file)) fail("printing the printed text failed", src, once, "");
  if (once != twice) fail("printing is not idempotent", src, once, twice);
  std::string diff = TokensKept(src, once);
  if (!diff.empty()) fail(diff.c_str(), src, once, "");
}

}  // namespace format::testing

#include "lib/ka/scanner/scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/ka/scanner/errors.h"

namespace scanner {
namespace {

struct Scanned {
  std::vector<std::string> toks;  // "KIND text" per token
  std::vector<std::string> errs;  // "line:col: message"
};

// scanAll scans src to the end and renders every token as its kind and
// text, semicolons as ";" or "\n".
Scanned scanAll(std::string_view src, unsigned mode = ScanComments) {
  token::FileSet fset;
  token::File* file = fset.AddFile("", static_cast<int>(src.size()));
  Scanned out;
  Scanner s;
  s.Init(file, src,
         [&](const token::Position& pos, const std::string& msg) {
           out.errs.push_back(std::to_string(pos.Line) + ":" + std::to_string(pos.Column) + ": " + msg);
         },
         mode);
  for (int guard = 0; guard < 10000; guard++) {
    Scanner::Tok t = s.Scan();
    if (t.tok == token::EOF_) break;
    std::string text(t.lit.empty() ? token::String(t.tok) : t.lit);
    if (t.tok == token::SEMICOLON) text = t.lit == "\n" ? "\\n" : ";";
    out.toks.push_back(std::string(token::String(t.tok)) + " " + text);
  }
  return out;
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const auto& x : v) {
    if (!s.empty()) s += " | ";
    s += x;
  }
  return s;
}

TEST(Scanner, TokensAndLiterals) {
  struct Case {
    const char* src;
    const char* want;
  };
  const Case cases[] = {
      {"a _b ÄÖ x9", "IDENT a | IDENT _b | IDENT ÄÖ | IDENT x9 | ; \\n"},
      {"func chan <-chan", "func func | chan chan | <- <- | chan chan"},
      {"+= &^= &^ <<= >>= ... . :=", "+= += | &^= &^= | &^ &^ | <<= <<= | >>= >>= | ... ... | . . | := :="},
      {"0 0x1F 0o17 0b101 0755 1_000", "INT 0 | INT 0x1F | INT 0o17 | INT 0b101 | INT 0755 | INT 1_000 | ; \\n"},
      {"1.5 .25 1e6 0x1p-2 0X_1FFFP-16 089.5 1_5.", "FLOAT 1.5 | FLOAT .25 | FLOAT 1e6 | FLOAT 0x1p-2 | FLOAT 0X_1FFFP-16 | FLOAT 089.5 | FLOAT 1_5. | ; \\n"},
      {"0i 0123i 1.5e3i 0x10i", "IMAG 0i | IMAG 0123i | IMAG 1.5e3i | IMAG 0x10i | ; \\n"},
      {"'a' '\\n' '本' '\\x07' '\\u12e4'", "CHAR 'a' | CHAR '\\n' | CHAR '本' | CHAR '\\x07' | CHAR '\\u12e4' | ; \\n"},
      {"\"a\\tb\" `raw\nline`", "STRING \"a\\tb\" | STRING `raw\nline` | ; \\n"},
      {"`a\r\nb`", "STRING `a\nb` | ; \\n"},
      {"x..y", "IDENT x | . . | . . | IDENT y | ; \\n"},
      {"1..", "FLOAT 1. | . . "},
      // Plain integers end where nothing can go on with them.
      {"x[0] f(12, 3)+7;90 0\n", "IDENT x | [ [ | INT 0 | ] ] | IDENT f | ( ( | INT 12 | , , | INT 3 | ) ) | + + | "
                                 "INT 7 | ; ; | INT 90 | INT 0 | ; \\n"},
      {"12ab 3.x 4e1 5i 0_1 1_2", "INT 12 | IDENT ab | FLOAT 3. | IDENT x | FLOAT 4e1 | IMAG 5i | INT 0_1 | INT 1_2 | ; \\n"},
  };
  for (const Case& c : cases) {
    Scanned got = scanAll(c.src);
    std::string want = c.want;
    // Trim a trailing blank that marks "no semicolon after".
    if (!want.empty() && want.back() == ' ') want.pop_back();
    EXPECT_EQ(joined(got.toks), want) << c.src;
    EXPECT_TRUE(got.errs.empty()) << c.src << ": " << joined(got.errs);
  }
}

TEST(Scanner, AutomaticSemicolons) {
  struct Case {
    const char* src;
    const char* want;
  };
  const Case cases[] = {
      {"x\ny", "IDENT x | ; \\n | IDENT y | ; \\n"},
      {"return\n", "return return | ; \\n"},
      {"f()\n)\n]\n}\n", "IDENT f | ( ( | ) ) | ; \\n | ) ) | ; \\n | ] ] | ; \\n | } } | ; \\n"},
      {"i++\nj--\n", "IDENT i | ++ ++ | ; \\n | IDENT j | -- -- | ; \\n"},
      {"x +\ny", "IDENT x | + + | IDENT y | ; \\n"},
      {"x;y", "IDENT x | ; ; | IDENT y | ; \\n"},
      // A comment ending the line gets the semicolon before it.
      {"x // c\ny", "IDENT x | ; \\n | COMMENT // c | IDENT y | ; \\n"},
      {"x /* c */\n", "IDENT x | ; \\n | COMMENT /* c */"},
      {"x /* a\nb */ y", "IDENT x | ; \\n | COMMENT /* a\nb */ | IDENT y | ; \\n"},
      {"x /* a */ /* b */ // c\n", "IDENT x | ; \\n | COMMENT /* a */ | COMMENT /* b */ | COMMENT // c"},
      // ... but not one followed by a token on the same line.
      {"x /* c */ y", "IDENT x | COMMENT /* c */ | IDENT y | ; \\n"},
      {"break\ncontinue\nfallthrough\n", "break break | ; \\n | continue continue | ; \\n | fallthrough fallthrough | ; \\n"},
      {"'a'\n\"s\"\n1\n", "CHAR 'a' | ; \\n | STRING \"s\" | ; \\n | INT 1 | ; \\n"},
  };
  for (const Case& c : cases) {
    Scanned got = scanAll(c.src);
    EXPECT_EQ(joined(got.toks), c.want) << c.src;
  }
}

TEST(Scanner, CommentsSkippedWithoutScanComments) {
  Scanned got = scanAll("x // c\ny /* d */ z", 0);
  EXPECT_EQ(joined(got.toks), "IDENT x | ; \\n | IDENT y | IDENT z | ; \\n");
}

TEST(Scanner, CommentTextDropsCarriageReturns) {
  Scanned got = scanAll("// a\r\n/* b\r\nc *\r/ */");
  EXPECT_EQ(joined(got.toks), "COMMENT // a | COMMENT /* b\nc *\r/ */");
}

TEST(Scanner, Errors) {
  struct Case {
    const char* src;
    const char* want;  // errors joined
  };
  const Case cases[] = {
      {"@", "1:1: illegal character U+0040 '@'"},
      {"x\x01", "1:2: illegal character U+0001"},
      {"a\xff", "1:2: illegal UTF-8 encoding | 1:2: illegal character U+FFFD '\xef\xbf\xbd'"},
      {"\xef\xbb\xbfx \xef\xbb\xbf", "1:6: illegal byte order mark"},
      {"/* x", "1:1: comment not terminated"},
      {"0x", "1:3: hexadecimal literal has no digits"},
      {"0b", "1:3: binary literal has no digits"},
      {"0o", "1:3: octal literal has no digits"},
      {"0128", "1:4: invalid digit '8' in octal literal"},
      {"0b12", "1:4: invalid digit '2' in binary literal"},
      {"0o8", "1:3: invalid digit '8' in octal literal"},
      {"089", "1:2: invalid digit '8' in octal literal"},
      {"1__0", "1:3: '_' must separate successive digits"},
      {"1_", "1:2: '_' must separate successive digits"},
      {"0b1.0", "1:4: invalid radix point in binary literal"},
      {"0o1e3", "1:4: 'e' exponent requires decimal mantissa"},
      {"1P3", "1:2: 'P' exponent requires hexadecimal mantissa"},
      {"0x1.8", "1:6: hexadecimal mantissa requires a 'p' exponent"},
      {"1e+", "1:4: exponent has no digits"},
      {"\"\\q\"", "1:3: unknown escape sequence"},
      {"\"\\'\"", "1:3: unknown escape sequence"},
      {"'\\\"'", "1:3: unknown escape sequence"},
      {"\"\\x4g\"", "1:5: illegal character U+0067 'g' in escape sequence"},
      {"\"\\400\"", "1:3: escape sequence is invalid Unicode code point"},
      {"'\\uD800'", "1:3: escape sequence is invalid Unicode code point"},
      {"\"\\U00110000\"", "1:3: escape sequence is invalid Unicode code point"},
      {"\"\\", "1:3: escape sequence not terminated | 1:1: string literal not terminated"},
      {"\"abc\nx", "1:1: string literal not terminated"},
      {"`abc", "1:1: raw string literal not terminated"},
      {"'a", "1:1: rune literal not terminated"},
      {"''", "1:1: illegal rune literal"},
      {"'ab'", "1:1: illegal rune literal"},
      {"'\\q'", "1:3: unknown escape sequence"},
      {"//line :x\n", "1:9: invalid line number: x"},
      {"//line f.ka:0\n", "1:13: invalid line number: 0"},
      {"//line f.ka:1:0\n", "1:15: invalid column number: 0"},
      {"//line f.ka:1:99999999999999999999\n", "1:15: invalid column number: 99999999999999999999"},
  };
  for (const Case& c : cases) {
    Scanned got = scanAll(c.src);
    EXPECT_EQ(joined(got.errs), c.want) << c.src;
  }
}

// The scanner passes runs of plain bytes (blanks, identifier bytes, the
// inside of literals and comments) without decoding them; where a run ends
// at a byte that needs decoding, at NUL, at a newline or at the end of
// input, the byte must be read, reported and counted as one at a time.
TEST(Scanner, RunsHandOverAtTheirEnd) {
  struct Case {
    std::string_view src;
    std::string_view toks;
    const char* errs;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"x  \t\xc3\xa9", "IDENT x | IDENT \xc3\xa9 | ; \\n", ""},
      {"12\xc3\xa9", "INT 12 | IDENT \xc3\xa9 | ; \\n", ""},
      {"12\xff", "INT 12 | ILLEGAL \xff | ; \\n",
       "1:3: illegal UTF-8 encoding | 1:3: illegal character U+FFFD '\xef\xbf\xbd'"},
      {"7\0"sv, "INT 7 | ILLEGAL \0 | ; \\n"sv, "1:2: illegal character NUL | 1:2: illegal character U+0000"},
      {"0\n7", "INT 0 | ; \\n | INT 7 | ; \\n", ""},
      {"a \xff", "IDENT a | ILLEGAL \xff | ; \\n",
       "1:3: illegal UTF-8 encoding | 1:3: illegal character U+FFFD '\xef\xbf\xbd'"},
      {"a \0"sv, "IDENT a | ILLEGAL \0 | ; \\n"sv,
       "1:3: illegal character NUL | 1:3: illegal character U+0000"},
      {"a\t", "IDENT a | ; \\n", ""},
      {"(\n\n  \t@", "( ( | ILLEGAL @", "3:4: illegal character U+0040 '@'"},
      {"ab\xc3\xa9" "cd x", "IDENT ab\xc3\xa9" "cd | IDENT x | ; \\n", ""},
      {"ab\xe2\x82", "IDENT ab | ILLEGAL \xe2 | ILLEGAL \x82 | ; \\n",
       // The byte after a token is read before the token is reported.
       "1:3: illegal UTF-8 encoding | 1:4: illegal UTF-8 encoding | 1:3: illegal character U+FFFD '\xef\xbf\xbd' | "
       "1:4: illegal character U+FFFD '\xef\xbf\xbd'"},
      {"\"ab\xc3\xa9\" \"ab\xff\"", "STRING \"ab\xc3\xa9\" | STRING \"ab\xff\" | ; \\n", "1:11: illegal UTF-8 encoding"},
      {"\"a\0b\""sv, "STRING \"a\0b\" | ; \\n"sv,
       "1:3: illegal character NUL"},
      {"\"abc", "STRING \"abc | ; \\n", "1:1: string literal not terminated"},
      {"`ab\xc3\xa9\r\ncd\xff`", "STRING `ab\xc3\xa9\ncd\xff` | ; \\n", "2:3: illegal UTF-8 encoding"},
      {"`ab", "STRING `ab | ; \\n", "1:1: raw string literal not terminated"},
      {"/* ab\xc3\xa9 **/", "COMMENT /* ab\xc3\xa9 **/", ""},
      {"/* ab\n\tcd */@", "COMMENT /* ab\n\tcd */ | ILLEGAL @", "2:7: illegal character U+0040 '@'"},
      {"/* ab", "COMMENT /* ab", "1:1: comment not terminated"},
  };
  for (const Case& c : cases) {
    Scanned got = scanAll(c.src);
    EXPECT_EQ(joined(got.toks), c.toks) << c.src;
    EXPECT_EQ(joined(got.errs), c.errs) << c.src;
  }
}

TEST(Scanner, NulIsReportedTwice) {
  // Once as a bad byte, once as the illegal token it forms.
  Scanned got = scanAll(std::string_view("a\0", 2));
  EXPECT_EQ(joined(got.errs), "1:2: illegal character NUL | 1:2: illegal character U+0000");
}

TEST(Scanner, LineTableAndDirectives) {
  std::string src = "a\n//line other.ka:10\nb\n/*line :20:5*/c\n";
  token::FileSet fset;
  token::File* file = fset.AddFile("main.ka", static_cast<int>(src.size()));
  Scanner s;
  s.Init(file, src, nullptr, 0);
  std::vector<std::string> where;
  for (;;) {
    Scanner::Tok t = s.Scan();
    if (t.tok == token::EOF_) break;
    if (t.tok == token::IDENT) where.push_back(std::string(t.lit) + "@" + fset.ToPosition(t.pos).String());
  }
  // A directive without column leaves the column unknown.
  EXPECT_EQ(joined(where), "a@main.ka:1:1 | b@other.ka:10 | c@other.ka:20:5");
  EXPECT_EQ(file->LineCount(), 5);
}

// The line table is sized from the source up front and grown where the
// lines are shorter than expected: every newline is recorded, whether it
// ends a statement or not, and every token's line is right.
TEST(Scanner, LineTableOfManyShortLines) {
  std::string src;
  std::vector<int> want = {0};
  for (int i = 0; i < 3000; i++) {
    src += i % 3 == 0 ? "\n" : i % 3 == 1 ? "x\n" : "\t)\n";
    want.push_back(static_cast<int>(src.size()));
  }
  src += "y";
  token::FileSet fset;
  token::File* file = fset.AddFile("f.ka", static_cast<int>(src.size()));
  Scanner s;
  s.Init(file, src, nullptr, 0);
  int line = 0;
  for (;;) {
    Scanner::Tok t = s.Scan();
    if (t.tok == token::EOF_) break;
    if (t.tok == token::SEMICOLON) continue;
    int got = fset.ToPosition(t.pos).Line;
    EXPECT_GT(got, line) << "token " << token::String(t.tok);
    line = got;
  }
  EXPECT_EQ(line, 3001);
  EXPECT_EQ(file->Lines(), want);
}

TEST(Scanner, EndOfInputRepeats) {
  token::FileSet fset;
  token::File* file = fset.AddFile("", 1);
  Scanner s;
  s.Init(file, "x", nullptr, 0);
  EXPECT_EQ(s.Scan().tok, token::IDENT);
  EXPECT_EQ(s.Scan().tok, token::SEMICOLON);
  for (int i = 0; i < 3; i++) {
    Scanner::Tok t = s.Scan();
    EXPECT_EQ(t.tok, token::EOF_);
    EXPECT_EQ(t.pos, file->Base() + 1);
  }
}

// InitInPlace scans the source where it is when a NUL follows it, and
// copies it when not: a view into a longer text must not scan on past its
// end. Init always scans a copy.
TEST(Scanner, SourceInPlaceOrCopied) {
  const std::string text = "ab cd";
  struct Case {
    std::string_view src;
    bool inPlace;
    const char* want;
    bool viewsSource;  // the identifier's text points into src
  };
  const Case cases[] = {
      {std::string_view(text), true, "IDENT ab | IDENT cd", true},
      {std::string_view(text).substr(0, 4), true, "IDENT ab | IDENT c", false},
      {std::string_view(text).substr(0, 2), false, "IDENT ab", false},
      {std::string_view(text), false, "IDENT ab | IDENT cd", false},
  };
  for (const Case& c : cases) {
    token::FileSet fset;
    token::File* file = fset.AddFile("", static_cast<int>(c.src.size()));
    Scanner s;
    if (c.inPlace) {
      s.InitInPlace(file, c.src, nullptr, 0);
    } else {
      s.Init(file, c.src, nullptr, 0);
    }
    std::vector<std::string> got;
    bool views = true;
    for (Scanner::Tok t = s.Scan(); t.tok == token::IDENT; t = s.Scan()) {
      got.push_back("IDENT " + std::string(t.lit));
      views = views && t.lit.data() >= c.src.data() && t.lit.data() < c.src.data() + c.src.size();
    }
    EXPECT_EQ(joined(got), c.want) << c.src;
    EXPECT_EQ(views, c.viewsSource) << c.src;
  }
}

// Long runs of blank lines and of skipped comments are passed in a loop:
// no recursion that grows with them.
TEST(Scanner, LongRunsOfLinesAndComments) {
  std::string lines(200000, '\n');
  std::string comments;
  for (int i = 0; i < 100000; i++) comments += i % 2 ? "// c\n" : "/* c */ ";
  for (const std::string& run : {lines, comments}) {
    Scanned got = scanAll(run + "x", 0);
    EXPECT_EQ(joined(got.toks), "IDENT x | ; \\n");
  }
}

TEST(ErrorList, SortPrintAndMessage) {
  ErrorList list;
  EXPECT_EQ(list.Message(), "no errors");
  EXPECT_FALSE(list.Err());
  auto at = [](const char* f, int line, int col) {
    token::Position p;
    p.Filename = f;
    p.Line = line;
    p.Column = col;
    return p;
  };
  list.Add(at("b.ka", 1, 1), "late file");
  list.Add(at("a.ka", 3, 9), "expected ';', found x");
  list.Add(at("a.ka", 3, 2), "z");
  list.Add(at("a.ka", 3, 2), "a");
  list.Add(at("a.ka", 2, 7), "first");
  list.Sort();
  errors::Error err = list.Err();
  ASSERT_TRUE(err);
  EXPECT_EQ(err.message(), "a.ka:2:7: first (and 4 more errors)");
  EXPECT_EQ(FormatError(err),
            "a.ka:2:7: first\n"
            "a.ka:3:2: a\n"
            "a.ka:3:2: z\n"
            "a.ka:3:9: expected ';', found x\n"
            "b.ka:1:1: late file\n");
  list.RemoveMultiples();
  EXPECT_EQ(list.Len(), 3u);

  ErrorList one;
  one.Add(at("", 4, 2), "m");
  one.Add(token::Position{}, "no position");
  EXPECT_EQ(FormatError(one.Err()), "4:2: m\nno position\n");
  EXPECT_EQ(one.Message(), "4:2: m (and 1 more errors)");
  EXPECT_EQ(FormatError(errors::New("plain")), "plain\n");
}

}  // namespace
}  // namespace scanner

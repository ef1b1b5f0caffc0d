#include "lib/ka/literal/literal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lib/ka/token/unicode.h"

namespace literal {
namespace {

TEST(Literal, Unquote) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case ok[] = {
      {"\"net\"", "net"},
      {"`net`", "net"},
      {"\"a\\tb\"", "a\tb"},
      {"`a\\tb`", "a\\tb"},
      {"`a\r\nb`", "a\nb"},
      {"`multi\nline`", "multi\nline"},
      {"\"\\xff\"", "\xff"},
      {"\"\\377\\000\"", std::string("\xff\0", 2)},
      {"\"\\u00e9\"", "\xc3\xa9"},
      {"\"\\U0001F600\"", "\xf0\x9f\x98\x80"},
      {"\"\\a\\b\\f\\n\\r\\v\\\\\\\"\"", "\a\b\f\n\r\v\\\""},
      {"\"é本\"", "é本"},
      {"\"a\xff\"", "a\xef\xbf\xbd"},  // invalid UTF-8 becomes U+FFFD
      {"'a'", "a"},
      {"'\\''", "'"},
      {"'本'", "本"},
      {"'\\x80'", "\x80"},
      {"'\\u12e4'", "\xe1\x8b\xa4"},
      {"\"\"", ""},
      {"``", ""},
  };
  for (const Case& c : ok) {
    errors::Result<std::string> r = Unquote(c.in);
    EXPECT_FALSE(r.err) << c.in;
    EXPECT_EQ(r.value, c.want) << c.in;
  }
  const char* bad[] = {
      "", "\"", "x", "\"abc", "\"abc'", "`a`b`", "\"a\"b\"", "\"\\'\"", "'\\\"'", "\"a\nb\"",
      "''", "'ab'", "'''", "\"\\q\"", "\"\\x4\"", "\"\\x4g\"", "\"\\400\"", "\"\\12\"",
      "\"\\uD800\"", "\"\\U00110000\"", "\"\\u12\"", "\"\\\"",
  };
  for (const char* in : bad) {
    errors::Result<std::string> r = Unquote(in);
    EXPECT_EQ(r.err, ErrSyntax) << in;
  }
  EXPECT_EQ(ErrSyntax.message(), "invalid syntax");
}

TEST(Literal, Quote) {
  struct Case {
    std::string in;
    std::string want;
  };
  const Case cases[] = {
      {"ka/constant", "\"ka/constant\""},
      {"\t\"\xc2\xa0\xff", "\"\\t\\\"\\u00a0\\xff\""},
      {"it's \\ é 本", "\"it's \\\\ é 本\""},
      {std::string("\0\x1b\x7f", 3), "\"\\x00\\x1b\\u007f\""},
      {"\a\b\f\n\r\v", "\"\\a\\b\\f\\n\\r\\v\""},
      {"\xef\xbb\xbf\xe2\x80\xa8", "\"\\ufeff\\u2028\""},
      {"\xef\xbf\xbd", "\"\xef\xbf\xbd\""},          // a valid U+FFFD stays literal
      {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},       // a format character beyond the BMP
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},       // an encoded surrogate is three bad bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Quote(c.in), c.want);
    // Whatever Quote writes unquotes to the original bytes.
    errors::Result<std::string> back = Unquote(Quote(c.in));
    EXPECT_FALSE(back.err);
    EXPECT_EQ(back.value, c.in);
  }
}

// What the printer writes as a literal keeps exactly the characters beyond
// ASCII that the Unicode tables call printable, and unquotes to its value.
TEST(Literal, QuoteKeepsThePrintableCharactersOfTheTables) {
  int wrong = 0;
  for (char32_t r = 0x80; r <= token::MaxRune && wrong < 10; r++) {
    if (r >= 0xD800 && r <= 0xDFFF) continue;
    std::string s;
    token::AppendRune(s, r);
    std::string q = Quote(s);
    bool kept = q == "\"" + s + "\"";
    auto back = Unquote(q);
    if (kept != token::IsPrint(r) || back.err || back.value != s) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(r) << " quoted as " << q;
      wrong++;
    }
  }
}

TEST(Literal, UnquoteCharReportsBytesAndTail) {
  char32_t r;
  bool isByte;
  std::string_view tail;
  ASSERT_TRUE(UnquoteChar("\\x41rest", '"', &r, &isByte, &tail));
  EXPECT_EQ(r, U'A');
  EXPECT_TRUE(isByte);
  EXPECT_EQ(tail, "rest");
  ASSERT_TRUE(UnquoteChar("\\u0041", '"', &r, &isByte, &tail));
  EXPECT_FALSE(isByte);
  EXPECT_TRUE(tail.empty());
  EXPECT_FALSE(UnquoteChar("\"", '"', &r, &isByte, &tail));
  EXPECT_TRUE(UnquoteChar("\"", '\'', &r, &isByte, &tail));
}

TEST(Literal, ImportPaths) {
  const char* valid[] = {"fmt", "ka.dev/x/net/context", "a-b_c~d+e@f.g/h", "\xe6\x97\xa5\xe6\x9c\xac/pkg", "a/\xc3\xa9"};
  for (const char* p : valid) EXPECT_TRUE(IsImportPath(p)) << p;
  const char* invalid[] = {
      "",    "a b", "a\tb", "a\nb", "a\x7f",
      "a\xff",                // not UTF-8
      "a\xed\xa0\x80",        // a surrogate
      "a\xc2\xa0" "b",        // a no-break space
      "a\xe2\x80\xa8" "b",    // a line separator, not graphic
      "a\xef\xbf\xbd",        // an encoded U+FFFD
  };
  for (const char* p : invalid) EXPECT_FALSE(IsImportPath(p)) << p;
  for (char c : std::string_view("!\"#$%&'()*,:;<=>?[\\]^`{|}")) {
    EXPECT_FALSE(IsImportPath(std::string("a") + c + "b")) << c;
  }
}

}  // namespace
}  // namespace literal

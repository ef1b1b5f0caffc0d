#include "lib/fmt/fmt.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lib/utf8/utf8.h"

TEST(Quote, Escapes) {
  struct Case { std::string in, want; } cases[] = {
      {"", "\"\""},
      {"abc", "\"abc\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {std::string("\x01\x7f", 2), "\"\\x01\\x7f\""},
      {"\xff", "\"\\xff\""},
      {"h\xc3\xa9", "\"h\xc3\xa9\""},
      {"\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xe2\x82\xac\xf0\x9f\x98\x80\""},  // euro sign, emoji
      {"\xc2\x85|\xc2\xa0|\xe2\x80\x8b|\xef\xbb\xbf", "\"\\u0085|\\u00a0|\\u200b|\\ufeff\""},
      {"\xf3\xb0\x80\x80", "\"\\U000f0000\""},  // private use plane
      {"\xcd\xb8|\xf1\x90\x80\x80|\xe0\xa2\x90", "\"\\u0378|\\U00050000|\\u0890\""},  // unassigned, format
      {"e\xcc\x81|\xef\xbf\xbd", "\"e\xcc\x81|\xef\xbf\xbd\""},  // combining mark, an encoded U+FFFD
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},  // an encoded surrogate is not UTF-8
      {"\xc3", "\"\\xc3\""},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt::Quote(c.in), c.want) << c.in;
}

// Over every character beyond ASCII: Quote keeps exactly those that the
// Unicode tables call printable and escapes all others.
TEST(Quote, KeepsThePrintableCharactersOfTheTables) {
  int wrong = 0;
  for (char32_t r = 0x80; r <= utf8::MaxRune && wrong < 10; r++) {
    if (r >= 0xD800 && r <= 0xDFFF) continue;
    std::string s;
    utf8::AppendRune(s, r);
    bool kept = fmt::Quote(s) == "\"" + s + "\"";
    if (kept != utf8::IsPrint(r)) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<uint32_t>(r) << (kept ? " kept" : " escaped");
      wrong++;
    }
  }
}

TEST(Sprintf, Formats) {
  EXPECT_EQ(fmt::Sprintf("%s %d %#x", "a", 12, 255), "a 12 0xff");
  EXPECT_EQ(fmt::Sprintf("%s", ""), "");
}

TEST(Append, PaddedFields) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {[] { std::string s; fmt::AppendHex(s, 0, 8); return s; }(), "       0"},
      {[] { std::string s; fmt::AppendHex(s, 0x401000, 8); return s; }(), "  401000"},
      {[] { std::string s; fmt::AppendHex(s, 0xffffffffffffffff, 8); return s; }(), "ffffffffffffffff"},
      {[] { std::string s; fmt::AppendInt(s, 0, 10); return s; }(), "         0"},
      {[] { std::string s; fmt::AppendInt(s, -42, 10); return s; }(), "       -42"},
      {[] { std::string s; fmt::AppendInt(s, INT64_MIN, 10); return s; }(), "-9223372036854775808"},
      {[] { std::string s; fmt::AppendInt(s, 123); return s; }(), "123"},
      {[] { std::string s; fmt::AppendPadded(s, "", 8); return s; }(), "        "},
      {[] { std::string s; fmt::AppendRune(s, U'?'); fmt::AppendRune(s, 0x20AC); return s; }(), "?\xe2\x82\xac"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  // The same as printf's fields.
  for (uint64_t v : {uint64_t(1), uint64_t(0xabcdef12345), uint64_t(1) << 63}) {
    std::string s;
    fmt::AppendHex(s, v, 8);
    EXPECT_EQ(s, fmt::Sprintf("%8llx", static_cast<unsigned long long>(v)));
  }
}

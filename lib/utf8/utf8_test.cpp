#include "lib/utf8/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace utf8 {
namespace {

TEST(UTF8, DecodingAndClasses) {
  struct Case {
    std::string in;
    char32_t r;
    int size;
  };
  const Case cases[] = {
      {"a", U'a', 1},
      {"\xc3\xa9", 0xE9, 2},
      {"\xe6\x9c\xac", 0x672C, 3},
      {"\xf0\x9f\x98\x80", 0x1F600, 4},
      {"\x80", RuneError, 1},           // stray continuation byte
      {"\xc3", RuneError, 1},           // truncated
      {"\xc0\xaf", RuneError, 1},       // overlong
      {"\xe0\x80\xaf", RuneError, 1},   // overlong
      {"\xed\xa0\x80", RuneError, 1},   // surrogate
      {"\xf4\x90\x80\x80", RuneError, 1},  // beyond U+10FFFF
      {"", RuneError, 0},
  };
  for (const Case& c : cases) {
    int size = -1;
    EXPECT_EQ(DecodeRune(c.in, &size), c.r) << c.in;
    EXPECT_EQ(size, c.size) << c.in;
  }
  EXPECT_EQ(RuneCount("a\xffé本"), 4u);
  EXPECT_EQ(RuneCount("\xe2\x82x\xef\xbf\xbd"), 4u);  // truncated sequence, x, an encoded U+FFFD
  EXPECT_EQ(RuneCount(""), 0u);
  EXPECT_EQ(RuneCount("\xed\xa0\x80"), 3u);  // encoded surrogate
  EXPECT_EQ(RuneCount("\xf0\x9f\x98\x80z"), 2u);
  // ASCII is told a word at a time: a character beyond it is found in any
  // word and in the bytes after the last whole word.
  EXPECT_EQ(RuneCount("abcdefghijklmnopq"), 17u);
  EXPECT_EQ(RuneCount("abcdefghijklmno\xe6\x9c\xac"), 16u);
  EXPECT_EQ(RuneCount("\xe6\x9c\xac" "abcdefgh" "\xc3\xa9" "abcdefghi" "\xe6\x9c"), 21u);
  EXPECT_EQ(RuneCount("abcdefg\xc3\xa9"), 8u);
  EXPECT_FALSE(ValidUTF8("a\xff"));
  EXPECT_TRUE(ValidUTF8("é本\xef\xbf\xbd"));
  std::string out;
  AppendRune(out, 0x1F600);
  AppendRune(out, 0xD800);
  EXPECT_EQ(out, "\xf0\x9f\x98\x80\xef\xbf\xbd");

  EXPECT_TRUE(IsLetter(U'本') && IsLetter(U'ǅ') && !IsLetter(U'٣'));
  EXPECT_TRUE(IsDigit(U'٣') && !IsDigit(U'Ⅻ'));
  EXPECT_TRUE(IsPrint(U' ') && IsPrint(U'é') && IsPrint(0xFFFD) && IsPrint(U'€'));
  EXPECT_FALSE(IsPrint(0xA0) || IsPrint(0x2028) || IsPrint(0xFEFF) || IsPrint(0x200B) || IsPrint(0x7F));
  // Unassigned code points and private use do not print.
  EXPECT_FALSE(IsPrint(0x0378) || IsPrint(0x50000) || IsPrint(0xE000) || IsPrint(0x10FFFF) || IsPrint(0x110000));
  EXPECT_TRUE(IsGraphic(0xA0) && IsGraphic(0x3000) && !IsGraphic(0x2028));
  EXPECT_TRUE(IsSpace(U'\t') && IsSpace(0x85) && IsSpace(0x3000) && !IsSpace(U'x'));
  EXPECT_TRUE(IsUpper(U'É') && !IsUpper(U'é'));
}

// Decoding from the end takes the sequence that decoding from the start
// would end with, and a single byte wherever the text does not end in a
// whole valid sequence.
TEST(UTF8, DecodingTheLastCharacter) {
  struct Case {
    std::string in;
    char32_t r;
    int size;
  };
  const Case cases[] = {
      {"", RuneError, 0},
      {"ab", U'b', 1},
      {"a\xc3\xa9", 0xE9, 2},
      {"\xe6\x9c\xac", 0x672C, 3},
      {"x\xf0\x9f\x98\x80", 0x1F600, 4},
      {"a\xef\xbf\xbd", RuneError, 3},         // an encoded U+FFFD is a whole sequence
      {"\xe3\x80\x80", 0x3000, 3},             // a space beyond ASCII
      {"a\x80", RuneError, 1},                 // stray continuation byte
      {"\x80\x80\x80\x80", RuneError, 1},      // more continuation bytes than a sequence holds
      {"\xf0\x9f\x98\x80\x80", RuneError, 1},  // one too many after a whole sequence
      {"\xe6\x9c", RuneError, 1},              // truncated
      {"\xc0\xaf", RuneError, 1},              // overlong
      {"\xed\xa0\x80", RuneError, 1},          // surrogate
      {"a\xff", RuneError, 1},
  };
  for (const Case& c : cases) {
    int size = -1;
    EXPECT_EQ(DecodeLastRune(c.in, &size), c.r) << c.in;
    EXPECT_EQ(size, c.size) << c.in;
  }
}

}  // namespace
}  // namespace utf8

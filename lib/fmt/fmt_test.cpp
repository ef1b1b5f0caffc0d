#include "lib/fmt/fmt.h"

#include <gtest/gtest.h>

TEST(Quote, Escapes) {
  struct Case { std::string in, want; } cases[] = {
      {"", "\"\""},
      {"abc", "\"abc\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {std::string("\x01\x7f", 2), "\"\\x01\\x7f\""},
      {"\xff", "\"\\xff\""},
      {"h\xc3\xa9", "\"h\xc3\xa9\""},
  };
  for (const auto& c : cases) EXPECT_EQ(fmt::Quote(c.in), c.want) << c.in;
}

TEST(Sprintf, Formats) {
  EXPECT_EQ(fmt::Sprintf("%s %d %#x", "a", 12, 255), "a 12 0xff");
  EXPECT_EQ(fmt::Sprintf("%s", ""), "");
}

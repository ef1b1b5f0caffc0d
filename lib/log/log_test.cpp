#include "lib/log/log.h"

#include <gtest/gtest.h>

namespace {

TEST(Entry, HeaderAndNewline) {
  // Build a local time and format it back, so the test holds in any zone.
  std::tm tm{};
  tm.tm_year = 2017 - 1900;
  tm.tm_mon = 0;
  tm.tm_mday = 20;
  tm.tm_hour = 14;
  tm.tm_min = 3;
  tm.tm_sec = 59;
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  struct Case {
    std::string msg;
    int flags;
    std::string prefix, want;
  } cases[] = {
      {"msg", logger::LstdFlags, "", "2017/01/20 14:03:59 msg\n"},
      {"msg\n", logger::LstdFlags, "", "2017/01/20 14:03:59 msg\n"},
      {"msg", 0, "", "msg\n"},
      {"", 0, "", "\n"},
      {"two\n\n", 0, "", "two\n\n"},
      {"m", logger::Ldate, "p: ", "p: 2017/01/20 m\n"},
      {"m", logger::Ltime | logger::Lmsgprefix, "p: ", "14:03:59 p: m\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(logger::Entry(c.msg, c.flags, c.prefix, t), c.want) << c.msg;
}

TEST(Printf, WritesOneEntryPerCall) {
  std::string out;
  logger::SetOutput([&](std::string_view s) { out += s; });
  logger::SetFlags(0);
  logger::Printf("reading %s: %s", "a.o", "no symbols");
  logger::Print("x\n");
  logger::SetOutput(nullptr);
  logger::SetFlags(logger::LstdFlags);
  EXPECT_EQ(out, "reading a.o: no symbols\nx\n");
}

}  // namespace

#include "lib/ka/token/line_cursor.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace token {
namespace {

// A file of the given text, with its line starts recorded.
File fileOf(const std::string& text) {
  File f("x.ka", 1, static_cast<int>(text.size()));
  for (size_t i = 0; i < text.size(); i++) {
    if (text[i] == '\n') f.AddLine(static_cast<int>(i) + 1);
  }
  return f;
}

// The cursor agrees with File::Line whatever order the offsets come in:
// every offset forwards and backwards, back and forth between two places,
// long jumps both ways, and offsets outside the file, which count as its
// first or last byte.
TEST(LineCursor, AgreesWithTheTable) {
  std::string text;
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; i++) text += std::string(rng() % 4 == 0 ? 0 : rng() % 90, 'x') + "\n";
  text += "tail";
  for (const std::string& t : {std::string(), std::string("\n"), std::string("a\n\n\nb"), text}) {
    File f = fileOf(t);
    int n = f.Size();
    auto want = [&](int off) { return f.Line(f.PosAt(off)); };
    LineCursor fwd(f);
    for (int off = 0; off <= n; off++) {
      ASSERT_EQ(fwd.Line(off), want(off)) << off;
      ASSERT_EQ(fwd.Column(off), off - f.Lines()[fwd.Line(off) - 1] + 1) << off;
    }
    LineCursor back(f);
    for (int off = n; off >= 0; off--) ASSERT_EQ(back.Line(off), want(off)) << off;
    // Back and forth between two places, as between a node's start and end.
    LineCursor pairs(f);
    for (int off = 0; off <= n; off += 3) {
      for (int back : {0, 1, 17, 40, 400}) {
        int other = off > back ? off - back : 0;
        ASSERT_EQ(pairs.Line(off), want(off)) << off;
        ASSERT_EQ(pairs.Line(other), want(other)) << other;
        ASSERT_EQ(pairs.Column(off), off - f.Lines()[want(off) - 1] + 1) << off;
      }
    }
    LineCursor jump(f);
    for (int k = 0; k < 5000 && n > 0; k++) {
      int off = static_cast<int>(rng() % static_cast<unsigned>(n + 1));
      ASSERT_EQ(jump.Line(off), want(off)) << off;
    }
    LineCursor outside(f);
    EXPECT_EQ(outside.Line(-5), 1);
    EXPECT_EQ(outside.Line(n + 100), want(n));
  }
}

// Used while the scanner still adds lines: a look-up on the last line
// sees the lines added after it.
TEST(LineCursor, TableGrowingBehind) {
  File f("x.ka", 1, 100);
  LineCursor c(f);
  EXPECT_EQ(c.Line(50), 1);
  f.AddLine(10);
  EXPECT_EQ(c.Line(50), 2);
  f.AddLine(20);
  f.AddLine(30);
  EXPECT_EQ(c.Line(25), 3);
  EXPECT_EQ(c.Line(50), 4);
  EXPECT_EQ(c.Start(), 30);
  EXPECT_EQ(c.Line(5), 1);
}

}  // namespace
}  // namespace token

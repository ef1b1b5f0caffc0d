#include "lib/io/budget.h"

#include <gtest/gtest.h>

namespace {

TEST(Budget, RefusalSpendsNothing) {
  io::Budget b(10);
  EXPECT_TRUE(b.Take(4));
  EXPECT_FALSE(b.Take(7));  // 6 left: refused, and the 6 stay
  EXPECT_TRUE(b.Take(6));
  EXPECT_TRUE(b.Take(0));
  EXPECT_FALSE(b.Take(1));
}

}  // namespace

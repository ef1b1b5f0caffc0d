#include "lib/errors/errors.h"

#include <gtest/gtest.h>

namespace {

struct Positions : errors::Detail {
  int n = 3;
};

TEST(Error, IdentityAndDetail) {
  errors::Error none;
  EXPECT_FALSE(none);
  EXPECT_EQ(none.message(), "");

  errors::Error eof = errors::New("EOF");
  errors::Error copy = eof;
  EXPECT_TRUE(eof);
  EXPECT_EQ(eof, copy);
  EXPECT_FALSE(eof == errors::New("EOF"));  // same text, different error

  errors::Error withList = errors::WithDetail("x", std::make_shared<Positions>());
  ASSERT_NE(withList.as<Positions>(), nullptr);
  EXPECT_EQ(withList.as<Positions>()->n, 3);
  EXPECT_EQ(eof.as<Positions>(), nullptr);
}

TEST(Result, CarriesValueOrError) {
  errors::Result<int> ok = 5;
  EXPECT_TRUE(ok);
  EXPECT_EQ(ok.value, 5);
  errors::Result<int> bad = errors::New("bad");
  EXPECT_FALSE(bad);
  EXPECT_EQ(bad.err.message(), "bad");
}

}  // namespace

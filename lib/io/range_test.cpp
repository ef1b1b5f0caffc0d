#include "lib/io/range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

TEST(ReadRange, ReadsOnlyRangesWithinTheSize) {
  io::BytesReader r("0123456789", 10);
  auto got = io::ReadRange(r, 10, 3, 4);
  ASSERT_FALSE(got.err) << got.err.message();
  EXPECT_EQ(std::string(got.value.begin(), got.value.end()), "3456");

  // Empty ranges up to and at the end are fine; past it they are not.
  EXPECT_FALSE(io::ReadRange(r, 10, 10, 0).err);
  EXPECT_TRUE(io::ReadRange(r, 10, 10, 0).value.empty());
  struct {
    uint64_t off, len;
  } beyond[] = {{11, 0}, {10, 1}, {0, 11}, {1, UINT64_MAX}, {UINT64_MAX, 1}};
  for (auto c : beyond)
    EXPECT_EQ(io::ReadRange(r, 10, c.off, c.len).err, io::ErrRange) << c.off << "+" << c.len;
}

TEST(ReadRange, InputShorterThanItsSizeIsUnexpectedEOF) {
  io::BytesReader r("0123", 4);
  EXPECT_EQ(io::ReadRange(r, 10, 2, 4).err, io::ErrUnexpectedEOF);
  // Even when not a single byte of the range is there.
  EXPECT_EQ(io::ReadRange(r, 10, 6, 2).err, io::ErrUnexpectedEOF);
}

}  // namespace

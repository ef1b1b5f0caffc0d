#include "lib/io/io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace {

TEST(File, ReadAtSeekAndEnd) {
  std::string path = ::testing::TempDir() + "io_test_file";
  { std::ofstream(path, std::ios::binary) << "0123456789"; }
  auto opened = io::File::Open(path);
  ASSERT_FALSE(opened.err) << opened.err.message();
  io::File& f = *opened.value;
  char buf[4];
  auto r = f.ReadAt(buf, 4, 8);
  EXPECT_EQ(r.value, 2u);
  EXPECT_EQ(r.err, io::EOF_);
  EXPECT_EQ(io::ReadFullAt(f, buf, 4, 8), io::ErrUnexpectedEOF);
  EXPECT_EQ(io::ReadFullAt(f, buf, 4, 10), io::EOF_);
  EXPECT_FALSE(io::ReadFullAt(f, buf, 4, 2));
  EXPECT_EQ(std::string(buf, 4), "2345");
  // ReadAt leaves the sequential position alone.
  r = f.Read(buf, 3);
  EXPECT_EQ(std::string(buf, r.value), "012");
  EXPECT_EQ(f.Seek(-1, io::Whence::End).value, 9);
  r = f.Read(buf, 3);
  EXPECT_EQ(r.value, 1u);
  EXPECT_FALSE(r.err);
  r = f.Read(buf, 3);
  EXPECT_EQ(r.value, 0u);
  EXPECT_EQ(r.err, io::EOF_);
  EXPECT_EQ(f.Size().value, 10);
  std::remove(path.c_str());
}

TEST(File, OpenMissing) {
  auto opened = io::File::Open("/nonexistent/dir/file");
  ASSERT_TRUE(opened.err);
  // The system's words, lower-cased at the start like every error text.
  EXPECT_EQ(opened.err.message(), "open /nonexistent/dir/file: no such file or directory");
}

TEST(BytesReader, Bounds) {
  io::BytesReader r("abcdef", 6);
  char buf[4];
  EXPECT_EQ(r.ReadAt(buf, 4, 4).value, 2u);
  EXPECT_EQ(r.ReadAt(buf, 4, 6).err, io::EOF_);
  EXPECT_TRUE(r.ReadAt(buf, 4, -1).err);
}

}  // namespace

namespace {

TEST(SectionReader, StaysInsideItsRange) {
  io::BytesReader whole("0123456789", 10);
  io::SectionReader r(whole, 3, 4);  // "3456"
  char buf[8];
  auto got = r.ReadAt(buf, 8, 0);
  EXPECT_EQ(std::string(buf, got.value), "3456");  // never the bytes after the range
  EXPECT_EQ(got.err, io::EOF_);
  got = r.ReadAt(buf, 2, 2);
  EXPECT_EQ(std::string(buf, got.value), "56");
  EXPECT_FALSE(got.err);
  EXPECT_EQ(r.ReadAt(buf, 1, 4).err, io::EOF_);
  EXPECT_TRUE(r.ReadAt(buf, 1, -1).err);
  EXPECT_EQ(io::ReadFullAt(r, buf, 3, 2), io::ErrUnexpectedEOF);
  // A range that claims more than the data holds reads what is there.
  io::SectionReader past(whole, 8, 10);
  got = past.ReadAt(buf, 4, 0);
  EXPECT_EQ(std::string(buf, got.value), "89");
  EXPECT_TRUE(got.err);
}

}  // namespace

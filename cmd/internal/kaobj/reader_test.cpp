#include <gtest/gtest.h>

#include "cmd/internal/kaobj/reader.h"
#include "cmd/internal/kaobj/testutil_test.h"

namespace kaobj {
namespace {

using namespace std::string_literals;

using kaobjtest::str;
using kaobjtest::varint;

struct intResult {
  int32_t value;
  std::string err;
  int64_t offset;
};

// readIntFrom reads one integer from b, after a first byte that fills the
// reader's buffer.
intResult readIntFrom(const std::string& b) {
  std::string in1 = "#" + b;
  BytesInput in(in1.data(), in1.size());
  Package p;
  objReader r(in, &p);
  r.readByte();
  int32_t v = r.readInt();
  return {v, r.err ? r.err.message() : "", r.offset - 1};
}

TEST(Reader, ReadInt) {
  struct {
    std::string bytes;
    int32_t want;
    const char* err;
    int64_t consumed;
  } cases[] = {
      {"\x00"s, 0, "", 1},
      {"\x01", -1, "", 1},
      {"\x02", 1, "", 1},
      {"\x03", -2, "", 1},
      {"\x80\x01", 64, "", 2},
      {varint(INT32_MAX), INT32_MAX, "", 5},
      {varint(INT32_MIN), INT32_MIN, "", 5},
      // A ten-byte encoding is allowed when its value fits.
      {std::string(9, '\x80') + '\x00', 0, "", 10},
      {"\x82\x80\x80\x80\x80\x80\x80\x80\x80\x00"s, 1, "", 10},
      // Ten bytes with the high bit set: the eleventh is never read.
      {std::string(10, '\x80') + '\x00', 0, "corrupt object file", 10},
      {varint(int64_t{INT32_MAX} + 1), 0, "corrupt object file", 5},
      {varint(int64_t{INT32_MIN} - 1), 0, "corrupt object file", 5},
      {"\x80", 0, "unexpected EOF", 1},
      {"", 0, "unexpected EOF", 0},
  };
  for (const auto& c : cases) {
    // With bytes behind it the integer is decoded straight from the
    // buffer; alone it is read byte by byte. Both must agree.
    bool ends = std::string(c.err) == "unexpected EOF";
    for (const std::string& input : {c.bytes, c.bytes + std::string(ends ? 0 : 16, '\x7f')}) {
      intResult got = readIntFrom(input);
      EXPECT_EQ(got.value, c.want) << testing::PrintToString(input);
      EXPECT_EQ(got.err, c.err) << testing::PrintToString(input);
      EXPECT_EQ(got.offset, c.consumed) << testing::PrintToString(input);
    }
  }
}

TEST(Reader, LatchKeepsFirstError) {
  std::string b = "\x80";
  BytesInput in(b.data(), b.size());
  Package p;
  objReader r(in, &p);
  r.readInt();
  EXPECT_EQ(r.err, io::ErrUnexpectedEOF);
  EXPECT_EQ(r.error(errCorruptObject), io::ErrUnexpectedEOF);
  EXPECT_EQ(r.readByte(), 0);
  r.skip(-1);
  EXPECT_EQ(r.err, io::ErrUnexpectedEOF);
}

TEST(Reader, SkipRefusesNegativeAndPastTheEnd) {
  std::string b(10000, 'x');
  auto skipFrom = [&](int64_t start, int64_t n) {
    BytesInput in(b.data(), b.size());
    Package p;
    objReader r(in, &p);
    r.skip(start);
    EXPECT_FALSE(r.err);
    r.skip(n);
    return std::make_pair(r.offset, r.err ? r.err.message() : std::string());
  };
  EXPECT_EQ(skipFrom(0, -1), std::make_pair(int64_t{0}, std::string("debug/kaobj: internal error: misuse of skip")));
  // Through the buffer, in buffered pieces, and by seeking.
  for (int64_t n : {int64_t{10}, int64_t{300}, int64_t{9000}}) {
    EXPECT_EQ(skipFrom(10, n), std::make_pair(10 + n, std::string())) << n;
    EXPECT_EQ(skipFrom(10000 - n + 1, n).second, "unexpected EOF") << n;
  }
  EXPECT_EQ(skipFrom(0, 10000), std::make_pair(int64_t{10000}, std::string()));
}

// An object whose reference table and symbol list are written raw;
// present is how many bytes of the data block are really there.
std::string rawObject(const std::string& refs, int64_t dataLen, const std::string& syms, int64_t present = -1) {
  if (present < 0) present = dataLen > 0 ? dataLen : 0;
  std::string b = "ka object windows 386\n!\n";
  b += "\0\0ka17ld"s + "\x01" + str("");
  b += refs + "\xff";
  b += varint(dataLen) + std::string(5, '\0') + std::string(static_cast<size_t>(present), 'd');
  b += syms + "\xff\xff" "ka17ld";
  return b;
}

std::string ref(const std::string& name, int version) { return "\xfe" + str(name) + varint(version); }

// One symbol record: kind, id index, flags, size, type index, data length,
// then what follows (relocations and more).
std::string sym(int kind, int id, int dataLen, const std::string& rest) {
  return "\xfe" + varint(kind) + varint(id) + varint(0) + varint(4) + varint(0) + varint(dataLen) + rest;
}

TEST(Reader, HostileCountsLengthsAndIndexes) {
  std::string one = ref("a", 0);
  struct {
    const char* what;
    std::string object;
    const char* err;
  } cases[] = {
      {"negative string length", std::string("ka object windows 386\n!\n") + "\0\0ka17ld"s +
                                     "\x01" + varint(-5),
       "corrupt object file"},
      {"string longer than the input", std::string("ka object windows 386\n!\n") +
                                           "\0\0ka17ld"s + "\x01" + varint(INT32_MAX) + "abc",
       "unexpected EOF"},
      {"bad reference marker", rawObject(one + "\x01", 0, ""), "corrupt object file"},
      {"negative data length", rawObject(one, -4, sym(30, 1, 0, varint(0))), "corrupt object file"},
      {"data length beyond the input", rawObject(one, 1 << 20, "", 0), "unexpected EOF"},
      {"symbol index outside the table", rawObject(one, 4, sym(30, 2, 4, varint(0))), "corrupt object file"},
      {"negative symbol index", rawObject(one, 4, sym(30, -1, 4, varint(0))), "corrupt object file"},
      {"symbol data past the block", rawObject(one, 4, sym(30, 1, 5, varint(0))), "corrupt object file"},
      {"negative symbol data", rawObject(one, 4, sym(30, 1, -1, varint(0))), "corrupt object file"},
      {"negative relocation count", rawObject(one, 4, sym(30, 1, 4, varint(-1))), "corrupt object file"},
      {"relocation count beyond the input", rawObject(one, 4, sym(30, 1, 4, varint(INT32_MAX))),
       "unexpected EOF"},
      {"relocation target outside the table",
       rawObject(one, 4, sym(30, 1, 4, varint(1) + varint(0) + varint(4) + varint(1) + varint(0) + varint(7))),
       "corrupt object file"},
      {"variable count beyond the input",
       rawObject(one, 4, sym(1, 1, 4, varint(0) + varint(0) + varint(0) + varint(0) + varint(0) + varint(1 << 28))),
       "unexpected EOF"},
      {"negative pcdata count",
       rawObject(one, 4,
                 sym(1, 1, 4, varint(0) + varint(0) + varint(0) + varint(0) + varint(0) + varint(0) + varint(0) +
                                  varint(0) + varint(0) + varint(-2))),
       "corrupt object file"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseError(c.object), c.err) << c.what;
}

TEST(Reader, WellFormedRawObjectParses) {
  // The raw helpers above make a valid object when nothing is out of range,
  // so the failures in the table come from the values under test.
  std::string b = rawObject(ref("a", 0), 4, sym(30, 1, 4, varint(0)));
  auto r = parseBytes(b);
  ASSERT_FALSE(r.err) << r.err.message();
  ASSERT_EQ(r.value->Syms.size(), 1u);
  EXPECT_EQ(r.value->Syms[0]->ID.Name, "a");
}

}  // namespace
}  // namespace kaobj

#include <gtest/gtest.h>

#include "cmd/internal/kaobj/testutil_test.h"
#include "lib/testutil/testutil.h"

namespace kaobj {
namespace {

using namespace std::string_literals;
using kaobjtest::encodeArchive;
using kaobjtest::encodeObject;
using kaobjtest::Member;
using kaobjtest::memberHeader;
using kaobjtest::ObjDesc;
using kaobjtest::Ref;
using kaobjtest::SymDesc;

// An object defining one symbol, static when version is not 0.
std::string objectWith(const std::string& name, int version, int kind = 30) {
  ObjDesc d;
  SymDesc s;
  s.kind = kind;
  s.id = {name, version};
  s.size = 4;
  s.dataLen = 4;
  d.syms = {s};
  return encodeObject(d).bytes;
}

TEST(Archive, SignatureOnlyIsAnEmptyPackage) {
  auto r = parseBytes("!<arch>\n");
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_TRUE(r.value->Syms.empty());
  EXPECT_EQ(r.value->MaxVersion, 0);
}

TEST(Archive, MembersShareOnePackage) {
  ObjDesc second;
  second.header = "ka object linux amd64\n!\n";
  second.imports = {"os"};
  SymDesc s;
  s.id = {"s", 1};
  s.kind = 30;
  second.syms = {s};
  ObjDesc first;
  first.imports = {"fmt"};
  first.syms = {s};
  std::string b = encodeArchive({{"__.PKGDEF", "odd"},
                                 {"a.o", encodeObject(first).bytes},
                                 {"b.o", encodeObject(second).bytes},
                                 {"c.o", objectWith("ext", 0)}});
  auto r = parseBytes(b);
  ASSERT_FALSE(r.err) << r.err.message();
  const Package& p = *r.value;
  EXPECT_EQ(p.MaxVersion, 3);
  EXPECT_EQ(p.Imports, (std::vector<std::string>{"fmt", "os"}));
  EXPECT_EQ(p.Arch, "386");  // from the member read last
  ASSERT_EQ(p.Syms.size(), 3u);
  // Static symbols of different members never compare equal.
  EXPECT_EQ(p.Syms[0]->ID, (SymID{"s", 1}));
  EXPECT_EQ(p.Syms[1]->ID, (SymID{"s", 2}));
  EXPECT_EQ(p.Syms[2]->ID, (SymID{"ext", 0}));
  // Offsets are positions in the archive and grow from member to member.
  EXPECT_LT(p.Syms[0]->Data.Offset, p.Syms[1]->Data.Offset);
  EXPECT_LT(p.Syms[1]->Data.Offset, p.Syms[2]->Data.Offset);
  int64_t lastMember = static_cast<int64_t>(b.size() - objectWith("ext", 0).size());
  EXPECT_GT(p.Syms[2]->Data.Offset, lastMember);
  EXPECT_EQ(p.SymRefs.size(), 2u);  // the last member's table
}

TEST(Archive, StaticSymbolOfThirdMember) {
  std::string b = encodeArchive(
      {{"a.o", objectWith("x", 0)}, {"b.o", objectWith("y", 0)}, {"c.o", objectWith("z", 1)}});
  auto r = parseBytes(b);
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.value->Syms[2]->ID, (SymID{"z", 3}));
  EXPECT_EQ(r.value->Syms[0]->ID.Version, 0);
}

TEST(Archive, OddPackageDefinitionIsPadded) {
  std::string obj = objectWith("x", 0);
  std::string b = encodeArchive({{"__.PKGDEF", "12345"}, {"x.o", obj}});
  // The second header starts 5 + 1 bytes after the first member's contents.
  ASSERT_EQ(b.substr(8 + 60 + 6, 3), "x.o");
  auto r = parseBytes(b);
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.value->MaxVersion, 1);
  ASSERT_EQ(r.value->Syms.size(), 1u);
  // A large package definition is skipped by seeking.
  r = parseBytes(encodeArchive({{"__.PKGDEF", std::string(20001, 'p')}, {"x.o", obj}}));
  ASSERT_FALSE(r.err) << r.err.message();
  EXPECT_EQ(r.value->Syms.size(), 1u);
}

TEST(Archive, MemberHeaderErrors) {
  std::string obj = objectWith("x", 0);
  struct {
    const char* what;
    std::string archive;
    std::string err;
  } cases[] = {
      {"header cut short", "!<arch>\n" + memberHeader("a.o", "4").substr(0, 59), "unexpected EOF"},
      {"bad header magic", "!<arch>\n" + memberHeader("a.o", "4").substr(0, 58) + "`x" + "abcd",
       "corrupt archive"},
      {"size abc", encodeArchive({{"a.o", obj, "abc"}}), "corrupt archive"},
      {"size with a leading blank", encodeArchive({{"a.o", obj, " 12"}}), "corrupt archive"},
      {"size -2", encodeArchive({{"a.o", obj, "-2"}}), "corrupt archive"},
      {"empty size", encodeArchive({{"a.o", obj, ""}}), "corrupt archive"},
      {"largest size the field holds", encodeArchive({{"a.o", obj, "9999999999"}}) + std::string(10, 'x'),
       "parsing archive member \"a.o\": unexpected EOF"},
      {"object member of size -1", encodeArchive({{"a.o", obj, "-1"}}),
       "parsing archive member \"a.o\": corrupt object file"},
      {"package definition of size -1", encodeArchive({{"__.PKGDEF", "", "-1"}}),
       "debug/kaobj: internal error: misuse of skip"},
      {"package definition of size -1 before a member", encodeArchive({{"__.PKGDEF", "", "-1"}, {"a.o", obj}}),
       "debug/kaobj: internal error: misuse of skip"},
      {"package definition past the end", encodeArchive({{"__.PKGDEF", "abc", "9000"}}), "unexpected EOF"},
      {"odd member without its padding", ("!<arch>\n" + memberHeader("__.PKGDEF", "3") + "abc"),
       "unexpected EOF"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseError(c.archive), c.err) << c.what;
}

// A member or a package definition claiming more than the archive holds
// ends in an error without taking memory for the claim: the parse runs in
// a child whose address space may grow by 16 MiB only.
TEST(Archive, HugeMemberClaimsStayWithinMemory) {
  if (testutil::Sanitized) GTEST_SKIP() << "address-space limits do not apply under the sanitizers";
  std::string obj = objectWith("x", 0);
  const std::string archives[] = {
      encodeArchive({{"a.o", obj, "9999999999"}}),
      encodeArchive({{"__.PKGDEF", "abc", "9999999999"}, {"a.o", obj}}),
      encodeArchive({{"a.o", obj}, {"b.o", obj, "4000000000"}}),
  };
  for (const std::string& a : archives) {
    EXPECT_TRUE(testutil::WithinAddressSpace(16 << 20, [&a] { return parseError(a) != "ok"; })) << a.substr(8, 60);
  }
}

TEST(Archive, MemberErrorsNameTheMember) {
  std::string obj = objectWith("x", 0);
  struct {
    const char* what;
    std::string archive;
    std::string err;
  } cases[] = {
      // The member's contents end inside its text header, though more
      // bytes follow in the archive.
      {"header cut", encodeArchive({{"a.o", obj.substr(0, 10)}, {"b.o", obj}}),
       "parsing archive member \"a.o\": corrupt object file"},
      {"symbols cut", encodeArchive({{"a.o", obj.substr(0, obj.size() - 9)}, {"b.o", obj}}),
       "parsing archive member \"a.o\": unexpected EOF"},
      {"member claims more than there is", encodeArchive({{"a.o", obj, std::to_string(obj.size() + 2)}}),
       "parsing archive member \"a.o\": unexpected EOF"},
      {"not an object", encodeArchive({{"x.o    ", "hello!"}}),
       "parsing archive member \"x.o\": corrupt object file"},
      // Only an exact "__.PKGDEF" is skipped; a leading blank is kept.
      {"blank before the name", encodeArchive({{" __.PKGDEF", "abc"}}),
       "parsing archive member \" __.PKGDEF\": corrupt object file"},
      {"quoted name", encodeArchive({{"a\"b\\c\td", "zz"}}),
       "parsing archive member \"a\\\"b\\\\c\\td\": corrupt object file"},
  };
  for (const auto& c : cases) EXPECT_EQ(parseError(c.archive), c.err) << c.what;
}

TEST(Archive, TrailingMemberBytesAreSkipped) {
  // Bytes after a member's end magic, inside the member, are passed over.
  std::string obj = objectWith("x", 0) + std::string(500, '\0');
  auto r = parseBytes(encodeArchive({{"a.o", obj}, {"b.o", objectWith("y", 0)}}));
  ASSERT_FALSE(r.err) << r.err.message();
  ASSERT_EQ(r.value->Syms.size(), 2u);
  EXPECT_EQ(r.value->Syms[1]->ID.Name, "y");
}

}  // namespace
}  // namespace kaobj

#include "lib/ar/ar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "lib/fmt/fmt.h"

namespace ar {
namespace {

const std::string kFixtures = std::string(KA_SOURCE_DIR) + "/cmd/internal/objfile/testdata/";

std::string readFixture(const std::string& name) {
  std::ifstream in(kFixtures + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

errors::Result<std::vector<Member>> members(const std::string& data) {
  io::BytesReader r(data.data(), data.size());
  return Members(r, data.size());
}

// One member header: the name field as given, the size in decimal.
std::string header(const std::string& name, size_t size) {
  return fmt::Sprintf("%-16s%-12s%-6s%-6s%-8s%-10zu`\n", name.c_str(), "0", "0", "0", "644", size);
}

// A member with its padding.
std::string entry(const std::string& name, const std::string& contents) {
  return header(name, contents.size()) + contents + (contents.size() % 2 ? "\n" : "");
}

TEST(Members, BothLongNameConventions) {
  struct Case {
    const char* file;
    const char* magic;
    std::vector<std::string> names;
  } cases[] = {
      {"ar-elf-gnu.a", "\x7f" "ELF", {"prog.o", "a_member_with_a_long_name.o"}},
      {"ar-elf-bsd.a", "\x7f" "ELF", {"prog.o", "a_member_with_a_long_name.o"}},
      {"ar-coff.a", "\x64\x86", {"pe-prog.obj", "a_member_with_a_long_name.obj"}},
      {"ar-macho.a", "\xcf\xfa\xed\xfe", {"prog-macho.o", "a_member_with_a_long_name-macho.o"}},
  };
  for (const auto& c : cases) {
    std::string data = readFixture(c.file);
    auto m = members(data);
    ASSERT_FALSE(m.err) << c.file << ": " << m.err.message();
    std::vector<std::string> names;
    for (const Member& x : m.value) {
      names.push_back(x.Name);
      // Each member's contents are the object itself, from its first byte.
      ASSERT_LE(x.Offset + x.Size, data.size());
      EXPECT_EQ(data.compare(x.Offset, std::strlen(c.magic), c.magic), 0) << c.file << " " << x.Name;
    }
    EXPECT_EQ(names, c.names) << c.file;  // the symbol indexes are left out
  }
}

TEST(Members, HeaderForms) {
  std::string longNames = "a_rather_long_name.o/\nwindows_style_long_name.obj";
  longNames += '\0';
  std::string archive = std::string(Magic) + entry("/", "\0\0\0\0") + entry("/SYM64/", "12345678") +
                        entry("//", longNames) + entry("/0", "odd") +  // odd size: one byte of padding
                        entry("/22", "x") + entry("#1/8", std::string("bsd.o\0\0\0", 8) + "data") +
                        entry("#1/20", std::string("__.SYMDEF SORTED\0\0\0\0", 20)) + entry("plain.o/", "yy") +
                        entry("bsd-short.o", "z") + entry("__.SYMDEF", "zz") + header("last.o", 3) + "end";
  auto m = members(archive);
  ASSERT_FALSE(m.err) << m.err.message();
  struct Want {
    std::string name, contents;
  } want[] = {{"a_rather_long_name.o", "odd"}, {"windows_style_long_name.obj", "x"}, {"bsd.o", "data"},
              {"plain.o", "yy"},           {"bsd-short.o", "z"},                 {"last.o", "end"}};
  ASSERT_EQ(m.value.size(), std::size(want));
  for (size_t i = 0; i < m.value.size(); i++) {
    EXPECT_EQ(m.value[i].Name, want[i].name);
    EXPECT_EQ(archive.substr(m.value[i].Offset, m.value[i].Size), want[i].contents) << want[i].name;
  }
  // Only the signature: no members.
  auto empty = members(Magic);
  ASSERT_FALSE(empty.err);
  EXPECT_TRUE(empty.value.empty());
}

TEST(Members, DamagedArchivesAreRefused) {
  const std::string sig = Magic;
  struct Case {
    const char* what;
    std::string data;
  } cases[] = {
      {"no signature", "!<arch>"},
      {"wrong signature", "!<thin>\n" + entry("a.o", "x")},
      {"header cut short", sig + header("a.o", 1).substr(0, 59)},
      {"bad header magic", sig + header("a.o", 2).substr(0, 58) + "``" + "xy"},
      {"size not decimal", sig + "a.o             0           0     0     644     1x        `\n" + "xy"},
      {"size empty", sig + "a.o             0           0     0     644               `\n"},
      {"size with a sign", sig + "a.o             0           0     0     644     -1        `\n"},
      {"contents beyond the end", sig + header("a.o", 10) + "short"},
      {"long name without a table", sig + entry("/0", "x")},
      {"long name beyond the table", sig + entry("//", "a.o/\n") + entry("/5", "x")},
      {"bad long name reference", sig + entry("//", "a.o/\n") + entry("/0x", "x")},
      {"long name longer than the member", sig + entry("#1/9", "abcd")},
      {"long name length not decimal", sig + entry("#1/x", "abcd")},
  };
  for (const auto& c : cases) {
    auto m = members(c.data);
    EXPECT_TRUE(m.err) << c.what;
    EXPECT_TRUE(m.value.empty()) << c.what;
  }
}

TEST(Members, SharedLongNamesCannotMultiplyMemory) {
  // A thousand members that all name one 4000-byte long name.
  std::string archive = std::string(Magic) + entry("//", std::string(4000, 'n'));
  for (int i = 0; i < 1000; i++) archive += entry("/0", "");
  auto m = members(archive);
  ASSERT_TRUE(m.err);
  EXPECT_NE(m.err.message().find("member names too long for the file"), std::string::npos) << m.err.message();
}

TEST(Members, EveryTruncationIsHandled) {
  for (const char* name : {"ar-elf-gnu.a", "ar-elf-bsd.a", "ar-coff.a", "ar-macho.a"}) {
    std::string full = readFixture(name);
    for (size_t len = 0; len < full.size(); len++) {
      std::string cut = full.substr(0, len);
      auto m = members(cut);
      if (m.err) continue;
      for (const Member& x : m.value) EXPECT_LE(x.Offset + x.Size, len) << name;
    }
  }
}

}  // namespace
}  // namespace ar

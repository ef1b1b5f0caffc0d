#include "cmd/internal/objfile/archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "cmd/internal/objfile/nm_test.h"
#include "cmd/internal/objfile/objfile.h"
#include "lib/fmt/fmt.h"
#include "lib/testutil/peer.h"

namespace objfile {
namespace {

std::string fixture(const std::string& name) { return std::string(KA_TEST_DIR) + "/testdata/" + name; }

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A GNU-style archive of the given members, all with short names.
std::string archiveOf(const std::vector<std::pair<std::string, std::string>>& members) {
  std::string a = "!<arch>\n";
  for (const auto& [name, contents] : members) {
    a += fmt::Sprintf("%-16s%-12s%-6s%-6s%-8s%-10zu`\n", (name + "/").c_str(), "0", "0", "0", "644", contents.size());
    a += contents;
    if (contents.size() % 2) a += '\n';
  }
  return a;
}

errors::Result<std::vector<Sym>> listBytes(const std::string& data) {
  io::BytesReader r(data.data(), data.size());
  auto f = newNativeArchive(r, data.size());
  if (f.err) return f.err;
  return f.value->symbols();
}

using entries = nameValues;

// Our listing of path against llvm-nm's: the same names at the same
// addresses, except that llvm-nm names a section symbol after its section
// where the table gives it no name.
void compareWithNm(const std::string& path) {
  SCOPED_TRACE(path);
  auto f = Open(path);
  ASSERT_FALSE(f.err) << f.err.message();
  auto syms = f.value->Symbols();
  ASSERT_FALSE(syms.err) << syms.err.message();
  entries ours;
  size_t nameless = 0;
  for (const Sym& s : syms.value) {
    if (s.Name.empty()) nameless++;
    else ours.emplace(s.Name, s.Code == U'U' ? 0 : s.Addr);
  }
  entries theirs = nmNameValues(path);
  ASSERT_FALSE(theirs.empty());
  size_t sections = 0;
  for (const auto& e : theirs) {
    auto mine = ours.find(e);
    if (mine != ours.end()) {
      ours.erase(mine);
    } else if (e.first.rfind(".", 0) == 0) {
      sections++;
    } else {
      ADD_FAILURE() << "only llvm-nm lists " << e.first << " at " << e.second;
    }
  }
  for (const auto& [name, addr] : ours) ADD_FAILURE() << "only we list " << name << " at " << addr;
  EXPECT_EQ(sections, nameless);
}

TEST(NativeArchive, ListsEveryMember) {
  struct Case {
    const char* file;
    std::vector<std::string> names;
  } cases[] = {
      {"ar-elf-gnu.a", {"prog.c", "_start", "counter", "external", "table", "zeroed", "ext.c", "external"}},
      {"ar-elf-bsd.a", {"prog.c", "_start", "counter", "external", "table", "zeroed", "ext.c", "external"}},
  };
  for (const auto& c : cases) {
    auto f = Open(fixture(c.file));
    ASSERT_FALSE(f.err) << c.file << ": " << f.err.message();
    EXPECT_EQ(f.value->KAARCH(), "amd64");
    auto syms = f.value->Symbols();
    ASSERT_FALSE(syms.err) << syms.err.message();
    std::multiset<std::string> names;
    for (const Sym& s : syms.value) names.insert(s.Name);
    EXPECT_EQ(names, std::multiset<std::string>(c.names.begin(), c.names.end())) << c.file;
  }
  // COFF members keep their section offsets: the image base is 0.
  auto coff = Open(fixture("ar-coff.a"));
  ASSERT_FALSE(coff.err) << coff.err.message();
  auto syms = coff.value->Symbols();
  ASSERT_FALSE(syms.err);
  int externals = 0;
  for (const Sym& s : syms.value) {
    if (s.Name == "main") {
      EXPECT_EQ(s.Addr, 0xeu);
    }
    if (s.Name == "external") {
      externals++;
      EXPECT_EQ(char(s.Code), 'T');
    }
  }
  EXPECT_EQ(externals, 1);
  EXPECT_EQ(coff.value->KAARCH(), "amd64");  // from the start-up symbol of one member

  // Mach-O members, of two architectures: the first one that tells its
  // architecture answers.
  auto macho = Open(fixture("ar-macho.a"));
  ASSERT_FALSE(macho.err) << macho.err.message();
  EXPECT_EQ(macho.value->KAARCH(), "amd64");
  auto msyms = macho.value->Symbols();
  ASSERT_FALSE(msyms.err) << msyms.err.message();
  std::multiset<std::string> mnames;
  for (const Sym& s : msyms.value) mnames.insert(s.Name);
  EXPECT_EQ(mnames, (std::multiset<std::string>{"__start", "_counter", "_external", "_external", "_table",
                                                "_zeroed", "ltmp0"}));
}

TEST(NativeArchive, AgreesWithLlvmNm) {
  KA_REQUIRE_PEERS("llvm-nm");
  for (const char* name : {"ar-elf-gnu.a", "ar-elf-bsd.a", "ar-coff.a", "ar-macho.a"}) compareWithNm(fixture(name));
}

TEST(NativeArchive, SystemStaticLibrary) {
  const std::string libz = "/usr/lib/x86_64-linux-gnu/libz.a";
  KA_PEER_UNAVAILABLE(std::filesystem::exists(libz) ? "" : libz + " missing (Debian package zlib1g-dev)");
  KA_REQUIRE_PEERS("llvm-nm");
  compareWithNm(libz);
}

TEST(NativeArchive, WhatTheOtherOperationsSay) {
  auto f = Open(fixture("ar-elf-gnu.a"));
  ASSERT_FALSE(f.err);
  EXPECT_EQ(f.value->Text().err.message(), "text not available in object archive");
  EXPECT_EQ(f.value->PCLineTable().err.message(), "pcln not available in object archive");
  EXPECT_EQ(f.value->LoadAddress().err.message(), "unknown load address");
  EXPECT_TRUE(f.value->DWARF().err);
}

TEST(NativeArchive, MembersOfOtherKinds) {
  std::string obj = slurp(fixture("prog-amd64.o"));
  // A member without a symbol table adds nothing.
  auto quiet = listBytes(archiveOf({{"a.o", obj}, {"d.o", slurp(fixture("dynonly.elf"))}}));
  ASSERT_FALSE(quiet.err) << quiet.err.message();
  auto alone = listBytes(archiveOf({{"a.o", obj}}));
  ASSERT_FALSE(alone.err);
  EXPECT_EQ(quiet.value.size(), alone.value.size());

  // A member no reader takes: not an archive of native objects.
  std::string text = slurp(fixture("prog.c"));
  std::string withText = archiveOf({{"a.o", obj}, {"prog.c", text}});
  io::BytesReader r(withText.data(), withText.size());
  auto refused = newNativeArchive(r, withText.size());
  ASSERT_TRUE(refused.err);
  EXPECT_EQ(refused.err.message(), "archive member \"prog.c\": unrecognized object file");
  // A COFF image is no object either, nor is a toolchain archive's package
  // definition.
  EXPECT_TRUE(listBytes(archiveOf({{"a.exe", slurp(fixture("pe-edge.exe"))}})).err);
  EXPECT_TRUE(listBytes(archiveOf({{"__.PKGDEF", "ka object"}, {"a.o", obj}})).err);

  // A member whose symbols cannot be read fails the listing, naming it.
  std::string coff = slurp(fixture("pe-amd64.obj"));
  std::string bad = coff;
  size_t at = bad.find(std::string("counter\0", 8));
  ASSERT_NE(at, std::string::npos);
  bad[at + 12] = 99;  // section number past the last section
  auto failed = listBytes(archiveOf({{"good.obj", coff}, {"bad.obj", bad}}));
  ASSERT_TRUE(failed.err);
  EXPECT_EQ(failed.err.message(), "archive member \"bad.obj\": invalid section number in symbol table");
  EXPECT_TRUE(failed.value.empty());
}

TEST(NativeArchive, OnlyAfterEveryFormatDeclines) {
  // A toolchain archive is still read by its own adapter: a native reading
  // would refuse its package definition member.
  std::string path = std::string(KA_SOURCE_DIR) + "/samples/kaobj/hello.a";
  std::string data = slurp(path);
  io::BytesReader r(data.data(), data.size());
  EXPECT_TRUE(newNativeArchive(r, data.size()).err);
  auto f = Open(path);
  ASSERT_FALSE(f.err) << f.err.message();
  EXPECT_EQ(f.value->Text().err.message(), "");  // the toolchain adapter gives the whole file
}

TEST(NativeArchive, EveryTruncationAndCorruptionEndsCleanly) {
  for (const char* name : {"ar-coff.a", "ar-elf-bsd.a", "ar-macho.a"}) {
    std::string full = slurp(fixture(name));
    for (size_t len = 0; len < full.size(); len++) {
      auto syms = listBytes(full.substr(0, len));
      if (!syms.err) {
        for (const Sym& s : syms.value) EXPECT_NE(s.Code, 0u);
      }
    }
    for (size_t at = 0; at < full.size(); at++) {
      std::string bad = full;
      bad[at] = char(0xff);
      auto syms = listBytes(bad);
      if (!syms.err) {
        EXPECT_LE(syms.value.size(), bad.size() / 16) << name << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace objfile

// The 32-bit Windows build, run under wine, must print exactly what the
// native build prints and end with the same status, also for names
// outside ASCII, wildcards the program expands itself and paths longer
// than Windows' old limit. Runs once `make windows` has built
// build-windows/bin; skipped before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/testutil/testutil.h"
#include "lib/testutil/wine.h"

namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(KA_SOURCE_DIR) + "/cmd/internal/objfile/testdata";

using result = testutil::Result;

result run(const std::string& program, const std::string& args) {
  return testutil::RunShell(program + " " + args, {.dir = kData});
}

class Windows : public ::testing::Test {
 protected:
  void SetUp() override {
    w_ = testutil::FindWine(KA_SOURCE_DIR);
    auto d = testutil::MakeTempDir("symlist-wine");
    ASSERT_FALSE(d.err) << d.err.message();
    dir_ = d.value;
  }
  void TearDown() override { testutil::RemoveAll(dir_); }
  void copy(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(dir_ + "/" + to).parent_path());
    fs::copy_file(kData + "/" + from, dir_ + "/" + to);
  }
  result native(const std::vector<std::string>& args) {
    return testutil::RunShell(testutil::Command(KA_BIN_DIR "/symlist", args), {.dir = dir_});
  }
  result wine(const std::vector<std::string>& args) { return w_.Run("symlist", args, {.dir = dir_}); }

  testutil::Wine w_;
  std::string dir_;
};

TEST_F(Windows, SameBytesAsNative) {
  KA_NEED_WINE(w_);
  std::string wine = "env WINEPREFIX='" + w_.prefix + "' WINEDEBUG=-all wine '" + w_.bin + "/symlist.exe'";
  std::string native = "'" KA_BIN_DIR "/symlist'";
  struct Case {
    std::string args;
  } cases[] = {
      {"edge.elf"},
      {"-size edge.elf"},
      {"-size -sort=address be32.elf prog-ppc64.o"},
      {"-type -n=false prog-arm.exe prog-s390x.o"},
      {"be32.elf nosyms.elf dynonly.elf prog.c be32.elf"},
      {"be32.elf missing.o"},
      {"-size pe-edge.exe pe-386.exe pe-amd64.obj ar-coff.a ar-elf-bsd.a ar-macho.a"},
      {"-x edge.elf"},
      {"-sort=bogus"},
      {""},
  };
  for (const auto& c : cases) {
    result want = run(native, c.args);
    result got = run(wine, c.args);
    EXPECT_EQ(got.status, want.status) << c.args;
    EXPECT_EQ(got.out, want.out) << c.args;
    EXPECT_EQ(got.err, want.err) << c.args;
  }
}

TEST_F(Windows, ProgramsAreLargeAddressAware) {
  KA_NEED_WINE(w_);
  for (const char* p : {"symlist", "fix", "kafmt", "disasm"}) {
    EXPECT_TRUE(testutil::LargeAddressAware(w_.bin + "/" + p + ".exe")) << p;
  }
}

TEST_F(Windows, NamesWildcardsAndDeepPaths) {
  KA_NEED_WINE(w_);
  std::string deep = "deep";
  for (int i = 0; i < 8; i++) deep += "/a-directory-name-of-forty-characters-" + std::to_string(i);
  copy("edge.elf", "\xe6\x97\xa5\xe6\x9c\xac.o");
  copy("be32.elf", "caf\xc3\xa9.elf");
  copy("prog-386.o", "b.o");
  copy("edge.elf", deep + "/\xc3\xa9" + "dge.elf");
  ASSERT_GT((dir_ + "/" + deep).size(), 300u);

  // What wine is given, and what the native program gets from the shell.
  struct Case {
    std::vector<std::string> wine, native;
  } cases[] = {
      {{"\xe6\x97\xa5\xe6\x9c\xac.o"}, {"\xe6\x97\xa5\xe6\x9c\xac.o"}},
      {{"-size", "\xe6\x97\xa5\xe6\x9c\xac.o", "caf\xc3\xa9.elf"}, {"-size", "\xe6\x97\xa5\xe6\x9c\xac.o", "caf\xc3\xa9.elf"}},
      {{"*.o"}, {"b.o", "\xe6\x97\xa5\xe6\x9c\xac.o"}},
      {{"CAF?.ELF", "*.none"}, {"caf\xc3\xa9.elf", "*.none"}},
      {{"-sort=address", deep + "/\xc3\xa9" + "dge.elf", "b.o"}, {"-sort=address", deep + "/\xc3\xa9" + "dge.elf", "b.o"}},
  };
  for (const Case& c : cases) {
    std::string label = testutil::Command("symlist", c.wine);
    result want = native(c.native);
    result got = wine(c.wine);
    EXPECT_EQ(got.status, want.status) << label;
    EXPECT_EQ(got.out, want.out) << label;
    EXPECT_EQ(got.err, want.err) << label;
  }
}

// A section of 2 to 4 GB is more than any 32-bit program can hold: a
// clear error for that file, status 1, and the next file is listed.
TEST_F(Windows, SectionsBeyondWhatA32BitProgramHolds) {
  KA_NEED_WINE(w_);
  testutil::WriteSparseElf(dir_ + "/big.elf", ".symtab", uint64_t(3) << 30);
  copy("edge.elf", "edge.elf");
  result got = wine({"big.elf", "edge.elf"});
  result edge = native({"edge.elf"});
  EXPECT_EQ(got.status, 1);
  EXPECT_EQ(got.err,
            "reading big.elf: bad ELF file: range too large for this machine at offset 0x1000\n"
            "reading big.elf: no symbols\n");
  EXPECT_NE(got.out.find("edge.elf:\t"), std::string::npos) << got.out;
  EXPECT_EQ(edge.status, 0);
}

}  // namespace

// Listings of Windows programs and of archives of native objects, sound
// and damaged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cmd/symlist/run_test.h"
#include "lib/testutil/peer.h"
#include "lib/testutil/testutil.h"

namespace {

const std::string kData = std::string(KA_SOURCE_DIR) + "/cmd/internal/objfile/testdata";

testutil::Result run(const std::string& args, bool merged = false) { return symlist::runIn(kData, args, merged); }

TEST(PE, Listing) {
  testutil::Result r = run("-size pe-edge.exe");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "       0  305419896 ? .file\n"
            "123400001000          2 T .text\n"
            "123400001002          4 T _rt0_386_windows\n"
            "123400001002          4 T _rt0_amd64_windows\n"
            "12345678 20014242183560 C absolute\n"
            "123400003000       4104 D counter\n"
            "12340000200c       4084 R epclntab\n"
            "          305419896 U imported\n"
            "123400005001          0 ? in_an_odd_section\n"
            "123400001006       4090 T last_code\n"
            "123400002004          8 R pclntab\n"
            "123400002004          8 R runtime.esymtab\n"
            "123400002000          4 R runtime.symtab\n"
            "123400001000          2 T start\n"
            "123400004008       4089 B zeroed\n");
}

TEST(PE, FailuresLeaveTheNextFileListed) {
  std::string edge = testutil::Slurp(kData + "/pe-edge.exe");
  ASSERT_GT(edge.size(), 3000u);
  std::string base = testing::TempDir() + "symlist-pe-" + std::to_string(getpid());
  std::string cut = base + "-cut.exe", bad = base + "-bad.exe";
  testutil::Spit(cut, edge.substr(0, edge.size() - 10));  // the string table loses its end
  // "counter" is in section 3; make it 9 of 5.
  std::string damaged = edge;
  size_t at = damaged.find(std::string("counter\0", 8));
  ASSERT_NE(at, std::string::npos);
  damaged[at + 12] = 9;
  testutil::Spit(bad, damaged);

  testutil::Result r = run("pe-amd64.obj pe-nosyms.exe '" + cut + "' '" + bad + "' pe-lld-386.exe", true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "open pe-amd64.obj: unrecognized object file\n"
                   "reading pe-nosyms.exe: no symbols\n"
                   "open " + cut + ": unrecognized object file\n"
                   "reading " + bad + ": invalid section number in symbol table\n"
                   "reading " + bad + ": no symbols\n"
                   "pe-lld-386.exe:\t  401010 T ___main\n"
                   "pe-lld-386.exe:\t  401000 T _a_function_with_a_long_name\n"
                   "pe-lld-386.exe:\t  403000 D _counter\n"
                   "pe-lld-386.exe:\t  401050 T _helper\n"
                   "pe-lld-386.exe:\t  401020 T _main\n"
                   "pe-lld-386.exe:\t  401060 T _rt0_386_windows\n"
                   "pe-lld-386.exe:\t  402000 R _table\n"
                   "pe-lld-386.exe:\t  403004 D _zeroed\n");
  std::remove(cut.c_str());
  std::remove(bad.c_str());
}

TEST(NativeArchive, Listing) {
  testutil::Result r = run("-size ar-elf-gnu.a ar-elf-bsd.a");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  for (const char* file : {"ar-elf-gnu.a", "ar-elf-bsd.a"}) {
    std::string p = std::string(file) + ":\t";
    EXPECT_NE(r.out.find(p + "       0         30 T _start\n" +
                         p + "       0          4 D counter\n" +
                         p + "       0          0 _ ext.c\n" +
                         p + "                  0 U external\n" +
                         p + "       0          4 T external\n" +
                         p + "       0          0 _ prog.c\n" +
                         p + "       0         16 R table\n" +
                         p + "       4          4 B zeroed\n"),
              std::string::npos)
        << r.out;
  }
}

TEST(NativeArchive, DamagedArchiveLeavesTheNextFileListed) {
  std::string good = testutil::Slurp(kData + "/ar-coff.a");
  ASSERT_GT(good.size(), 1000u);
  std::string bad = testing::TempDir() + "symlist-ar-" + std::to_string(getpid()) + ".a";
  testutil::Spit(bad, good.substr(0, good.size() - 100));  // the last member cut short
  testutil::Result r = run("'" + bad + "' ar-coff.a", true);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out.rfind("open " + bad + ": unrecognized object file\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("ar-coff.a:\t       e T main\n"), std::string::npos) << r.out;
  std::remove(bad.c_str());
}

TEST(NativeArchive, SystemStaticLibrary) {
  const std::string libz = "/usr/lib/x86_64-linux-gnu/libz.a";
  KA_PEER_UNAVAILABLE(testutil::Slurp(libz).empty() ? libz + " missing (Debian package zlib1g-dev)" : "");
  testutil::Result r = run(testutil::ShellQuote(libz));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(" T deflate\n"), std::string::npos);
  EXPECT_NE(r.out.find(" T inflate\n"), std::string::npos);
}

}  // namespace

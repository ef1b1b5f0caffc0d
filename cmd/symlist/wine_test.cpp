// The 32-bit Windows build, run under wine, must print exactly what the
// native build prints and end with the same status. Runs once `make
// windows` has built build-windows/bin/symlist.exe; skipped without it or
// without wine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "lib/testutil/testutil.h"
#include "lib/testutil/peer.h"

namespace {

const std::string kData = std::string(KA_SOURCE_DIR) + "/cmd/internal/objfile/testdata";

std::string windowsExe() {
  if (const char* p = std::getenv("KA_WINDOWS_BIN")) return std::string(p) + "/symlist.exe";
  return std::string(KA_SOURCE_DIR) + "/build-windows/bin/symlist.exe";
}

using result = testutil::Result;

result run(const std::string& program, const std::string& args) {
  return testutil::RunShell(program + " " + args, {.dir = kData});
}

TEST(Windows, SameBytesAsNative) {
  std::string exe = windowsExe();
  if (!std::filesystem::exists(exe)) {
    KA_PEER_UNAVAILABLE(exe + " not built by make windows (Debian package g++-mingw-w64-i686)");
  }
  KA_REQUIRE_PEERS("wine");
  std::string prefix = std::filesystem::path(exe).parent_path().parent_path().string() + "/wineprefix";
  std::string wine = "env WINEPREFIX='" + prefix + "' WINEDEBUG=-all wine '" + exe + "'";
  std::string native = "'" KA_BIN_DIR "/symlist'";
  // The first run in a fresh prefix sets wine up and talks about it.
  run(wine, "");
  // Whether standard error must match too: the system's words for a
  // missing file are its own.
  struct Case {
    std::string args;
    bool sameErr;
  } cases[] = {
      {"edge.elf", true},
      {"-size edge.elf", true},
      {"-size -sort=address be32.elf prog-ppc64.o", true},
      {"-type -n=false prog-arm.exe prog-s390x.o", true},
      {"be32.elf nosyms.elf dynonly.elf prog.c be32.elf", true},
      {"be32.elf missing.o", false},
      {"-size pe-edge.exe pe-386.exe pe-amd64.obj ar-coff.a ar-elf-bsd.a ar-macho.a", true},
      {"-x edge.elf", true},
      {"-sort=bogus", true},
      {"", true},
  };
  for (const auto& c : cases) {
    result want = run(native, c.args);
    result got = run(wine, c.args);
    EXPECT_EQ(got.status, want.status) << c.args;
    EXPECT_EQ(got.out, want.out) << c.args;
    if (c.sameErr) {
      EXPECT_EQ(got.err, want.err) << c.args;
    } else {
      EXPECT_NE(got.err.find("missing.o"), std::string::npos) << got.err;
    }
  }
}

}  // namespace

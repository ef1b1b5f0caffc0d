#include <gtest/gtest.h>

#include "cmd/disasm/disasm.h"
#include "lib/os/os.h"
#include "lib/testutil/peer.h"
#include "lib/testutil/testutil.h"

namespace disasm {
namespace {

const std::string data = std::string(KA_TEST_DIR) + "/testdata/";

std::string list(const std::string& file, int* status) {
  Output o;
  *status = run({data + file}, o);
  return o.out + o.err;
}

// Each function is listed from its own section's bytes under its own name,
// and only addresses that symbols really hold are named.
TEST(Listing, Files) {
  struct {
    const char* file;
    std::vector<std::string> want;
    std::vector<std::string> notWant;
  } cases[] = {
      // Functions in .text and .text.startup, both at offset 0.
      {"sec.o",
       {"TEXT h(SB)\n0x0\t8d04fd00000000\tLEAL 0(DI*8), AX\n",
        "TEXT main(SB)\n0x0\t8d4728\tLEAL 0x28(DI), AX\n0x3\tc3\tRET\n"},
       {"no code"}},
      // One section per function.
      {"sec-fs.o",
       {"TEXT h(SB)\n0x0\t8d04fd00000000\tLEAL 0(DI*8), AX\n",
        "TEXT main(SB)\n0x0\t8d4728\tLEAL 0x28(DI), AX\n0x3\tc3\tRET\n"},
       {"no code"}},
      // tv is thread-local: its value is an offset, not an address. In an
      // object, immediates name nothing, while a branch names its target.
      {"tls.o",
       {"0x5\t83e703\tANDL $0x3, DI\n0x8\te8f3ffffff\tCALL g(SB)\n",
        "0x0\t8d447f10\tLEAL 0x10(DI)(DI*2), AX\n"},
       {"tv", "$g", "$f"}},
      // f says it is 4 bytes long; its second instruction needs 10.
      {"trunc.o", {"TEXT f(SB)\n0x0\t90\t", "\n0x1\t48b888\t? (truncated instruction)\nTEXT g(SB)\n"},
       {"MOVQ", "0x1122334455667788"}},
      // No symbol table: the code is listed by section.
      {"small-stripped.exe",
       {"TEXT .text\n0x201120\t55\t", "0x201125\te816000000\tCALL 0x201140\n",
        "0x20115b\t59\tPOPL CX\n0x20115c\tc3\tRET\n"},
       {"no symbol section"}},
      // Function symbols on descriptors: the code is listed under their
      // names, and calls to a descriptor name it.
      {"small-ppc64.exe",
       {"TEXT twice(SB)\n0x100101c8\t7c0802a6\tMOVD LR, R0\n",
        "TEXT sq(SB)\n0x10010220\t7c6319d6\tMULLW R3, R3, R3\n",
        "TEXT _start(SB)\n0x10010238\t", "0x100101e0\t480200a9\tCALL sq(SB)\n",
        "0x10010248\t48020029\tCALL twice(SB)\n"},
       {}},
      // A Mach-O object's symbols are offsets too: the immediate 1 is no
      // address inside main.
      {"imm-macho.o", {"TEXT _main(SB)\n", "0x15\t83c001\tADDL $0x1, AX\n"}, {"$_main"}},
      // A program without the toolchain's start-up symbols is listed for
      // the machine its header names.
      {"../../internal/objfile/testdata/pe-nosyms.exe", {"TEXT .text\n0x401000\tc3\tRET\n"},
       {"unknown architecture"}},
      // In the object the descriptors get their code addresses from
      // relocations.
      {"small-ppc64.o",
       {"TEXT twice(SB)\n0x0\t7c0802a6\t", "TEXT sq(SB)\n0x58\t7c6319d6\tMULLW R3, R3, R3\n",
        "TEXT _start(SB)\n0x70\t7c0802a6\t"},
       {"TEXT .text"}},
  };
  for (auto& c : cases) {
    int status = -1;
    std::string out = list(c.file, &status);
    EXPECT_EQ(status, 0) << c.file << "\n" << out;
    for (const std::string& w : c.want) EXPECT_NE(out.find(w), std::string::npos) << c.file << ": " << w << "\n" << out;
    for (const std::string& w : c.notWant) EXPECT_EQ(out.find(w), std::string::npos) << c.file << ": " << w << "\n" << out;
  }
}

// A system program, stripped as installed, lists its code sections.
TEST(Listing, InstalledProgram) {
  const std::string ls = "/usr/bin/ls";
  KA_PEER_UNAVAILABLE(os::Stat(ls).err ? ls + " not found (Debian package coreutils)" : "");
  Output o;
  int status = run({ls}, o);
  EXPECT_EQ(status, 0) << o.err;
  EXPECT_NE(o.out.find("TEXT .text\n"), std::string::npos) << o.err;
}

std::string writeTemp(const std::string& bytes) {
  auto t = os::CreateTemp("", "disasmlist");
  if (t.err) return "";
  std::string name = t.value->Name();
  if (t.value->Write(bytes) || t.value->Close()) return "";
  return name;
}

// The listing reaches the sink in blocks while it is made, and stops at the
// first write that fails, which makes the run fail.
TEST(Listing, Streams) {
  std::string raw = writeTemp(std::string(1 << 20, '\x90'));
  ASSERT_FALSE(raw.empty());
  Output o;
  size_t calls = 0, biggest = 0, total = 0;
  o.sink = [&](std::string_view s) {
    calls++;
    biggest = std::max(biggest, s.size());
    total += s.size();
    return errors::Error();
  };
  EXPECT_EQ(run({"-arch", "amd64", "-raw", raw}, o), 0) << o.err;
  EXPECT_GT(calls, 10u);
  EXPECT_LT(biggest, size_t(1) << 17);
  EXPECT_GT(total, size_t(10) << 20);
  EXPECT_EQ(o.out, "");

  Output full;
  calls = 0;
  full.sink = [&](std::string_view) {
    calls++;
    return errors::New("write standard output: no space left on device");
  };
  EXPECT_EQ(run({"-arch", "amd64", "-raw", raw}, full), 2);
  EXPECT_EQ(calls, 1u);
  EXPECT_EQ(full.err, "disasm: write standard output: no space left on device\n");
  os::Remove(raw);
}

// Through the program: a full device is an error, and a reader that goes
// away stops the listing instead of letting it run to the end.
TEST(Listing, StandardOutput) {
  if (os::Stat("/dev/full").err) GTEST_SKIP() << "no /dev/full";
  std::string disasm = testutil::ShellQuote(KA_BIN_DIR "/disasm");
  testutil::Result r = testutil::RunShell(disasm + " -arch amd64 -x 90 > /dev/full");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("disasm: write standard output: "), std::string::npos) << r.err;

  std::string raw = writeTemp(std::string(8 << 20, '\x90'));
  ASSERT_FALSE(raw.empty());
  // With the pipe's signal ignored the failed write ends the run; by
  // default the signal does. Either way not all 8M lines are made.
  for (const char* prefix : {"", "trap '' PIPE; "}) {
    r = testutil::RunShell("set -o pipefail; " + disasm + " -arch amd64 -raw " +
                               testutil::ShellQuote(raw) + " | head -1",
                           {.prefix = prefix});
    EXPECT_EQ(r.out, "0x0\t90\tNOPL\n") << prefix;
    EXPECT_TRUE(r.status == 141 || r.status == 2) << prefix << r.status << r.err;
  }
  os::Remove(raw);
}

}  // namespace
}  // namespace disasm

#include <gtest/gtest.h>

#include "cmd/disasm/disasm.h"
#include "lib/os/exec.h"
#include "lib/os/os.h"
#include "lib/testutil/peer.h"

namespace disasm {
namespace {

const std::string sample = std::string(KA_SOURCE_DIR) + "/samples/disasm/sample.elf";

struct result {
  int status;
  Output o;
};

result runArgs(std::vector<std::string> args) {
  result r;
  r.status = run(args, r.o);
  return r;
}

TEST(Disasm, RawBytes) {
  result r = runArgs({"-arch", "arm", "-pc", "0x1000", "-x", "020081e0 70002001\t000000eb 02"});
  EXPECT_EQ(r.status, 0) << r.o.err;
  EXPECT_EQ(r.o.out,
            "0x1000\t020081e0\tADD R2, R1, R0\n"
            "0x1004\t70002001\t?\n"  // a breakpoint must be unconditional
            "0x1008\t000000eb\tBL 0x1010\n"
            "0x100c\t02\t?\n");  // a short tail fails in one step
  EXPECT_EQ(r.o.err, "");

  r = runArgs({"-arch", "arm", "-plain", "-pc", "4096", "-x", "020081E0"});
  EXPECT_EQ(r.o.out, "0x1000\t020081e0\tADD R0, R1, R2\n");

  r = runArgs({"-arch", "arm", "-x", ""});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.o.out, "");

  // Every name of the table decodes, and 16-bit x86 too.
  for (const char* arch : {"386", "amd64", "arm", "ppc64", "ppc64le", "x86-16"}) {
    for (bool plain : {false, true}) {
      std::vector<std::string> args = {"-arch", arch, "-x", "00000000"};
      if (plain) args.push_back("-plain");
      r = runArgs(args);
      EXPECT_EQ(r.status, 0) << arch << r.o.err;
      EXPECT_EQ(r.o.out.rfind("0x0\t", 0), 0u) << arch << r.o.out;
    }
  }
}

TEST(Disasm, RawFile) {
  auto t = os::CreateTemp("", "disasmraw");
  ASSERT_FALSE(t.err);
  std::string name = t.value->Name();
  ASSERT_FALSE(t.value->Write(std::string("\x1e\xff\x2f\xe1", 4)));
  ASSERT_FALSE(t.value->Close());
  result r = runArgs({"-arch", "arm", "-raw", name});
  os::Remove(name);
  EXPECT_EQ(r.status, 0) << r.o.err;
  EXPECT_EQ(r.o.out, "0x0\t1eff2fe1\tBX R14\n");

  r = runArgs({"-arch", "arm", "-raw", name});  // now gone
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.o.err.find(name), std::string::npos) << r.o.err;
}

TEST(Disasm, Failures) {
  struct {
    std::vector<std::string> args;
    int status;
    const char* err;  // part of the message
  } cases[] = {
      {{}, 2, "usage: disasm"},
      {{"-arch", "arm"}, 2, "usage: disasm"},
      {{"-x", "00"}, 2, "raw code needs -arch"},
      {{"-h"}, 2, "usage: disasm"},
      {{"-arch", "arm", "-x", "0g"}, 2, "-x: invalid hexadecimal digit 'g'"},
      {{"-arch", "arm", "-x", "00\x01"}, 2, "-x: invalid hexadecimal digit (byte 0x01)"},
      {{"-arch", "arm", "-x", "00 0"}, 2, "-x: odd number of hexadecimal digits (3)"},
      {{"-arch", "arm", "-x", "00", "-raw", "f"}, 2, "either -x or -raw"},
      {{"-arch", "arm", "-x", "00", "extra"}, 2, "no file argument"},
      {{"-arch", "arm", "-pc", "0x", "-x", "00"}, 2, "invalid address"},
      {{"-arch", "arm", "-pc", "-1", "-x", "00"}, 2, "invalid address"},
      {{"-arch", "arm", "-pc", "18446744073709551616", "-x", "00"}, 2, "invalid address"},
      {{"-nosuchflag"}, 2, "nosuchflag"},
      {{"a", "b"}, 2, "give one file"},
      {{"-pc", "1", "file"}, 2, "-pc applies to raw code"},
      {{"-s", "(", sample}, 2, "invalid regular expression"},
      {{"-arch", "s390x", "-x", "00"}, 1, "unknown architecture \"s390x\""},
      {{"-arch", "mips", "-x", "00"}, 1, "unknown architecture \"mips\""},
      {{"/no/such/file"}, 1, "/no/such/file"},
      {{std::string(KA_SOURCE_DIR) + "/samples/disasm/sample.c"}, 1, "unrecognized object file"},
      {{"-arch", "mips", sample}, 1, "no decoder for architecture \"mips\""},
  };
  for (auto& c : cases) {
    result r = runArgs(c.args);
    EXPECT_EQ(r.status, c.status) << c.err << ": " << r.o.err;
    EXPECT_NE(r.o.err.find(c.err), std::string::npos) << r.o.err;
    EXPECT_EQ(r.o.out, "") << c.err;
  }
}

TEST(Disasm, ObjectFile) {
  result r = runArgs({sample});
  ASSERT_EQ(r.status, 0) << r.o.err;
  // One header per function, in address order, each followed by its code;
  // branch targets are named by the file's symbols.
  EXPECT_EQ(r.o.out.find("TEXT scale(SB)\n0x20100\t800080e0\tADD R0<<$1, R0, R0\n"), 0u)
      << r.o.out;
  size_t sum = r.o.out.find("TEXT sum(SB)\n0x2010c\t010051e3\tCMP $1, R1\n");
  size_t twice = r.o.out.find("TEXT twice(SB)\n0x20138\t10402de9\tPUSH [R4,R14]\n");
  size_t mean = r.o.out.find("TEXT mean(SB)\n");
  EXPECT_NE(sum, std::string::npos) << r.o.out;
  EXPECT_GT(twice, sum);
  EXPECT_GT(mean, twice);
  EXPECT_NE(r.o.out.find("0x2014c\tebffffeb\tBL scale(SB)\n"), std::string::npos);
  EXPECT_NE(r.o.out.find("0x20110\t060000ba\tB.LT 0x20130\n"), std::string::npos);
  EXPECT_NE(r.o.out.find("0x20154\t1080bde8\tPOP [R4,R15]\nTEXT mean(SB)"), std::string::npos);

  r = runArgs({"-s", "^tw", sample});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.o.out.find("TEXT twice(SB)\n"), 0u);
  EXPECT_EQ(r.o.out.find("TEXT sum"), std::string::npos);
  EXPECT_NE(r.o.out.find("BL scale(SB)"), std::string::npos);  // symbols beyond the selection

  r = runArgs({"-s", "nothing-matches", sample});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.o.out, "");

  r = runArgs({"-plain", "-s", "^sum$", sample});
  EXPECT_NE(r.o.out.find("0x2012c\t1eff2fe1\tBX LR\n"), std::string::npos) << r.o.out;
}

// A file of an architecture the library does not know is an error, unless
// the toolchain's target architecture says what to decode.
TEST(Disasm, UnknownArchitecture) {
  auto cc = os::LookPath("clang");
  if (cc.err) { KA_PEER_UNAVAILABLE(testutil::PeerNote("clang")); }
  auto t = os::CreateTemp("", "disasmrv");
  ASSERT_FALSE(t.err);
  std::string obj = t.value->Name();
  t.value->Close();
  std::string src = std::string(KA_SOURCE_DIR) + "/samples/disasm/sample.c";
  auto c = os::CombinedOutput(cc.value, {"--target=riscv32", "-c", src, "-o", obj});
  if (c.err) {
    os::Remove(obj);
    KA_PEER_UNAVAILABLE(testutil::PeerNote("clang", "has no RISC-V target: " + c.value));
  }
  result r;
  if (!os::LookupEnv("KAARCH")) {
    r = runArgs({obj});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.o.err.find("unknown architecture"), std::string::npos) << r.o.err;
  }
  r = runArgs({"-arch", "arm", "-s", "^sum$", obj});  // decodes, if not sensibly
  EXPECT_EQ(r.status, 0) << r.o.err;
  EXPECT_EQ(r.o.out.rfind("TEXT sum(SB)\n", 0), 0u) << r.o.out;
  os::Remove(obj);
}

TEST(Disasm, SymbolLookup) {
  std::vector<objfile::CodeSym> syms = {
      {.Name = "b", .Addr = 0x20, .Size = 0},
      {.Name = "a", .Addr = 0x10, .Size = 8},
      {.Name = "c", .Addr = 0x40, .Size = 4},
      {.Name = "end", .Addr = 0x80, .Size = 0},
  };
  symbolTable t({&syms[0], &syms[1], &syms[2], &syms[3]});
  struct {
    uint64_t addr;
    const char* name;
    uint64_t base;
  } cases[] = {
      {0x0, "", 0},     {0xF, "", 0},     {0x10, "a", 0x10}, {0x17, "a", 0x10},
      {0x18, "", 0},    {0x20, "b", 0x20}, {0x3F, "b", 0x20}, {0x43, "c", 0x40},
      {0x44, "", 0},    {0x80, "end", 0x80}, {0x81, "", 0}, {UINT64_MAX, "", 0},
  };
  for (auto& c : cases) {
    auto [name, base] = t.lookup(c.addr);
    EXPECT_EQ(name, c.name) << c.addr;
    if (!name.empty()) {
      EXPECT_EQ(base, c.base) << c.addr;
    }
  }
}

// The listing moves forward and stays inside the code even when a decoder
// reports no size or more bytes than there are; an instruction longer than
// the bytes it may show is not printed as if it were whole.
TEST(Disasm, ListCodeProgress) {
  decoder zero{[](std::span<const uint8_t>, uint64_t, const objfile::lookupFunc&,
                  binary::ByteOrder) { return objfile::DisasmResult{"Z", 0}; }};
  decoder huge{[](std::span<const uint8_t>, uint64_t, const objfile::lookupFunc&,
                  binary::ByteOrder) { return objfile::DisasmResult{"H", 1000}; }};
  const uint8_t code[3] = {1, 2, 3};
  Output o;
  listCode(zero, code, 0, nullptr, o);
  EXPECT_EQ(o.out, "0x0\t01\tZ\n0x1\t02\tZ\n0x2\t03\tZ\n");
  o.out.clear();
  listCode(huge, code, 0xFFFFFFFFFFFFFFFF, nullptr, o);
  EXPECT_EQ(o.out, "0xffffffffffffffff\t010203\t? (truncated instruction)\n");
  o.out.clear();
  listCode(huge, code, 0, nullptr, o, 2);
  EXPECT_EQ(o.out, "0x0\t0102\t? (truncated instruction)\n");
}

TEST(Disasm, ParseAddr) {
  struct {
    const char* text;
    bool ok;
    uint64_t v;
  } cases[] = {
      {"0", true, 0},          {"4096", true, 4096},      {"0x1000", true, 0x1000},
      {"0X1f", true, 0x1F},    {"0xffffffffffffffff", true, UINT64_MAX},
      {"", false, 0},          {"0x", false, 0},          {"12a", false, 0},
      {"-1", false, 0},        {"+1", false, 0},          {" 1", false, 0},
      {"0x1_0", false, 0},     {"0x10000000000000000", false, 0},
  };
  for (auto& c : cases) {
    uint64_t v = 0;
    EXPECT_EQ(parseAddr(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.text;
    }
  }
}

}  // namespace
}  // namespace disasm

// Compares the decoder with LLVM's disassembler: code compiled by clang for
// 32- and 64-bit mode, 16-bit code assembled by llvm-mc, and random bytes
// in every mode. For every instruction the peer decodes whose operation is
// one of ours, the length and the operation must agree.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "arch/x86/x86asm/inst.h"
#include "arch/x86/x86asm/tables.h"
#include "lib/testutil/peer.h"

namespace x86asm {
namespace {

namespace fs = std::filesystem;
#ifndef RANDOM_RATE
#define RANDOM_RATE 1.0
#endif

struct tempDir {
  fs::path path;
  tempDir() {
    std::random_device rd;
    path = fs::temp_directory_path() / ("x86asm-llvm-" + std::to_string(rd()));
    fs::create_directories(path);
  }
  ~tempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return (path / name).string(); }
};

bool run(const std::string& cmd) { return std::system((cmd + " 2>/dev/null").c_str()) == 0; }

std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// One instruction as the peer sees it.
struct peerInst {
  uint64_t off;
  int len;
  std::string mnemonic;  // prefixes removed, upper case
  std::string text;
};

const std::set<std::string> prefixWords = {
    "LOCK", "REP", "REPE", "REPZ", "REPNE", "REPNZ", "DATA16", "DATA32", "ADDR16",
    "ADDR32", "XACQUIRE", "XRELEASE", "BND", "NOTRACK", "CS", "DS", "ES", "SS", "FS", "GS",
    "REX", "REX64", "{VEX}", "{VEX2}", "{VEX3}", "{EVEX}"};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Our name for the peer's mnemonic; empty when the operation is not ours.
std::string ourName(const std::string& m, const std::string& text) {
  static const std::map<std::string, std::string> alias = {
      {"INT3", "INT"},        {"INT1", "ICEBP"},      {"WAIT", "FWAIT"},
      {"RETF", "LRET"},       {"LRETL", "LRET"},      {"LRETW", "LRET"},
      {"LRETQ", "LRET"},      {"MOVABS", "MOV"},      {"FUCOMPI", "FUCOMIP"},
      {"FCOMPI", "FCOMIP"},   {"SYSRETL", "SYSRET"},  {"SYSRETQ", "SYSRET"},
      {"SYSEXITL", "SYSEXIT"}, {"SYSEXITQ", "SYSEXIT"}, {"UD1L", "UD1"},
      {"UD1W", "UD1"},        {"UD1Q", "UD1"},        {"SAL", "SHL"},
      {"XLAT", "XLATB"},      {"LJMPL", "LJMP"},      {"LJMPW", "LJMP"},
      {"LCALLL", "LCALL"},    {"LCALLW", "LCALL"},    {"IRETW", "IRET"},
      {"FSTPNCE", "FSTP"},    {"JMPQ", "JMP"},        {"CALLQ", "CALL"},
  };
  std::string n = m;
  if (auto it = alias.find(n); it != alias.end()) n = it->second;
  // Comparison predicates and carry-less multiply selectors are folded into
  // the peer's mnemonic.
  static const char* const preds[] = {"EQ", "LT", "LE", "UNORD", "NEQ", "NLT", "NLE", "ORD"};
  if (n.rfind("CMP", 0) == 0 && n.size() > 5) {
    std::string rest = n.substr(3);
    for (const char* p : preds) {
      std::string ps = p;
      if (rest.rfind(ps, 0) == 0) {
        std::string suf = rest.substr(ps.size());
        if (suf == "SS" || suf == "SD" || suf == "PS" || suf == "PD") n = "CMP" + suf;
      }
    }
  }
  if (n.rfind("PCLMUL", 0) == 0) n = "PCLMULQDQ";
  if (n == "MOVSD" && text.find("xmm") != std::string::npos) n = "MOVSD_XMM";
  if (n == "CMPSD" && text.find("xmm") != std::string::npos) n = "CMPSD_XMM";
  if (n == "JMP" && text.find("far") != std::string::npos) n = "LJMP";
  if (n == "CALL" && text.find("far") != std::string::npos) n = "LCALL";
  for (int i = 1; i < numOps; i++) {
    if (n == opNames[i]) return n;
  }
  return "";
}

// Parses the peer's listing of one code section.
std::vector<peerInst> parseListing(const std::string& listing) {
  std::vector<peerInst> out;
  std::istringstream in(listing);
  std::string line;
  while (std::getline(in, line)) {
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) continue;
    size_t a = line.find_first_not_of(' ');
    if (a >= colon) continue;
    std::string addr = line.substr(a, colon - a);
    if (addr.find_first_not_of("0123456789abcdef") != std::string::npos) continue;
    size_t tab = line.find('\t', colon);
    if (tab == std::string::npos) continue;
    std::istringstream bytes(line.substr(colon + 1, tab - colon - 1));
    std::string b;
    int len = 0;
    while (bytes >> b) len++;
    if (len == 0) continue;
    peerInst pi;
    pi.off = std::stoull(addr, nullptr, 16);
    pi.len = len;
    pi.text = line.substr(tab + 1);
    std::istringstream words(pi.text);
    std::string w;
    while (words >> w) {
      std::string u = upper(w);
      if (prefixWords.count(u)) continue;
      pi.mnemonic = u;
      break;
    }
    out.push_back(pi);
  }
  return out;
}

struct tally {
  int outside = 0;  // instructions whose operation is not one of ours
  int known = 0;    // known differences, left out
  int compared = 0;
  int lenAgree = 0;
  int opAgree = 0;
  std::vector<std::string> samples;  // first disagreements, for the failure message

  void add(const std::string& code, const peerInst& p, int ourLen, const std::string& ourOp,
           const std::string& want) {
    compared++;
    bool lenOK = ourLen == p.len;
    bool opOK = ourOp == want;
    lenAgree += lenOK;
    opAgree += opOK;
    if ((!lenOK || !opOK) && samples.size() < 400) {
      samples.push_back(code + ": peer \"" + p.text + "\" len " + std::to_string(p.len) +
                        "; ours " + ourOp + " len " + std::to_string(ourLen));
    }
  }

  std::string report(const std::string& what) const {
    std::string s = what + ": " + std::to_string(compared) + " instructions, lengths " +
                    std::to_string(lenAgree) + ", operations " + std::to_string(opAgree) + "\n";
    for (const auto& d : samples) s += "  " + d + "\n";
    return s;
  }
};

std::string hexBytes(const std::string& code, uint64_t off, int n) {
  std::string s;
  char buf[4];
  for (int i = 0; i < n && off + i < code.size(); i++) {
    std::snprintf(buf, sizeof buf, "%02x", static_cast<unsigned char>(code[off + i]));
    s += buf;
  }
  return s;
}

bool isLegacyPrefix(uint8_t b) {
  switch (b) {
    case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65: case 0x66: case 0x67:
    case 0xF0: case 0xF2: case 0xF3:
      return true;
  }
  return false;
}

// Encodings on which the peer knowingly differs from the processor
// manufacturer's tables that this decoder follows: 0x82 (an alias of 0x80
// outside 64-bit mode that the table leaves out), SYSCALL and SYSRET
// outside 64-bit mode, and CBW/CWD, which the peer names by their 32-bit
// forms in 16-bit mode.
bool knownDifference(std::span<const uint8_t> src, int mode, const std::string& want) {
  size_t i = 0;
  bool data = false;
  while (i < src.size() && isLegacyPrefix(src[i])) data |= src[i++] == 0x66;
  if (i >= src.size()) return false;
  if (mode != 64 && src[i] == 0x82) return true;
  if (mode != 64 && (want == "SYSCALL" || want == "SYSRET")) return true;
  if (mode == 16 && !data && (src[i] == 0x98 || src[i] == 0x99)) return true;
  return false;
}

// Decodes at every offset the peer lists and tallies the agreement.
void compare(const std::string& code, const std::vector<peerInst>& peer, int mode, tally& t) {
  for (const peerInst& p : peer) {
    std::string want = ourName(p.mnemonic, p.text);
    if (p.off >= code.size()) continue;
    if (want.empty()) {
      t.outside++;
      continue;
    }
    auto src = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(code.data()) + p.off,
                                        code.size() - p.off);
    if (knownDifference(src, mode, want)) {
      t.known++;
      continue;
    }
    auto r = Decode(src, mode);
    std::string ours = r.value.Op != 0 ? opNames[r.value.Op] : "?";
    // The peer prints indirect far calls and jumps like near ones.
    uint32_t opc = r.value.Opcode;
    if (opc >> 24 == 0xFF && ((opc >> 19) & 7) == 3 && want == "CALL") want = "LCALL";
    if (opc >> 24 == 0xFF && ((opc >> 19) & 7) == 5 && want == "JMP") want = "LJMP";
    t.add(hexBytes(code, p.off, p.len > r.value.Len ? p.len : r.value.Len), p, r.value.Len, ours,
          want);
  }
}

const char* triple(int mode) {
  switch (mode) {
    case 16: return "i386-unknown-unknown-code16";
    case 32: return "i386-unknown-linux";
    default: return "x86_64-unknown-linux";
  }
}

// The code section of obj and the peer's listing of it.
bool listObject(const tempDir& dir, const std::string& obj, int mode, std::string* code,
                std::vector<peerInst>* peer) {
  std::string bin = dir / "text.bin", lst = dir / "text.lst";
  if (!run("llvm-objcopy -O binary --only-section=.text '" + obj + "' '" + bin + "'")) return false;
  if (!run(std::string("llvm-objdump -d --section=.text -M intel --triple=") + triple(mode) +
           " '" + obj + "' > '" + lst + "'")) {
    return false;
  }
  *code = readFile(bin);
  *peer = parseListing(readFile(lst));
  if (peer->empty()) return false;
  // The listing starts at the section's address.
  uint64_t base = peer->front().off;
  for (peerInst& p : *peer) p.off -= base;
  return true;
}

// Assembles the bytes into an object for mode.
bool assembleBytes(const tempDir& dir, const std::string& bytes, int mode, std::string* obj) {
  std::string s = dir / "bytes.s";
  std::ofstream out(s);
  out << (mode == 16 ? ".code16\n" : "") << ".text\n";
  for (size_t i = 0; i < bytes.size(); i++) {
    if (i % 16 == 0) out << (i ? "\n" : "") << ".byte ";
    else out << ",";
    out << static_cast<int>(static_cast<unsigned char>(bytes[i]));
  }
  out << "\n";
  out.close();
  *obj = dir / "bytes.o";
  return run(std::string("llvm-mc -filetype=obj -triple=") + triple(mode) + " '" + s + "' -o '" +
             *obj + "'");
}

void expectAgreement(const tally& t, const std::string& what, double lenRate, double opRate) {
  ASSERT_GT(t.compared, 0) << what;
  double l = static_cast<double>(t.lenAgree) / t.compared;
  double o = static_cast<double>(t.opAgree) / t.compared;
  std::printf("%s: %d instructions compared, lengths %.4f%%, operations %.4f%% "
              "(%d not ours, %d known differences)\n",
              what.c_str(), t.compared, 100 * l, 100 * o, t.outside, t.known);
  EXPECT_GE(l, lenRate) << t.report(what);
  EXPECT_GE(o, opRate) << t.report(what);
}

TEST(LLVM, CompiledCode) {
  KA_REQUIRE_PEERS("clang", "llvm-mc", "llvm-objdump", "llvm-objcopy");
  tempDir dir;
  std::string src = std::string(KA_TEST_DIR) + "/testdata/sample.c";
  struct variant {
    int mode;
    const char* flags;
  };
  const variant variants[] = {
      {64, "-m64 -O2"},
      {64, "-m64 -O0"},
      {64, "-m64 -Os -msse4.2 -mpopcnt -mlzcnt -mbmi"},
      {64, "-m64 -O1 -funroll-loops -fPIC"},
      {32, "-m32 -Os -fPIC"},
      {32, "-m32 -O2"},
      {32, "-m32 -O0 -mfpmath=387 -mno-sse"},
      {32, "-m32 -O3 -msse4.2"},
  };
  for (const variant& v : variants) {
    std::string obj = dir / "sample.o";
    std::string cmd = std::string("clang -c -ffreestanding -fno-asynchronous-unwind-tables ") + v.flags + " '" +
                      src + "' -o '" + obj + "'";
    ASSERT_TRUE(run(cmd)) << cmd;
    std::string code;
    std::vector<peerInst> peer;
    ASSERT_TRUE(listObject(dir, obj, v.mode, &code, &peer));
    tally t;
    compare(code, peer, v.mode, t);
    expectAgreement(t, v.flags, 1.0, 1.0);
  }
}

// The machine's own libraries, where present: larger and compiled by
// another compiler. Any x86 system has its C library; without one the
// comparison is missing, which CI does not let pass.
TEST(LLVM, MachineLibraries) {
  KA_REQUIRE_PEERS("llvm-mc", "llvm-objdump", "llvm-objcopy");
  struct library {
    int mode;
    const char* path;
  };
  const library libs[] = {
      {64, "/usr/lib/x86_64-linux-gnu/libc.so.6"},
      {64, "/usr/lib/x86_64-linux-gnu/libm.so.6"},
      {32, "/usr/lib32/libc.so.6"},
      {32, "/usr/lib32/libm.so.6"},
  };
  tempDir dir;
  int checked = 0;
  for (const library& lib : libs) {
    if (!fs::exists(lib.path)) continue;
    std::string code;
    std::vector<peerInst> peer;
    // A library that is there but cannot be listed is a broken comparison,
    // not a missing one.
    if (!listObject(dir, lib.path, lib.mode, &code, &peer)) {
      ADD_FAILURE() << "the peers cannot list " << lib.path;
      continue;
    }
    tally t;
    compare(code, peer, lib.mode, t);
    expectAgreement(t, lib.path, 0.999, 0.995);
    checked++;
  }
  KA_PEER_UNAVAILABLE(checked > 0 || HasFailure()
                          ? ""
                          : "no x86 C library in /usr/lib/x86_64-linux-gnu or /usr/lib32 "
                            "(Debian package libc6 on amd64, or libc6-i386)");
}

TEST(LLVM, SixteenBitCode) {
  KA_REQUIRE_PEERS("llvm-mc", "llvm-objdump", "llvm-objcopy");
  tempDir dir;
  std::string s = dir / "code16.s", obj = dir / "code16.o";
  {
    std::ofstream out(s);
    out << ".code16\n.intel_syntax noprefix\n"
           "mov ax, [bx+si]\nmov [bp+di+4], cx\nmov dx, [0x1234]\nadd word ptr [si-2], 5\n"
           "push ds\npop es\nlea bx, [bp+si+0x100]\nl1:\ncall l2\njmp l1\nje l2\n"
           "int 0x21\niret\nmovsb\nrep stosw\nlodsb\nxchg ax, bx\nnop\nin al, dx\nout 0x60, al\n"
           "mov eax, [ebx+4*ecx+8]\nmovzx eax, byte ptr [si]\nshl ax, cl\nimul cx, dx, 7\n"
           "l2:\nloop l2\njcxz l1\nenter 8, 0\nleave\nretf 4\nlcall 0x1234, 0x5678\n"
           "cli\nsti\nhlt\nfld dword ptr [bx]\nfstp qword ptr [di]\npusha\npopa\n"
           "mov ds, ax\nmov cr0, eax\nlgdt [bx]\nxor eax, eax\nmov ax, 0xffff\n";
  }
  ASSERT_TRUE(run("llvm-mc -filetype=obj -triple=" + std::string(triple(16)) + " '" + s +
                  "' -o '" + obj + "'"));
  std::string code;
  std::vector<peerInst> peer;
  ASSERT_TRUE(listObject(dir, obj, 16, &code, &peer));
  tally t;
  compare(code, peer, 16, t);
  expectAgreement(t, "16-bit", 1.0, 1.0);
}

TEST(LLVM, RandomBytes) {
  KA_REQUIRE_PEERS("llvm-mc", "llvm-objdump", "llvm-objcopy");
  tempDir dir;
  std::mt19937 rng(20261224);
  for (int mode : {16, 32, 64}) {
    std::string bytes(1 << 16, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    std::string obj, code;
    std::vector<peerInst> peer;
    ASSERT_TRUE(assembleBytes(dir, bytes, mode, &obj));
    ASSERT_TRUE(listObject(dir, obj, mode, &code, &peer));
    tally t;
    compare(code, peer, mode, t);
    // Random bytes reach corners where decoders legitimately differ
    // (reserved encodings, aliases of other opcodes); most must still agree.
    expectAgreement(t, "random " + std::to_string(mode), RANDOM_RATE, RANDOM_RATE);
  }
}

}  // namespace
}  // namespace x86asm

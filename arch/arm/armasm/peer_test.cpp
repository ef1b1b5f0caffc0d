// Compares the decoder with an independent disassembler (llvm-mc, 32-bit
// ARM state) on compiled code and on random words: whether a word decodes
// at all, and which operation it is, with the condition, flag-setting and
// data-type variants taken apart. Skipped where the tools are missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "arch/arm/armasm/inst.h"
#include "lib/os/exec.h"
#include "lib/os/os.h"
#include "lib/testutil/peer.h"

namespace armasm {
namespace {

std::string fmtBytes(uint32_t w);

constexpr uint32_t marker = 0xE30ACBCD;  // movw r12, #0xabcd: separates the words

struct peerInst {
  bool ok = false;
  std::string mnemonic, operands;
};

std::string findTool(std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (auto r = os::LookPath(n); !r.err) return r.value;
  return "";
}

std::string tempPath(const std::string& prefix) {
  auto t = os::CreateTemp("", prefix);
  if (t.err) return "";
  std::string name = t.value->Name();
  t.value->Close();
  return name;
}

// peerDecode runs llvm-mc over the words, each followed by the marker, so
// that every word maps to the text between two markers (none when the
// word is rejected).
std::vector<peerInst> peerDecode(const std::string& mc, const std::vector<uint32_t>& words) {
  std::string in = tempPath("armpeer");
  {
    std::ofstream f(in);
    for (uint32_t w : words)
      for (uint32_t v : {w, marker})
        f << fmtBytes(v) << "\n";
  }
  // The listing goes to a file of its own: the warnings about rejected
  // words would otherwise break into its lines. Its status is no verdict,
  // as rejected words make it fail; a run that went wrong leaves markers
  // missing, which the callers check.
  std::string outName = tempPath("armpeerout");
  (void)os::CombinedOutput(mc, {"--disassemble", "-triple=armv7a-linux-gnueabihf",
                          "-mattr=+vfp3,+fp16,+mp", "--show-encoding", "-o", outName, in});
  auto text = os::ReadFile(outName);
  os::Remove(in);
  os::Remove(outName);
  std::vector<peerInst> res;
  peerInst cur;
  std::istringstream lines(text.value);
  for (std::string line; std::getline(lines, line);) {
    size_t enc = line.find("@ encoding: [");
    if (enc == std::string::npos || line.empty() || (line[0] != '\t' && line[0] != ' ')) continue;
    if (line.compare(enc, std::string::npos, "@ encoding: [0xcd,0xcb,0x0a,0xe3]") == 0) {
      res.push_back(cur);
      cur = peerInst();
      continue;
    }
    std::istringstream ws(line.substr(0, enc));
    cur.ok = true;
    ws >> cur.mnemonic;
    std::getline(ws, cur.operands);
    while (!cur.operands.empty() && cur.operands.back() == ' ') cur.operands.pop_back();
  }
  return res;
}

const std::set<std::string> dataTypes = {"F16",   "F32",   "F64",   "S32",  "U32",
                                         "FXS16", "FXS32", "FXU16", "FXU32", "32"};
const std::vector<std::string> conds = {"eq", "ne", "cs", "cc", "mi", "pl", "vs", "vc",
                                        "hi", "ls", "ge", "lt", "gt", "le", "",   "zz"};

// The parts of one of our operation names, in the peer's spelling: base,
// the variant letters (S, X, R, B, W, E) and the condition.
struct opParts {
  std::string base, flags, cond;
};

opParts partsOf(const std::string& name) {
  opParts p;
  std::istringstream s(name);
  std::string part;
  bool first = true;
  while (std::getline(s, part, '.')) {
    std::string lower;
    for (char c : part) lower += char(std::tolower(static_cast<unsigned char>(c)));
    if (first) p.base = lower;
    else if (dataTypes.count(part)) continue;
    else if (std::find(conds.begin(), conds.end(), lower) != conds.end()) p.cond = lower;
    else p.flags += lower;
    first = false;
  }
  return p;
}

// The bases the peer uses for the same instruction.
std::vector<std::string> peerBases(const std::string& base) {
  if (base == "pop") return {"pop", "ldr", "ldm"};
  if (base == "push") return {"push", "str", "stmdb"};
  if (base == "ldm") return {"ldm", "ldmia", "pop"};
  if (base == "stm") return {"stm", "stmia"};
  if (base == "stmdb") return {"stmdb", "push"};
  return {base};
}

bool sameOp(Op op, const std::string& peer) {
  std::string m = peer.substr(0, peer.find('.'));
  opParts p = partsOf(String(op));
  std::vector<std::string> cs = {p.cond};
  if (p.cond == "cs") cs.push_back("hs");
  if (p.cond == "cc") cs.push_back("lo");
  for (const std::string& b : peerBases(p.base))
    for (const std::string& c : cs)
      if (m == b + p.flags + c || m == b + c + p.flags) return true;
  return false;
}

// inSet tells whether the peer's instruction is one this decoder covers.
bool inSet(const peerInst& in) {
  static const std::set<std::string> names = [] {
    std::set<std::string> s = {"push", "pop", "ldmia", "stmia"};
    for (int v = 16; v < numOps; v++) {
      std::string n = String(Op(v));
      if (n.rfind("Op(", 0) == 0) continue;
      opParts p = partsOf(n);
      s.insert(p.base + p.flags);
    }
    return s;
  }();
  if (!in.operands.empty() && in.operands.back() == '^') return false;  // user-mode registers
  if (in.operands.find("spsr") != std::string::npos) return false;
  std::string m = in.mnemonic.substr(0, in.mnemonic.find('.'));
  std::vector<std::string> cands = {m};
  for (const char* c : {"eq", "ne", "hs", "lo", "cs", "cc", "mi", "pl", "vs", "vc", "hi", "ls",
                        "ge", "lt", "gt", "le"}) {
    std::string cc = c;
    if (m.size() > cc.size() && m.compare(m.size() - cc.size(), cc.size(), cc) == 0)
      cands.push_back(m.substr(0, m.size() - cc.size()));
  }
  for (size_t i = 0, n = cands.size(); i < n; i++)
    if (cands[i].size() > 1 && cands[i].back() == 's') cands.push_back(cands[i].substr(0, cands[i].size() - 1));
  for (const std::string& c : cands)
    if (names.count(c)) return true;
  return false;
}

std::string fmtBytes(uint32_t w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%02x 0x%02x 0x%02x 0x%02x", w & 0xFF, (w >> 8) & 0xFF,
                (w >> 16) & 0xFF, w >> 24);
  return buf;
}

// registersOf lists the general, single and double registers a text names,
// in order, in one spelling.
std::vector<std::string> registersOf(const std::string& text) {
  std::string t;
  for (char c : text) t += char(std::tolower(static_cast<unsigned char>(c)));
  // A PC-relative branch target is an offset, not a register.
  for (const char* rel : {"pc+0x", "pc-0x"})
    for (size_t i; (i = t.find(rel)) != std::string::npos;) t.replace(i, 2, "#");
  static const std::map<std::string, std::string> alias = {
      {"sp", "r13"}, {"lr", "r14"}, {"pc", "r15"}, {"sb", "r9"},
      {"sl", "r10"}, {"fp", "r11"}, {"ip", "r12"}};
  std::vector<std::string> regs;
  for (size_t i = 0; i < t.size();) {
    if (!std::isalpha(static_cast<unsigned char>(t[i]))) {
      i++;
      continue;
    }
    size_t j = i;
    while (j < t.size() && (std::isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_')) j++;
    std::string w = t.substr(i, j - i);
    bool prev = i > 0 && (std::isalnum(static_cast<unsigned char>(t[i - 1])) || t[i - 1] == '#');
    i = j;
    if (prev) continue;
    if (auto a = alias.find(w); a != alias.end()) w = a->second;
    if (w.size() >= 2 && (w[0] == 'r' || w[0] == 's' || w[0] == 'd') &&
        std::all_of(w.begin() + 1, w.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      regs.push_back(w);
  }
  return regs;
}

// oddPair tells a doubleword transfer whose first register is odd; the
// architecture leaves those unpredictable and the two decoders name the
// second register differently.
bool oddPair(const Inst& inst) {
  Op g = Op(inst.Op & ~15u);
  if (g != LDRD_EQ && g != STRD_EQ && g != LDREXD_EQ && g != STREXD_EQ) return false;
  uint32_t rt = g == STREXD_EQ ? inst.Enc & 15 : (inst.Enc >> 12) & 15;
  return rt & 1;
}

struct tally {
  int covered = 0, agree = 0, onlyPeer = 0, differ = 0, peerRejects = 0, bothReject = 0;
  int regsDiffer = 0;
  std::vector<std::string> examples;

  void add(uint32_t w, const peerInst& peer) {
    uint8_t b[4] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16), uint8_t(w >> 24)};
    auto r = Decode(b, Mode::ARM);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", w);
    if (!peer.ok) {
      (r.err ? bothReject : peerRejects)++;
      return;
    }
    if (!inSet(peer)) return;
    covered++;
    if (r.err) {
      onlyPeer++;
      note(std::string(hex) + ": only the peer decodes: " + peer.mnemonic + " " + peer.operands);
    } else if (!sameOp(r.value.Op, peer.mnemonic)) {
      differ++;
      note(std::string(hex) + ": " + r.value.String() + " vs " + peer.mnemonic + " " +
           peer.operands);
    } else {
      agree++;
      std::string ours = r.value.String();
      if (!oddPair(r.value) && registersOf(ours.substr(ours.find(' ') + 1)) !=
                                   registersOf(peer.operands)) {
        regsDiffer++;
        note(std::string(hex) + ": registers of " + ours + " vs " + peer.mnemonic + " " +
             peer.operands);
      }
    }
  }
  void note(std::string s) {
    if (examples.size() < 20) examples.push_back(std::move(s));
  }
  double rate() const { return covered ? double(agree) / covered : 1.0; }
  std::string report() const {
    std::string s;
    for (const std::string& e : examples) s += "  " + e + "\n";
    return s;
  }
};

class Peer : public ::testing::Test {
 protected:
  void SetUp() override {
    mc_ = findTool({"llvm-mc", "llvm-mc-14"});
    if (mc_.empty()) { KA_PEER_UNAVAILABLE(testutil::PeerNote("llvm-mc")); }
  }
  std::string mc_;
};

// Code compiled for ARMv7-A with VFP at several optimisation levels.
TEST_F(Peer, CompiledCode) {
  std::string cc = findTool({"clang", "clang-14"});
  std::string objcopy = findTool({"llvm-objcopy", "llvm-objcopy-14"});
  if (cc.empty() || objcopy.empty()) { KA_REQUIRE_PEERS("clang", "llvm-objcopy"); }
  std::vector<uint32_t> words;
  for (const char* opt : {"-O0", "-O1", "-O2", "-Os", "-O3"}) {
    std::string obj = tempPath("armobj"), bin = tempPath("armbin");
    auto c = os::CombinedOutput(
        cc, {"--target=armv7a-linux-gnueabihf", "-marm", "-mfpu=vfpv3-d16", "-mfloat-abi=hard",
             opt, "-c", std::string(KA_TEST_DIR) + "/testdata/compiled.c", "-o", obj});
    if (c.err) {
      os::Remove(obj);
      os::Remove(bin);
      KA_PEER_UNAVAILABLE(testutil::PeerNote("clang", "cannot compile for 32-bit ARM here: " + c.value));
    }
    auto x = os::CombinedOutput(objcopy, {"-O", "binary", "--only-section=.text", obj, bin});
    ASSERT_FALSE(x.err) << x.value;
    auto data = os::ReadFile(bin);
    os::Remove(obj);
    os::Remove(bin);
    ASSERT_FALSE(data.err);
    for (size_t i = 0; i + 4 <= data.value.size(); i += 4) {
      auto* p = reinterpret_cast<const uint8_t*>(data.value.data() + i);
      words.push_back(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 |
                      uint32_t(p[3]) << 24);
    }
  }
  ASSERT_GT(words.size(), 1000u);
  std::vector<peerInst> peer = peerDecode(mc_, words);
  ASSERT_EQ(peer.size(), words.size());
  tally t;
  for (size_t i = 0; i < words.size(); i++) t.add(words[i], peer[i]);
  std::printf("compiled code: %zu words, %d in the instruction set, %.3f%% agree\n",
              words.size(), t.covered, 100 * t.rate());
  EXPECT_GE(t.rate(), 0.999) << t.report();
  EXPECT_EQ(t.differ, 0) << t.report();
  EXPECT_EQ(t.regsDiffer, 0) << t.report();
}

// Random words: where both decode, the operation must be the same; whether
// a word decodes may differ where the peer is stricter or laxer about
// should-be bits.
TEST_F(Peer, RandomWords) {
  std::mt19937 rng(20240611);
  std::vector<uint32_t> words(40000);
  for (uint32_t& w : words) w = uint32_t(rng());
  std::vector<peerInst> peer = peerDecode(mc_, words);
  ASSERT_EQ(peer.size(), words.size());
  tally t;
  for (size_t i = 0; i < words.size(); i++) t.add(words[i], peer[i]);
  std::printf("random words: %zu words, %d in the instruction set, %.3f%% agree; "
              "%d decoded only here, %d rejected by both\n",
              words.size(), t.covered, 100 * t.rate(), t.peerRejects, t.bothReject);
  EXPECT_EQ(t.differ, 0) << t.report();
  EXPECT_EQ(t.regsDiffer, 0) << t.report();
  EXPECT_GE(t.rate(), 0.99) << t.report();
}

}  // namespace
}  // namespace armasm

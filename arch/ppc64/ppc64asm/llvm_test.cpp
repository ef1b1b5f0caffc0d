// Differential test against llvm-mc: for code compiled by clang and for
// random words of both byte orders, whether a word decodes and to which
// operation must agree with LLVM's disassembler wherever LLVM knows the
// instruction. LLVM prints extended mnemonics; they are mapped back to the
// operation they stand for. Skipped when the tools are missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "arch/ppc64/ppc64asm/inst.h"
#include "lib/testutil/peer.h"

namespace ppc64asm {
namespace {

namespace fs = std::filesystem;
using binary::ByteOrder;

// The mnemonic and the operand text of a line of llvm-mc's output.
std::string mnemonicOf(const std::string& line) { return line.substr(0, line.find_first_of(" \t")); }

std::string operandsOf(const std::string& line) {
  size_t sep = line.find_first_of(" \t");
  if (sep == std::string::npos) return "";
  size_t start = line.find_first_not_of(" \t", sep);
  return start == std::string::npos ? "" : line.substr(start);
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// LLVM's extended mnemonics and the operations they stand for.
const std::multimap<std::string, std::string>& aliases() {
  static const std::multimap<std::string, std::string> m = [] {
    std::multimap<std::string, std::string> a;
    auto add = [&a](const std::string& names, const char* op) {
      std::istringstream in(names);
      for (std::string n; in >> n;) a.emplace(n, op);
    };
    add("nop", "ori");
    add("xnop", "xori");
    add("mr", "or");
    add("not", "nor");
    add("li la subi", "addi");
    add("li", "li");
    add("lis subis", "addis");
    add("lis", "lis");
    add("subic", "addic");
    add("sub", "subf");
    add("subc", "subfc");
    add("mtcr", "mtcrf");
    add("rotlwi slwi srwi clrlwi clrrwi extlwi extrwi rotrwi clrlslwi", "rlwinm");
    add("rotlw", "rlwnm");
    add("inslwi insrwi", "rlwimi");
    add("rotldi srdi clrldi extrdi rotrdi", "rldicl");
    add("sldi clrrdi extldi", "rldicr");
    add("clrlsldi", "rldic");
    add("rotld", "rldcl");
    add("insrdi", "rldimi");
    add("trap", "tw");
    add("crset", "creqv");
    add("crclr", "crxor");
    add("crmove", "cror");
    add("crnot", "crnor");
    add("lwsync hwsync ptesync msync", "sync");
    add("dcbtct dcbtds dcbtt", "dcbt");
    add("dcbtstct dcbtstds dcbtstt", "dcbtst");
    add("dcbfl dcbflp dcbfps dcbstps", "dcbf");
    add("xxmrghd xxmrgld xxswapd xxspltd", "xxpermdi");
    add("xvmovdp", "xvcpsgndp");
    add("xvmovsp", "xvcpsgnsp");
    add("vmr", "vor");
    add("vnot", "vnor");
    add("mffprd mfvrd", "mfvsrd");
    add("mtfprd mtvrd", "mtvsrd");
    add("mffprwz mfvrwz", "mfvsrwz");
    add("mtfprwa mtvrwa", "mtvsrwa");
    add("mtfprwz mtvrwz", "mtvsrwz");
    add("tendall.", "tend.");
    add("tsuspend. tresume.", "tsr.");
    add("mftb", "mfspr");
    add("mfspr", "mftb");
    add("iseleq isellt iselgt", "isel");
    return a;
  }();
  return m;
}

// The operations LLVM's mnemonic m may stand for.
std::set<std::string> candidates(std::string m) {
  while (!m.empty() && (m.back() == '+' || m.back() == '-')) m.pop_back();
  std::set<std::string> out = {m};
  auto addAliases = [&out](const std::string& name, const std::string& suffix) {
    auto [lo, hi] = aliases().equal_range(name);
    for (auto it = lo; it != hi; ++it) out.insert(it->second + suffix);
  };
  addAliases(m, "");
  if (m.size() > 1 && m.back() == '.') addAliases(m.substr(0, m.size() - 1), ".");
  // Moves to and from named special registers.
  static const std::set<std::string> sprs = {
      "lr",    "ctr",   "xer",   "vrsave", "sprg",  "sprg0", "sprg1", "sprg2", "sprg3", "sprg4",
      "sprg5", "sprg6", "sprg7", "dscr",   "udscr", "ppr",   "tb",    "tbl",   "tbu",   "pid",
      "srr0",  "srr1",  "dsisr", "dar",    "dec",   "sdr1",  "asr",   "ear",   "pvr",   "esr",
      "dear",  "tcr",   "evpr",  "amr",    "ibatu", "ibatl", "dbatu", "dbatl", "tfhar", "texasr",
      "tfiar"};
  if (m.size() > 2 && sprs.count(m.substr(2))) {
    if (m.compare(0, 2, "mt") == 0) out.insert("mtspr");
    if (m.compare(0, 2, "mf") == 0) out.insert("mfspr");
  }
  // Traps with a condition in the name.
  for (const char* t : {"tw", "td"})
    if (m.compare(0, 2, t) == 0) out.insert(std::string(t) + (m.back() == 'i' ? "i" : ""));
  // Conditional branches: b, a condition, then the target register and the
  // link and absolute bits.
  static const std::set<std::string> conds = {
      "",   "lt",  "gt",   "eq",   "so",  "un",  "ge",  "le",  "ne",  "ns",
      "nu", "nl",  "ng",   "dnz",  "dz",  "dnzt", "dnzf", "dzt", "dzf", "t", "f"};
  static const std::pair<const char*, const char*> forms[] = {
      {"ctrl", "bcctrl"}, {"ctr", "bcctr"}, {"tarl", "bctarl"}, {"tar", "bctar"}, {"lrl", "bclrl"},
      {"lr", "bclr"},     {"la", "bcla"},   {"l", "bcl"},       {"a", "bca"},     {"", "bc"}};
  if (!m.empty() && m[0] == 'b') {
    for (auto [suffix, op] : forms) {
      size_t n = std::strlen(suffix);
      if (m.size() < 1 + n || m.compare(m.size() - n, n, suffix) != 0) continue;
      if (conds.count(m.substr(1, m.size() - 1 - n))) out.insert(op);
    }
  }
  return out;
}

// An operand value as both sides print it: a number, or a relative target.
struct Value {
  int64_t v = 0;
  bool relative = false;
  bool any = false;  // matches anything (absolute targets, see below)
  bool operator==(const Value& o) const { return any || o.any || (v == o.v && relative == o.relative); }
};

std::vector<Value> ourValues(const Inst& inst) {
  std::vector<Value> out;
  for (const Arg& a : inst.Args) {
    if (std::holds_alternative<std::monostate>(a)) break;
    Value x;
    if (const Reg* r = std::get_if<Reg>(&a)) x.v = *r >= VS0 ? *r - VS0 : *r >= V0 ? *r - V0 : *r >= F0 ? *r - F0 : *r - R0;
    else if (const CondReg* c = std::get_if<CondReg>(&a)) x.v = *c >= CR0 ? *c - CR0 : *c - Cond0LT;
    else if (const SpReg* sp = std::get_if<SpReg>(&a)) x.v = uint16_t(*sp);
    else if (const Imm* i = std::get_if<Imm>(&a)) x.v = int32_t(*i);
    else if (const Offset* o = std::get_if<Offset>(&a)) x.v = int32_t(*o);
    else if (const PCRel* p = std::get_if<PCRel>(&a)) x = {int32_t(*p), true};
    // LLVM prints absolute targets without sign extension.
    else if (std::holds_alternative<Label>(a)) x.any = true;
    out.push_back(x);
  }
  return out;
}

// The operand values of llvm-mc's operand text; false for a form not known here.
bool llvmValues(const std::string& text, std::vector<Value>* out) {
  static const std::map<std::string, int> bits = {{"lt", 0}, {"gt", 1}, {"eq", 2}, {"so", 3}, {"un", 3}};
  std::istringstream in(text);
  for (std::string t; std::getline(in, t, ',');) {
    t.erase(0, t.find_first_not_of(' '));
    t.erase(t.find_last_not_of(' ') + 1);
    long long a = 0, b = 0;
    char bit[3] = {};
    int n = 0;
    if (std::sscanf(t.c_str(), "%lld(%lld)%n", &a, &b, &n) == 2 && size_t(n) == t.size()) {
      out->push_back({a});
      out->push_back({b});
    } else if (std::sscanf(t.c_str(), "4*cr%lld+%2[a-z]%n", &a, bit, &n) == 2 && size_t(n) == t.size() && bits.count(bit)) {
      out->push_back({4 * a + bits.at(bit)});
    } else if (bits.count(t)) {
      out->push_back({bits.at(t)});
    } else if (std::sscanf(t.c_str(), "cr%lld%n", &a, &n) == 1 && size_t(n) == t.size()) {
      out->push_back({a});
    } else if (std::sscanf(t.c_str(), ".%lld%n", &a, &n) == 1 && size_t(n) == t.size()) {
      out->push_back({a, true});
    } else if (std::sscanf(t.c_str(), "%lli%n", &a, &n) == 1 && size_t(n) == t.size()) {
      out->push_back({a});
    } else {
      return false;
    }
  }
  return true;
}

// Whether LLVM's values are ours, allowing for the operands LLVM leaves out:
// trailing zero hints and options, and a leading CR0.
bool sameValues(const std::vector<Value>& ours, const std::vector<Value>& llvm) {
  if (ours == llvm) return true;
  if (llvm.size() >= ours.size()) return false;
  auto zerosFrom = [&](size_t k) {
    for (; k < ours.size(); k++)
      if (!(ours[k] == Value{0})) return false;
    return true;
  };
  if (std::equal(llvm.begin(), llvm.end(), ours.begin()) && zerosFrom(llvm.size())) return true;
  return ours[0] == Value{0} && std::equal(llvm.begin(), llvm.end(), ours.begin() + 1) && zerosFrom(llvm.size() + 1);
}

struct Tally {
  int compared = 0;
  int agreed = 0;
  std::vector<std::string> faults;

  void add(bool ok, const std::string& what) {
    compared++;
    if (ok) agreed++;
    else if (faults.size() < 40) faults.push_back(what);
  }
  double rate() const { return compared ? 100.0 * agreed / compared : 100.0; }
};

class LLVMDiff : public testing::Test {
 protected:
  void SetUp() override {
    KA_REQUIRE_PEERS("llvm-mc", "clang", "llvm-objcopy");
    dir_ = fs::temp_directory_path() /
           ("ppc64asm-" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(std::random_device()()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // llvm-mc's text for each word, empty where it finds no instruction.
  // llvm-mc itself fails on a few words; a batch it fails on is split until
  // the failing words are found, and those count as unknown to it.
  std::vector<std::string> llvmMnemonics(const std::vector<uint32_t>& words, ByteOrder ord) {
    std::vector<std::string> out;
    const size_t batch = 4096;
    for (size_t i = 0; i < words.size(); i += batch) {
      std::vector<uint32_t> part(words.begin() + i, words.begin() + std::min(words.size(), i + batch));
      std::vector<std::string> m = llvmSplitting(part, ord);
      out.insert(out.end(), m.begin(), m.end());
    }
    return out;
  }

  std::vector<std::string> llvmSplitting(const std::vector<uint32_t>& words, ByteOrder ord) {
    std::vector<std::string> m;
    if (llvmRun(words, ord, &m) || words.size() == 1) return m;
    size_t half = words.size() / 2;
    std::vector<std::string> a = llvmSplitting({words.begin(), words.begin() + half}, ord);
    std::vector<std::string> b = llvmSplitting({words.begin() + half, words.end()}, ord);
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }

  bool llvmRun(const std::vector<uint32_t>& words, ByteOrder ord, std::vector<std::string>* mnemonics) {
    mnemonics->assign(words.size(), "");
    fs::path in = dir_ / "in.txt", out = dir_ / "out.txt", err = dir_ / "err.txt";
    {
      std::ofstream f(in);
      for (uint32_t w : words) {
        uint8_t b[4];
        binary::PutUint32(b, w, ord);
        char line[32];
        std::snprintf(line, sizeof line, "0x%02x 0x%02x 0x%02x 0x%02x\n", b[0], b[1], b[2], b[3]);
        f << line;
      }
    }
    std::string triple = ord == ByteOrder::BigEndian ? "powerpc64-unknown-linux-gnu"
                                                     : "powerpc64le-unknown-linux-gnu";
    std::string cmd = "llvm-mc --disassemble -triple=" + triple + " -mcpu=pwr8 <" + in.string() +
                      " >" + out.string() + " 2>" + err.string();
    if (std::system(cmd.c_str()) != 0) return false;

    std::vector<bool> invalid(words.size());
    std::istringstream es(readFile(err));
    for (std::string line; std::getline(es, line);) {
      unsigned n = 0;
      if (std::sscanf(line.c_str(), "<stdin>:%u:", &n) == 1 &&
          line.find("invalid instruction") != std::string::npos && n >= 1 && n <= words.size())
        invalid[n - 1] = true;
    }
    std::istringstream os(readFile(out));
    size_t i = 0;
    for (std::string line; std::getline(os, line);) {
      size_t start = line.find_first_not_of(" \t");
      if (start == std::string::npos || line[start] == '.') continue;
      while (i < words.size() && invalid[i]) i++;
      if (i == words.size()) break;
      (*mnemonics)[i++] = line.substr(start);
    }
    while (i < words.size() && invalid[i]) i++;
    EXPECT_EQ(i, words.size()) << "llvm-mc output out of step with its input";
    return true;
  }

  // Compares one batch; known holds every operation LLVM has named so far.
  void compare(const std::vector<uint32_t>& words, ByteOrder ord, const std::set<std::string>& known,
               Tally* t, bool skipReserved) {
    std::vector<std::string> llvm = llvmMnemonics(words, ord);
    for (size_t i = 0; i < words.size(); i++) {
      uint8_t b[4];
      binary::PutUint32(b, words[i], ord);
      auto r = Decode(b, ord);
      std::string ours = r.err ? "" : String(r.value.Op);
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08x", words[i]);
      std::string what = std::string(hex) + ": ours " + (ours.empty() ? "(none)" : ours) + ", llvm " +
                         (llvm[i].empty() ? "(none)" : llvm[i]);
      if (!llvm[i].empty()) {
        std::set<std::string> c = candidates(mnemonicOf(llvm[i]));
        bool inOurList = false;
        for (const std::string& op : c)
          for (int k = 1; k <= kNumOps && !inOurList; k++) inOurList = op == opstr[k];
        if (!inOurList) continue;  // an instruction outside our instruction set
        t->add(c.count(ours) > 0, what);
      } else if (!ours.empty() && known.count(ours)) {
        if (skipReserved && (r.value.Enc & reservedBits(r.value.Enc)) != 0) continue;
        t->add(false, what);
      } else if (ours.empty()) {
        t->add(true, what);
      }
    }
  }

  static uint32_t reservedBits(uint32_t w) {
    for (const instFormat& f : instFormats)
      if ((w & f.Mask) == f.Value) return f.DontCare;
    return 0;
  }

  std::vector<uint32_t> compiled(const std::string& triple, const char* opt) {
    fs::path obj = dir_ / "sample.o", bin = dir_ / "text.bin";
    std::string cc = "clang --target=" + triple + " -mcpu=pwr8 -ffreestanding " + opt + " -c " +
                     std::string(KA_TEST_DIR) + "/testdata/sample.c -o " + obj.string() + " 2>/dev/null";
    if (std::system(cc.c_str()) != 0) return {};
    std::string oc = "llvm-objcopy -O binary --only-section=.text " + obj.string() + " " + bin.string();
    if (std::system(oc.c_str()) != 0) return {};
    std::string text = readFile(bin);
    ByteOrder ord = triple.rfind("powerpc64le", 0) == 0 ? ByteOrder::LittleEndian : ByteOrder::BigEndian;
    std::vector<uint32_t> words;
    for (size_t i = 0; i + 4 <= text.size(); i += 4)
      words.push_back(binary::Uint32(reinterpret_cast<const uint8_t*>(text.data() + i), ord));
    return words;
  }

  static void report(const char* what, const Tally& t, bool faults = true) {
    std::cout << what << ": " << t.agreed << " of " << t.compared << " agree (" << t.rate() << "%)\n";
    if (faults)
      for (const std::string& f : t.faults) std::cout << "  " << f << "\n";
  }

  fs::path dir_;
};

TEST_F(LLVMDiff, CompiledCode) {
  Tally t;
  // Operations LLVM names anywhere in the code count as known.
  std::set<std::string> known;
  struct Batch {
    std::vector<uint32_t> words;
    ByteOrder ord;
  };
  std::vector<Batch> batches;
  for (const char* triple : {"powerpc64-linux-gnu", "powerpc64le-linux-gnu"}) {
    for (const char* opt : {"-O0", "-O2", "-Os", "-O3 -funroll-loops"}) {
      std::vector<uint32_t> w = compiled(triple, opt);
      if (w.empty()) { KA_PEER_UNAVAILABLE(testutil::PeerNote("clang", std::string("cannot build the sample for ") + triple)); }
      ByteOrder ord = std::string(triple).rfind("powerpc64le", 0) == 0 ? ByteOrder::LittleEndian : ByteOrder::BigEndian;
      for (const std::string& m : llvmMnemonics(w, ord))
        if (!m.empty())
          for (const std::string& c : candidates(mnemonicOf(m))) known.insert(c);
      batches.push_back({std::move(w), ord});
    }
  }
  for (const Batch& b : batches) compare(b.words, b.ord, known, &t, false);
  report("compiled code", t);
  EXPECT_GT(t.compared, 5000);
  EXPECT_GE(t.rate(), 99.9);
}

TEST_F(LLVMDiff, RandomWords) {
  std::mt19937 rng(2024);
  for (ByteOrder ord : {ByteOrder::BigEndian, ByteOrder::LittleEndian}) {
    std::vector<uint32_t> words(60000);
    for (uint32_t& w : words) w = uint32_t(rng());
    std::set<std::string> known;
    for (const std::string& m : llvmMnemonics(words, ord))
      if (!m.empty())
        for (const std::string& c : candidates(mnemonicOf(m))) known.insert(c);
    Tally all, clean;
    compare(words, ord, known, &all, false);
    compare(words, ord, known, &clean, true);
    report(ord == ByteOrder::BigEndian ? "random words, big-endian" : "random words, little-endian", all, false);
    report("  of those, words with no reserved bit set", clean);
    EXPECT_GE(clean.rate(), 99.0);
  }
}

// For every table entry, words with random operand bits: where LLVM prints
// the same mnemonic, the operand values must be the same.
TEST_F(LLVMDiff, OperandValues) {
  // Where LLVM prints differently: the field number of mtocrf and mfocrf
  // rather than the mask, unsigned immediates of the transaction aborts, the
  // reserved bits of vspltb, vsplth and vspltw as part of the element number,
  // rfebb 1 as a bare rfebb.
  const std::set<std::string> differ = {"mtocrf", "mfocrf", "tabortwci.", "tabortdci.",
                                        "vspltb", "vsplth", "vspltw", "rfebb"};
  std::mt19937 rng(11);
  std::vector<uint32_t> words;
  for (const instFormat& f : instFormats)
    for (int i = 0; i < 4; i++) words.push_back(f.Value | (uint32_t(rng()) & ~(f.Mask | f.DontCare)));
  for (ByteOrder ord : {ByteOrder::BigEndian, ByteOrder::LittleEndian}) {
    std::vector<std::string> llvm = llvmMnemonics(words, ord);
    Tally t;
    std::set<std::string> ops;
    for (size_t i = 0; i < words.size(); i++) {
      uint8_t b[4];
      binary::PutUint32(b, words[i], ord);
      auto r = Decode(b, ord);
      if (r.err || llvm[i].empty()) continue;
      std::string name = String(r.value.Op);
      std::string m = mnemonicOf(llvm[i]);
      while (!m.empty() && (m.back() == '+' || m.back() == '-')) m.pop_back();
      if (m != name || differ.count(name)) continue;
      std::vector<Value> theirs;
      bool parsed = llvmValues(operandsOf(llvm[i]), &theirs);
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08x", words[i]);
      t.add(parsed && sameValues(ourValues(r.value), theirs), std::string(hex) + ": ours " + String(r.value) + ", llvm " + llvm[i]);
      ops.insert(name);
    }
    std::cout << ops.size() << " operations compared\n";
    report(ord == ByteOrder::BigEndian ? "operand values, big-endian" : "operand values, little-endian", t);
    EXPECT_GT(ops.size(), 800u);
    EXPECT_EQ(t.agreed, t.compared);
  }
}

}  // namespace
}  // namespace ppc64asm

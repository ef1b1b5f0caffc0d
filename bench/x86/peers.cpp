// x86asm beside the x86 decoder libraries a user would pick instead, on the
// same bytes (the .text section of an x86-64 ELF file): decode only, and
// decode + format + print one line per instruction into a buffered sink.
// The rounds alternate between the decoders so that a change in the
// machine's load touches them all alike; each figure is the median round.
// Built and run by bench/x86/run.sh; the product never links these
// libraries.
#include <Zydis/Zydis.h>
#include <capstone/capstone.h>
#include <distorm3/distorm.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "arch/x86/x86asm/inst.h"

namespace {

uint64_t le(const std::string& d, size_t off, int n) {
  uint64_t v = 0;
  for (int i = 0; i < n; i++) v |= static_cast<uint64_t>(static_cast<uint8_t>(d[off + i])) << (8 * i);
  return v;
}

// The .text section of a little-endian ELF64 file.
bool readText(const std::string& path, std::vector<uint8_t>* code, uint64_t* addr) {
  std::ifstream in(path, std::ios::binary);
  std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (d.size() < 64 || d.compare(0, 4, "\x7f" "ELF") != 0 || d[4] != 2 || d[5] != 1) return false;
  uint64_t shoff = le(d, 0x28, 8), shentsize = le(d, 0x3A, 2), shnum = le(d, 0x3C, 2);
  uint64_t shstrndx = le(d, 0x3E, 2);
  if (shentsize < 64 || shoff > d.size() || shnum > (d.size() - shoff) / shentsize || shstrndx >= shnum) {
    return false;
  }
  auto sh = [&](uint64_t i) { return shoff + i * shentsize; };
  uint64_t strOff = le(d, sh(shstrndx) + 0x18, 8);
  for (uint64_t i = 0; i < shnum; i++) {
    uint64_t name = le(d, sh(i), 4);
    if (strOff > d.size() || name >= d.size() - strOff) continue;
    if (std::strncmp(d.data() + strOff + name, ".text", 6) != 0) continue;
    uint64_t off = le(d, sh(i) + 0x18, 8), size = le(d, sh(i) + 0x20, 8);
    if (off > d.size() || size > d.size() - off) return false;
    *addr = le(d, sh(i) + 0x10, 8);
    code->assign(d.begin() + static_cast<std::ptrdiff_t>(off), d.begin() + static_cast<std::ptrdiff_t>(off + size));
    return true;
  }
  return false;
}

// Where every decoder prints: lines gathered in a buffer that is written
// to /dev/null whenever it fills.
class sink {
 public:
  sink() : f_(std::fopen("/dev/null", "wb")) { buf_.reserve(1 << 16); }
  ~sink() { std::fclose(f_); }
  void line(const char* s, size_t n) {
    if (buf_.size() + n + 1 > (1 << 16)) flush();
    buf_.append(s, n);
    buf_.push_back('\n');
  }
  // The buffer itself, for a printer that appends a line in place; room
  // for n more bytes is made first.
  std::string& room(size_t n) {
    if (buf_.size() + n > (1 << 16)) flush();
    return buf_;
  }
  void flush() {
    std::fwrite(buf_.data(), 1, buf_.size(), f_);
    buf_.clear();
  }

 private:
  std::FILE* f_;
  std::string buf_;
};

struct input {
  std::vector<uint8_t> code;
  uint64_t addr = 0;
};

// Each run returns the number of instructions it went through.
using runFunc = std::function<int64_t(const input&, sink&)>;

// Records decoded a batch at a time into the caller's array.
int64_t oursDecode(const input& in, sink&) {
  static std::vector<x86asm::Inst> batch(256);
  std::span<const uint8_t> code(in.code);
  int64_t n = 0;
  uint32_t ops = 0;
  while (!code.empty()) {
    size_t k = x86asm::DecodeRun(code, 64, batch);
    size_t used = 0;
    for (size_t i = 0; i < k; i++) {
      const x86asm::Inst& inst = batch[i];
      ops += inst.Op;
      used += inst.Op != 0 ? static_cast<size_t>(inst.Len) : 1;
    }
    code = code.subspan(used);
    n += static_cast<int64_t>(k);
  }
  if (ops == 1) std::puts("");
  return n;
}

// One call per instruction, each returning its record.
int64_t oursDecodeEach(const input& in, sink&) {
  std::span<const uint8_t> code(in.code);
  int64_t n = 0;
  uint32_t ops = 0;
  while (!code.empty()) {
    auto r = x86asm::Decode(code, 64);
    ops += r.value.Op;
    code = code.subspan(static_cast<size_t>(!r.err && r.value.Op != 0 ? r.value.Len : 1));
    n++;
  }
  if (ops == 1) std::puts("");
  return n;
}

int64_t oursPrint(const input& in, sink& out) {
  static std::vector<x86asm::Inst> batch(256);
  std::span<const uint8_t> code(in.code);
  uint64_t pc = in.addr;
  int64_t n = 0;
  x86asm::SymLookup none;
  while (!code.empty()) {
    size_t k = x86asm::DecodeRun(code, 64, batch);
    size_t used = 0;
    for (size_t i = 0; i < k; i++) {
      const x86asm::Inst& inst = batch[i];
      int len = 1;
      if (inst.Op != 0) {
        std::string& s = out.room(256);
        x86asm::AppendKaSyntax(s, inst, pc, none);
        s.push_back('\n');
        len = inst.Len;
      } else {
        out.line("?", 1);
      }
      used += static_cast<size_t>(len);
      pc += static_cast<uint64_t>(len);
    }
    code = code.subspan(used);
    n += static_cast<int64_t>(k);
  }
  return n;
}

struct zydis {
  ZydisDecoder dec;
  ZydisFormatter fmt;
  zydis() {
    ZydisDecoderInit(&dec, ZYDIS_MACHINE_MODE_LONG_64, ZYDIS_STACK_WIDTH_64);
    ZydisFormatterInit(&fmt, ZYDIS_FORMATTER_STYLE_ATT);
  }
};

// Decoding with the operands, which is what x86asm's record holds.
int64_t zydisDecode(const input& in, sink&) {
  static zydis z;
  ZydisDecodedInstruction inst;
  ZydisDecodedOperand ops[ZYDIS_MAX_OPERAND_COUNT];
  size_t off = 0;
  int64_t n = 0;
  uint32_t sum = 0;
  while (off < in.code.size()) {
    ZyanStatus st = ZydisDecoderDecodeFull(&z.dec, in.code.data() + off, in.code.size() - off, &inst, ops);
    size_t len = ZYAN_SUCCESS(st) ? inst.length : 1;
    sum += inst.mnemonic;
    off += len;
    n++;
  }
  if (sum == 1) std::puts("");
  return n;
}

// Decoding without the operands: the library's lightest call.
int64_t zydisDecodeNoOperands(const input& in, sink&) {
  static zydis z;
  ZydisDecodedInstruction inst;
  size_t off = 0;
  int64_t n = 0;
  uint32_t sum = 0;
  while (off < in.code.size()) {
    ZyanStatus st = ZydisDecoderDecodeInstruction(&z.dec, nullptr, in.code.data() + off, in.code.size() - off, &inst);
    size_t len = ZYAN_SUCCESS(st) ? inst.length : 1;
    sum += inst.mnemonic;
    off += len;
    n++;
  }
  if (sum == 1) std::puts("");
  return n;
}

int64_t zydisPrint(const input& in, sink& out) {
  static zydis z;
  ZydisDecodedInstruction inst;
  ZydisDecodedOperand ops[ZYDIS_MAX_OPERAND_COUNT];
  char buf[256];
  size_t off = 0;
  int64_t n = 0;
  while (off < in.code.size()) {
    ZyanStatus st = ZydisDecoderDecodeFull(&z.dec, in.code.data() + off, in.code.size() - off, &inst, ops);
    size_t len = 1;
    if (ZYAN_SUCCESS(st)) {
      ZydisFormatterFormatInstruction(&z.fmt, &inst, ops, inst.operand_count_visible, buf, sizeof buf,
                                      in.addr + off, nullptr);
      out.line(buf, std::strlen(buf));
      len = inst.length;
    } else {
      out.line("?", 1);
    }
    off += len;
    n++;
  }
  return n;
}

// The library has no call that decodes without formatting; this is its
// iterating call with details off, formatting included.
int64_t capstoneRun(const input& in, sink* out) {
  csh h;
  if (cs_open(CS_ARCH_X86, CS_MODE_64, &h) != CS_ERR_OK) std::abort();
  cs_option(h, CS_OPT_SYNTAX, CS_OPT_SYNTAX_ATT);
  cs_insn* insn = cs_malloc(h);
  const uint8_t* p = in.code.data();
  size_t size = in.code.size();
  uint64_t addr = in.addr;
  int64_t n = 0;
  char buf[256];
  while (size > 0) {
    if (cs_disasm_iter(h, &p, &size, &addr, insn)) {
      if (out) {
        int len = std::snprintf(buf, sizeof buf, "%s %s", insn->mnemonic, insn->op_str);
        out->line(buf, static_cast<size_t>(len < 0 ? 0 : len >= 256 ? 255 : len));
      }
    } else {
      if (out) out->line("?", 1);
      p++;
      size--;
      addr++;
    }
    n++;
  }
  cs_free(insn, 1);
  cs_close(&h);
  return n;
}

int64_t capstoneDecode(const input& in, sink&) { return capstoneRun(in, nullptr); }
int64_t capstonePrint(const input& in, sink& out) { return capstoneRun(in, &out); }

int64_t distormDecode(const input& in, sink&) {
  static std::vector<_DInst> res(4096);
  _CodeInfo ci{};
  ci.codeOffset = in.addr;
  ci.code = in.code.data();
  ci.codeLen = static_cast<int>(in.code.size());
  ci.dt = Decode64Bits;
  ci.features = DF_NONE;
  int64_t n = 0;
  while (ci.codeLen > 0) {
    unsigned int count = 0;
    distorm_decompose(&ci, res.data(), static_cast<unsigned int>(res.size()), &count);
    if (count == 0) break;
    n += count;
    const _DInst& last = res[count - 1];
    uint64_t next = last.addr + last.size;
    uint64_t used = next - ci.codeOffset;
    ci.code += used;
    ci.codeLen -= static_cast<int>(used);
    ci.codeOffset = next;
  }
  return n;
}

int64_t distormPrint(const input& in, sink& out) {
  static std::vector<_DecodedInst> res(4096);
  uint64_t off = in.addr;
  const uint8_t* p = in.code.data();
  int left = static_cast<int>(in.code.size());
  int64_t n = 0;
  char buf[256];
  while (left > 0) {
    unsigned int count = 0;
    distorm_decode(off, p, left, Decode64Bits, res.data(), static_cast<unsigned int>(res.size()), &count);
    if (count == 0) break;
    for (unsigned int i = 0; i < count; i++) {
      const _DecodedInst& d = res[i];
      int len = std::snprintf(buf, sizeof buf, "%s %s", reinterpret_cast<const char*>(d.mnemonic.p),
                              reinterpret_cast<const char*>(d.operands.p));
      out.line(buf, static_cast<size_t>(len < 0 ? 0 : len >= 256 ? 255 : len));
    }
    n += count;
    const _DecodedInst& last = res[count - 1];
    uint64_t next = last.offset + last.size;
    uint64_t used = next - off;
    p += used;
    left -= static_cast<int>(used);
    off = next;
  }
  return n;
}

struct contender {
  const char* name;
  const char* task;
  runFunc run;
  std::vector<double> seconds;
  int64_t insts = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "/usr/bin/cmake";
  int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
  input in;
  if (!readText(path, &in.code, &in.addr)) {
    std::fprintf(stderr, "peers: no .text section in %s\n", path);
    return 1;
  }
  std::vector<contender> all = {
      {"x86asm", "decode", oursDecode, {}, 0},
      {"x86asm (one call each)", "decode", oursDecodeEach, {}, 0},
      {"zydis", "decode", zydisDecode, {}, 0},
      {"zydis (no operands)", "decode", zydisDecodeNoOperands, {}, 0},
      {"capstone", "decode", capstoneDecode, {}, 0},
      {"distorm", "decode", distormDecode, {}, 0},
      {"x86asm", "decode+format+print", oursPrint, {}, 0},
      {"zydis", "decode+format+print", zydisPrint, {}, 0},
      {"capstone", "decode+format+print", capstonePrint, {}, 0},
      {"distorm", "decode+format+print", distormPrint, {}, 0},
  };
  // An optional third argument keeps only the contender whose name and
  // task it names ("x86asm decode"), for a run under callgrind.
  if (argc > 3) {
    std::string want = argv[3];
    std::erase_if(all, [&](const contender& c) {
      return std::string(c.name) + " " + c.task != want;
    });
    if (all.empty()) return 1;
  }
  sink out;
  for (int r = 0; r < rounds; r++) {
    for (contender& c : all) {
      auto t0 = std::chrono::steady_clock::now();
      c.insts = c.run(in, out);
      out.flush();
      auto t1 = std::chrono::steady_clock::now();
      c.seconds.push_back(std::chrono::duration<double>(t1 - t0).count());
    }
  }
  std::printf("%s: .text %zu bytes, %d rounds, medians\n", path, in.code.size(), rounds);
  std::printf("%-22s %-22s %12s %14s\n", "decoder", "task", "ms", "instructions/s");
  for (contender& c : all) {
    std::sort(c.seconds.begin(), c.seconds.end());
    double s = c.seconds[c.seconds.size() / 2];
    std::printf("%-22s %-22s %12.1f %13.1fM\n", c.name, c.task, s * 1e3, c.insts / s / 1e6);
  }
  return 0;
}

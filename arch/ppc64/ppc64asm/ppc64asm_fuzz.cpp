// Decodes and prints every word of the input in both byte orders, and checks
// that the index finds the entry the table search finds for every word,
// whether it decodes or not.
#include <cstdio>
#include <cstdlib>

#include "arch/ppc64/ppc64asm/inst.h"
#include "arch/ppc64/ppc64asm/lookup.h"

namespace {

std::pair<std::string, uint64_t> symbols(uint64_t addr) {
  if (addr & 0x10) return {"sym", addr & ~uint64_t(0xff)};
  return {"", 0};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace ppc64asm;
  for (binary::ByteOrder ord : {binary::ByteOrder::BigEndian, binary::ByteOrder::LittleEndian}) {
    for (size_t off = 0; off < size || off == 0; off += 4) {
      std::span<const uint8_t> code(data + off, size - off);
      // Every word, decodable or not: an index that misses an entry makes
      // the decoder fail where the table search would not.
      if (code.size() >= 4) {
        uint32_t w = binary::Uint32(code.data(), ord);
        if (lookup(w) != lookupLinear(w)) {
          std::fprintf(stderr, "index and table search differ on %08x\n", w);
          std::abort();
        }
      }
      errors::Result<Inst> r = Decode(code, ord);
      if (!r.err && (code.size() < 4 || r.value.Enc != binary::Uint32(code.data(), ord))) std::abort();
      String(r.value);
      KaSyntax(r.value, uint64_t(off) * 0x1234567, symbols);
      if (code.size() < 4) break;
    }
  }
  return 0;
}

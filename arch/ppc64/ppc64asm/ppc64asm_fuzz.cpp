// Decodes and prints every word of the input in both byte orders, and checks
// that the index finds the entry the table search finds.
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
      errors::Result<Inst> r = Decode(code, ord);
      if (!r.err && lookup(r.value.Enc) != lookupLinear(r.value.Enc)) {
        std::fprintf(stderr, "index and table search differ on %08x\n", r.value.Enc);
        std::abort();
      }
      String(r.value);
      KaSyntax(r.value, uint64_t(off) * 0x1234567, symbols);
      if (code.size() < 4) break;
    }
  }
  return 0;
}

// Decoding and printing speed. The code is the file named by KA_PPC64_CODE
// (raw instruction words, in the byte order KA_PPC64_ORDER: "be" or "le"),
// or else one word for every table entry with random operand bits.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include "arch/ppc64/ppc64asm/inst.h"
#include "arch/ppc64/ppc64asm/lookup.h"

namespace {

using namespace ppc64asm;

struct Code {
  std::vector<uint8_t> bytes;
  binary::ByteOrder order = binary::ByteOrder::BigEndian;
};

const Code& code() {
  static const Code c = [] {
    Code c;
    if (const char* path = std::getenv("KA_PPC64_CODE")) {
      std::ifstream in(path, std::ios::binary);
      c.bytes.assign(std::istreambuf_iterator<char>(in), {});
      const char* ord = std::getenv("KA_PPC64_ORDER");
      if (ord && std::string(ord) == "le") c.order = binary::ByteOrder::LittleEndian;
      c.bytes.resize(c.bytes.size() / 4 * 4);
    }
    if (c.bytes.empty()) {
      std::mt19937 rng(1);
      for (const instFormat& f : instFormats) {
        uint8_t b[4];
        binary::PutUint32(b, f.Value | (uint32_t(rng()) & ~f.Mask), c.order);
        c.bytes.insert(c.bytes.end(), b, b + 4);
      }
    }
    return c;
  }();
  return c;
}

template <typename F>
void eachWord(benchmark::State& state, F f) {
  const Code& c = code();
  for (auto _ : state)
    for (size_t i = 0; i + 4 <= c.bytes.size(); i += 4) f(std::span<const uint8_t>(c.bytes).subspan(i), i);
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(c.bytes.size() / 4));
}

void BM_LookupLinear(benchmark::State& state) {
  const Code& c = code();
  eachWord(state, [&](std::span<const uint8_t> b, size_t) {
    benchmark::DoNotOptimize(lookupLinear(binary::Uint32(b.data(), c.order)));
  });
}
BENCHMARK(BM_LookupLinear);

void BM_Lookup(benchmark::State& state) {
  const Code& c = code();
  eachWord(state, [&](std::span<const uint8_t> b, size_t) {
    benchmark::DoNotOptimize(lookup(binary::Uint32(b.data(), c.order)));
  });
}
BENCHMARK(BM_Lookup);

void BM_Decode(benchmark::State& state) {
  const Code& c = code();
  eachWord(state, [&](std::span<const uint8_t> b, size_t) { benchmark::DoNotOptimize(Decode(b, c.order)); });
}
BENCHMARK(BM_Decode);

void BM_DecodeKaSyntax(benchmark::State& state) {
  const Code& c = code();
  eachWord(state, [&](std::span<const uint8_t> b, size_t pc) {
    errors::Result<Inst> r = Decode(b, c.order);
    benchmark::DoNotOptimize(KaSyntax(r.value, pc, nullptr));
  });
}
BENCHMARK(BM_DecodeKaSyntax);

void BM_DecodePlain(benchmark::State& state) {
  const Code& c = code();
  eachWord(state, [&](std::span<const uint8_t> b, size_t) {
    errors::Result<Inst> r = Decode(b, c.order);
    benchmark::DoNotOptimize(String(r.value));
  });
}
BENCHMARK(BM_DecodePlain);

}  // namespace

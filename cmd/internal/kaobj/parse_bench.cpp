// Parsing an archive of 200,000 symbols held in memory: the reader's own
// cost, without the file system or the listing.
#include <benchmark/benchmark.h>

#include "cmd/internal/kaobj/kaobj.h"
#include "cmd/internal/kaobj/kaobjtest/encoder.h"

namespace {

using namespace kaobjtest;

std::string makeArchive(int symbols) {
  std::vector<Member> members{{"__.PKGDEF", std::string(1001, 'x')}};
  const int per = 2000;
  for (int m = 0; m * per < symbols; m++) {
    ObjDesc d;
    d.imports = {"runtime", "fmt"};
    for (int i = 0; i < per && m * per + i < symbols; i++) {
      SymDesc s;
      s.id = {"\"\".f" + std::to_string(m) + "_" + std::to_string(i), i % 10 == 0 ? 1 : 0};
      s.type = Ref{"type.func()", 0};
      if (i % 5 < 3) {
        s.kind = 1;
        s.size = s.dataLen = 64 + i % 128;
        s.relocs = {{4, 4, 8, 0, Ref{"runtime.helper" + std::to_string(i % 50), 0}},
                    {12, 4, 8, 0, Ref{"\"\".f" + std::to_string(m) + "_" + std::to_string((i * 7) % per), 0}}};
        FuncDesc fn;
        fn.pcsp = 3;
        fn.pcfile = 2;
        fn.pcline = 4;
        fn.pcdata = {2};
        fn.funcdata = {{Ref{"gclocals." + s.id.name, 0}, 0}};
        fn.files = {Ref{"src/m.ka", 0}};
        s.fn = fn;
      } else {
        s.kind = 30;
        s.size = s.dataLen = 8;
      }
      d.syms.push_back(s);
    }
    members.emplace_back("m" + std::to_string(m) + ".o", encodeObject(d).bytes);
  }
  return encodeArchive(members);
}

// state.range(0) is the kaobj::Keep mode: 0 keeps everything, 1 what a
// listing needs.
void BM_ParseArchive(benchmark::State& state) {
  const int symbols = 200000;
  static const std::string ar = makeArchive(symbols);
  kaobj::Keep keep = state.range(0) == 0 ? kaobj::Keep::All : kaobj::Keep::Symbols;
  for (auto _ : state) {
    kaobj::BytesInput in(ar.data(), ar.size());
    auto p = kaobj::Parse(in, "", keep);
    if (p.err) state.SkipWithError(p.err.message().c_str());
    benchmark::DoNotOptimize(p.value);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ar.size()));
  state.SetItemsProcessed(state.iterations() * symbols);
}
BENCHMARK(BM_ParseArchive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

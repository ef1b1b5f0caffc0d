// Parse-and-print throughput of the formatter on a large input made of the
// formatter's test corpus.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lib/ka/ast/ast.h"
#include "lib/ka/format/format.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/printer/printer.h"
#include "lib/ka/token/position.h"

namespace {

namespace fs = std::filesystem;

// One file made of the corpus files without their package clauses and
// imports, repeated until it reaches target bytes. Declarations repeat,
// which the parser does not mind.
std::string buildInput(size_t target) {
  std::string body;
  fs::path dir = fs::path(__FILE__).parent_path() / "testdata";
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().extension() != ".ka") continue;
    std::ifstream in(e.path(), std::ios::binary);
    std::string line;
    bool inImports = false;
    while (std::getline(in, line)) {
      if (inImports) {
        inImports = line != ")";
        continue;
      }
      if (line.rfind("import (", 0) == 0) {
        inImports = true;
        continue;
      }
      if (line.rfind("package ", 0) == 0 || line.rfind("import ", 0) == 0) continue;
      // Removed lines may leave two blank lines in a row; keep one.
      if (line.empty() && body.size() >= 2 && body.compare(body.size() - 2, 2, "\n\n") == 0) continue;
      body += line;
      body += '\n';
    }
  }
  std::string out = "package bench\n";
  while (out.size() < target && !body.empty()) out += body;
  return out;
}

const std::string& input() {
  static const std::string s = buildInput(size_t(8) << 20);
  return s;
}

void BM_ParseAndPrint(benchmark::State& state) {
  const std::string& src = input();
  for (auto _ : state) {
    std::string out;
    if (format::Source(src, out, "bench.ka")) {
      state.SkipWithError("input does not parse");
      break;
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_ParseAndPrint)->Unit(benchmark::kMillisecond);

void BM_PrintOnly(benchmark::State& state) {
  const std::string& src = input();
  token::FileSet fset;
  auto r = parser::ParseFile(fset, "bench.ka", src, parser::ParseComments);
  if (r.err) {
    state.SkipWithError("input does not parse");
    return;
  }
  for (auto _ : state) {
    std::string out;
    printer::Fprint(out, fset, *r.file);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}
BENCHMARK(BM_PrintOnly)->Unit(benchmark::kMillisecond);

}  // namespace

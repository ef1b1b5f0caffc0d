// Parsing throughput on a large input made of the formatter's test corpus.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "lib/ka/parser/parser.h"
#include "lib/ka/scanner/scanner.h"
#include "lib/ka/token/position.h"

namespace {

namespace fs = std::filesystem;

// One file of the corpus files' declarations (package clauses and imports
// dropped), repeated until it reaches target bytes.
std::string buildInput(size_t target) {
  std::string body;
  fs::path dir = fs::path(__FILE__).parent_path().parent_path() / "format" / "testdata";
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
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
      body += line;
      body += '\n';
    }
  }
  if (body.empty()) body = "func f(a, b int) int {\n\treturn a*b + 1 // product\n}\n";
  std::string out = "package bench\n";
  while (out.size() < target) out += body;
  return out;
}

const std::string& input() {
  static const std::string s = buildInput(size_t(8) << 20);
  return s;
}

void parseBench(benchmark::State& state, unsigned mode) {
  const std::string& src = input();
  for (auto _ : state) {
    token::FileSet fset;
    parser::FileResult r = parser::ParseFile(fset, "bench.ka", src, mode);
    if (r.err) {
      state.SkipWithError("input does not parse");
      break;
    }
    state.counters["arena_x"] = static_cast<double>(r.file->Arena().Footprint()) / static_cast<double>(src.size());
    benchmark::DoNotOptimize(r.file.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}

void BM_ParseWithComments(benchmark::State& state) { parseBench(state, parser::ParseComments); }
void BM_ParseWithoutComments(benchmark::State& state) { parseBench(state, 0); }
// What the formatter asks for: comments, no name resolution.
void BM_ParseForPrinting(benchmark::State& state) {
  parseBench(state, parser::ParseComments | parser::SkipObjectResolution);
}

// What the formatter and the check of printed text do: a declaration at a
// time, each freed before the next. arena_x is then what the tree keeps
// (comments, the package clause) against the source.
void BM_ParseByDeclaration(benchmark::State& state) {
  const std::string& src = input();
  for (auto _ : state) {
    token::FileSet fset;
    size_t decls = 0;
    parser::FileResult r = parser::ParseFileByDecl(fset, "bench.ka", src, parser::ParseComments,
                                                   [&](ast::File&, ast::Decl*) { decls++; });
    if (r.err) {
      state.SkipWithError("input does not parse");
      break;
    }
    state.counters["arena_x"] = static_cast<double>(r.file->Arena().Footprint()) / static_cast<double>(src.size());
    benchmark::DoNotOptimize(decls);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}

// The scanner alone, comments included, over the same input: the share of
// the parse that is tokenising.
void BM_Scan(benchmark::State& state) {
  const std::string& src = input();
  for (auto _ : state) {
    token::FileSet fset;
    token::File* file = fset.AddFile("bench.ka", static_cast<int>(src.size()));
    scanner::Scanner s;
    s.Init(file, src, nullptr, scanner::ScanComments);
    scanner::Scanner::Tok t;
    size_t n = 0;
    do {
      s.ScanInto(t);
      n++;
    } while (t.tok != token::EOF_);
    state.counters["bytes_per_token"] = static_cast<double>(src.size()) / static_cast<double>(n);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(src.size()));
}

BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWithComments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseWithoutComments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseForPrinting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseByDeclaration)->Unit(benchmark::kMillisecond);

}  // namespace

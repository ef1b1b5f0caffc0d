// The per-file work of the command in memory: parse, offer the tree to
// every enabled fix, and print and re-parse after each change. One source
// in a hundred needs a fix, as in the timing script under bench/fix.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "cmd/fix/fix.h"
#include "lib/ka/format/format.h"
#include "lib/ka/parser/parser.h"

namespace {

std::string source(int n, bool needsFix) {
  std::string s = "// Package gen" + std::to_string(n) + " is generated input.\npackage gen" + std::to_string(n) +
                  "\n\n";
  if (needsFix) {
    s += "import (\n\t\"fmt\"\n\t\"net\"\n)\n\nvar addr = net.TCPAddr{net.IPv4(10, 0, 0, 1), 80}\n\n";
  } else {
    s += "import (\n\t\"fmt\"\n)\n\n";
  }
  for (int i = 0; i < 6; i++) {
    std::string k = std::to_string(i);
    s += "// Item" + k + " is one entry.\ntype Item" + k + " struct {\n\tName  string\n\tCount int\n}\n\n";
    s += "func (it *Item" + k + ") String() string {\n\treturn fmt.Sprintf(\"%s (%d)\", it.Name, it.Count)\n}\n\n";
    s += "func compute" + k + "(values []int, limit int) (total int) {\n";
    for (int j = 0; j < 6; j++) {
      s += "\tif v := values[" + std::to_string(j) + "]; v > limit {\n\t\ttotal += v\n\t} else {\n\t\ttotal -= v\n\t}\n";
    }
    s += "\treturn total\n}\n\n";
  }
  s.pop_back();
  return s;
}

void BM_FixFiles(benchmark::State& state) {
  fix::fixes.clear();
  fix::registerAll();
  std::vector<std::string> files;
  size_t bytes = 0;
  for (int i = 0; i < 100; i++) {
    files.push_back(source(i, i == 0));
    bytes += files.back().size();
  }
  for (auto _ : state) {
    token::FileSet fset;
    for (const std::string& src : files) {
      auto r = parser::ParseFile(fset, "gen.ka", src, parser::ParseComments);
      std::unique_ptr<ast::File> file = std::move(r.file);
      for (const fix::fix& f : fix::fixes) {
        if (f.disabled || !f.f(file.get())) continue;
        std::string out;
        format::Node(out, fset, *file);
        file = std::move(parser::ParseFile(fset, "gen.ka", out, parser::ParseComments).file);
      }
      benchmark::DoNotOptimize(file.get());
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * files.size()));
}
BENCHMARK(BM_FixFiles);

}  // namespace

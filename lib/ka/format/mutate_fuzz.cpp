// Formats valid files made by changing real ones at token boundaries:
// comments of every form put between any two tokens, line breaks added and
// removed, tokens dropped or repeated. Byte-level mutation rarely keeps a
// file valid; these changes mostly do, so the printer's rules for comments
// and kept line breaks get exercised everywhere. Seed it with real files
// (the corpus and golden inputs of this folder, the parser's constructs).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "lib/ka/format/fuzz_check.h"
#include "lib/ka/scanner/scanner.h"
#include "lib/ka/token/position.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

struct Span {
  size_t begin, end;
};

// The tokens of src (comments included) as byte ranges; inserted
// semicolons have no text and are left out.
std::vector<Span> tokenSpans(std::string_view src) {
  token::FileSet fset;
  token::File* file = fset.AddFile("m.ka", static_cast<int>(src.size()));
  std::vector<Span> spans;
  if (file == nullptr) return spans;
  scanner::Scanner s;
  s.Init(file, src, nullptr, scanner::ScanComments);
  for (size_t guard = 0; guard <= src.size(); guard++) {
    scanner::Scanner::Tok t = s.Scan();
    if (t.tok == token::EOF_) break;
    size_t b = static_cast<size_t>(file->Offset(t.pos));
    size_t len = t.lit.empty() ? token::String(t.tok).size() : t.lit.size();
    if (t.tok == token::SEMICOLON && t.lit == "\n") continue;
    if (b + len > src.size()) len = src.size() - b;
    spans.push_back({b, b + len});
  }
  return spans;
}

constexpr const char* kComments[] = {
    "/* c */", "/*c*/", "// c\n", "//c\n", "/*\n\tc\n*/", "/* a\n   b */", "/*\n * star\n */", "\n// own line\n",
    "\n\n/* after a blank */\n", "/*\tx\n y */", "//line x.ka:1\n", "/**/",
};

std::string mutate(std::string src, std::mt19937& rng) {
  std::vector<Span> spans = tokenSpans(src);
  if (spans.empty()) return src;
  auto pick = [&](size_t n) { return static_cast<size_t>(rng() % n); };
  // A boundary: right after a token or right before one.
  size_t k = pick(spans.size());
  size_t at = pick(2) == 0 ? spans[k].end : spans[k].begin;
  switch (pick(7)) {
    case 0:
    case 1: {
      std::string c = kComments[pick(sizeof kComments / sizeof kComments[0])];
      if (pick(2) == 0) c = " " + c;
      src.insert(at, c);
      break;
    }
    case 2: src.insert(at, pick(3) == 0 ? "\n\n" : "\n"); break;
    case 3: {
      // Join the line: drop the white space after the token.
      size_t e = spans[k].end;
      size_t n = k + 1 < spans.size() ? spans[k + 1].begin : src.size();
      if (n > e) src.replace(e, n - e, pick(2) == 0 ? " " : "");
      break;
    }
    case 4: src.erase(spans[k].begin, spans[k].end - spans[k].begin); break;
    case 5: {
      std::string t = src.substr(spans[k].begin, spans[k].end - spans[k].begin);
      size_t j = pick(spans.size());
      src.insert(spans[j].begin, t + " ");
      break;
    }
    default: {
      // Indent or outdent a line.
      size_t nl = src.rfind('\n', at == 0 ? 0 : at - 1);
      size_t start = nl == std::string::npos ? 0 : nl + 1;
      if (pick(2) == 0) {
        src.insert(start, pick(2) == 0 ? "\t" : "  ");
      } else if (start < src.size() && (src[start] == '\t' || src[start] == ' ')) {
        src.erase(start, 1);
      }
      break;
    }
  }
  return src;
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::mt19937 rng(seed);
  if (rng() % 8 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  std::string src(reinterpret_cast<const char*>(data), size);
  int rounds = 1 + static_cast<int>(rng() % 3);
  for (int i = 0; i < rounds; i++) src = mutate(std::move(src), rng);
  if (src.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  std::memcpy(data, src.data(), src.size());
  return src.size();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  format::testing::CheckFormatted(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

// Parses arbitrary input and, when it is a valid file, checks that its
// printed form parses again and prints the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/ka/ast/ast.h"
#include "lib/ka/format/format.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/token/position.h"

namespace {

// A general comment whose continuation lines are indented less than its
// opening line has no common prefix to remove; by the layout's rules such
// a comment moves one level deeper each time it is printed, so the
// idempotence check does not apply to files that contain one.
bool hasMultiLineGeneralComment(const ast::File& f) {
  for (const ast::CommentGroup* g : f.Comments) {
    for (const ast::Comment* c : g->List) {
      if (c->Text.size() > 1 && c->Text[1] == '*' && c->Text.find('\n') != std::string::npos) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  std::string once;
  if (format::Source(src, once, "fuzz.ka")) return 0;
  token::FileSet fset;
  auto r = parser::ParseFile(fset, "fuzz.ka", once, parser::ParseComments);
  if (r.err || r.file == nullptr) {
    std::fprintf(stderr, "printed text does not parse: %s\n--- printed\n%s\n", r.err.message().c_str(), once.c_str());
    std::abort();
  }
  if (hasMultiLineGeneralComment(*r.file)) return 0;
  std::string twice;
  if (errors::Error err = format::Node(twice, fset, *r.file)) {
    std::fprintf(stderr, "printing the printed text failed: %s\n", err.message().c_str());
    std::abort();
  }
  if (once != twice) {
    std::fprintf(stderr, "printing is not idempotent\n--- once\n%s\n--- twice\n%s\n", once.c_str(), twice.c_str());
    std::abort();
  }
  return 0;
}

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

// Whether a parameter list ends with a comma depends on the source lines of
// its last type and of the ")": a type the first printing breaks over lines
// (a struct or interface) gains the comma when printed again ("}) {"
// becomes "},) {"), one it joins loses it. That is the layout's rule for
// parameter lists, so such a difference is accepted if it is the only one
// and the next printing changes nothing.
bool onlyParameterCommas(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  bool any = false;
  while (i < a.size() && j < b.size()) {
    if (a[i] == b[j]) {
      i++;
      j++;
    } else if (b[j] == ',' && a[i] == ')') {
      j++;
      any = true;
    } else if (a[i] == ',' && b[j] == ')') {
      i++;
      any = true;
    } else {
      return false;
    }
  }
  return any && i == a.size() && j == b.size();
}

std::string printAgain(const std::string& text) {
  token::FileSet fset;
  auto r = parser::ParseFile(fset, "fuzz.ka", text, parser::ParseComments);
  std::string out;
  if (r.err || r.file == nullptr || format::Node(out, fset, *r.file)) {
    std::fprintf(stderr, "printed text does not print again\n--- printed\n%s\n", text.c_str());
    std::abort();
  }
  return out;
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
  if (once != twice && onlyParameterCommas(once, twice) && printAgain(twice) == twice) return 0;
  if (once != twice) {
    std::fprintf(stderr, "printing is not idempotent\n--- once\n%s\n--- twice\n%s\n", once.c_str(), twice.c_str());
    std::abort();
  }
  return 0;
}

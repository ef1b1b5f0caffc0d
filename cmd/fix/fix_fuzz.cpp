// Runs every fix, the disabled one included, over arbitrary source, with
// the print and re-parse after each change that the command does.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cmd/fix/fix.h"
#include "lib/ka/format/format.h"
#include "lib/ka/parser/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool registered = [] {
    fix::registerAll();
    return true;
  }();
  (void)registered;
  token::FileSet fset;
  std::string_view src(reinterpret_cast<const char*>(data), size);
  parser::FileResult r = parser::ParseFile(fset, "fuzz.ka", src, parser::ParseComments);
  if (r.err || !r.file) return 0;
  std::unique_ptr<ast::File> file = std::move(r.file);
  for (const fix::fix& f : fix::fixes) {
    if (!f.f(file.get())) continue;
    std::string out;
    if (format::Node(out, fset, *file)) return 0;
    parser::FileResult again = parser::ParseFile(fset, "fuzz.ka", out, parser::ParseComments);
    if (again.err || !again.file) return 0;
    file = std::move(again.file);
  }
  return 0;
}

// Runs every fix, the disabled one included, over arbitrary source, with
// the print and re-parse after each change that the command does. What a
// fix makes of a valid file must print as text that parses, and the final
// text must print again the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cmd/fix/fix.h"
#include "lib/ka/format/format.h"
#include "lib/ka/parser/parser.h"

namespace {

[[noreturn]] void fail(const std::string& what, std::string_view src, const std::string& out) {
  std::fprintf(stderr, "%s\n--- input\n%.*s\n--- printed\n%s\n", what.c_str(), static_cast<int>(src.size()), src.data(),
               out.c_str());
  std::abort();
}

}  // namespace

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
  std::string out;
  bool fixed = false;
  for (const fix::fix& f : fix::fixes) {
    if (!f.f(file.get())) continue;
    fixed = true;
    out.clear();
    if (errors::Error err = format::Node(out, fset, *file)) fail("printing failed: " + err.message(), src, out);
    parser::FileResult again = parser::ParseFile(fset, "fuzz.ka", out, parser::ParseComments);
    if (again.err || !again.file) fail("the output of fix " + f.name + " does not parse: " + again.err.message(), src, out);
    file = std::move(again.file);
  }
  if (!fixed) return 0;
  std::string twice;
  if (format::Node(twice, fset, *file) || twice != out) fail("printing the fixed text again changes it", src, out);
  return 0;
}

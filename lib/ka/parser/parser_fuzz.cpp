// Any bytes parse into a tree or an error list: no crash, no hang, and the
// error list keeps its limits. A tree that parsed prints as text that
// parses again, prints again the same, and keeps the tokens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "lib/ka/format/fuzz_check.h"
#include "lib/ka/parser/dump_test.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/scanner/errors.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void parseOnce(std::string_view src, unsigned mode) {
  token::FileSet fset;
  parser::FileResult r = parser::ParseFile(fset, "fuzz.ka", src, mode);
  check(r.file != nullptr && r.file->Name != nullptr && r.file->Scope != nullptr);
  // Touch every node: a dangling or half-built child shows here.
  size_t names = 0;
  parser::testing::ForEachIdent(r.file.get(), [&](ast::Ident* id) { names += id->Name.size(); });
  check(names < size_t(1) << 40);
  for (const ast::CommentGroup* g : r.file->Comments) check(!g->List.empty());
  // The import list is exactly the specs of the import declarations.
  size_t imports = 0;
  for (const ast::Decl* d : r.file->Decls) {
    const ast::GenDecl* g = ast::As<ast::GenDecl>(d);
    if (g == nullptr || g->Tok != token::IMPORT) continue;
    for (const ast::Spec* s : g->Specs) check(r.file->Imports.at(imports++) == s);
  }
  check(imports == r.file->Imports.size());
  if (!r.err) return;
  const scanner::ErrorList* list = r.err.as<scanner::ErrorList>();
  check(list != nullptr && !list->Empty());
  if ((mode & parser::AllErrors) == 0) check(list->Len() <= 11);
  for (size_t i = 1; i < list->Len(); i++) {
    const scanner::Error& a = list->List[i - 1];
    const scanner::Error& b = list->List[i];
    check(a.Pos.Line < b.Pos.Line || (a.Pos.Line == b.Pos.Line && a.Pos.Column <= b.Pos.Column) ||
          a.Pos.Filename != b.Pos.Filename);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  parseOnce(src, parser::ParseComments);
  parseOnce(src, parser::ParseComments | parser::AllErrors);
  format::testing::CheckPrinted(src);
  return 0;
}

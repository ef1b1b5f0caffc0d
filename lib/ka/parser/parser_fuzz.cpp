// Any bytes parse into a tree or an error list: no crash, no hang, and the
// error list keeps its limits. A tree that parsed prints as text that
// parses again, prints again the same, and keeps the tokens. Parsed a
// declaration at a time, the same bytes give the same declarations and
// errors, and print the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/ka/format/fuzz_check.h"
#include "lib/ka/parser/dump_test.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/printer/printer.h"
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

// byDecl parses src a declaration at a time and checks it against the
// whole tree: the declarations handed out are those after the leading
// imports (all of them when the file parses), the errors are the same,
// and a file that parses prints the same.
void byDecl(std::string_view view) {
  const std::string src(view);
  token::FileSet wfset;
  parser::FileResult whole = parser::ParseFile(wfset, "fuzz.ka", src, parser::ParseComments | parser::SkipObjectResolution);
  check(whole.file != nullptr);
  size_t imports = 0;
  const ast::List<ast::Decl*>& decls = whole.file->Decls;
  while (imports < decls.size() && ast::As<ast::GenDecl>(decls[imports]) != nullptr &&
         ast::As<ast::GenDecl>(decls[imports])->Tok == token::IMPORT) {
    imports++;
  }

  token::FileSet fset;
  std::vector<std::string> got;
  std::string printed;
  std::unique_ptr<printer::Stream> stream;
  parser::FileResult r = parser::ParseFileByDecl(fset, "fuzz.ka", src, parser::ParseComments, [&](ast::File& f, ast::Decl* d) {
    got.push_back(parser::testing::Dump(d));
    if (stream == nullptr) stream = std::make_unique<printer::Stream>(printed, fset, f);
    stream->Decl(d);
  });
  check(r.file != nullptr && r.file->Name != nullptr);
  check(scanner::FormatError(r.err) == scanner::FormatError(whole.err));
  check(r.file->Comments.size() == whole.file->Comments.size());
  check(got.size() + imports <= decls.size());
  for (size_t i = 0; i < got.size(); i++) check(got[i] == parser::testing::Dump(decls[imports + i]));
  if (whole.err) return;
  check(r.file->Decls.size() == imports && got.size() + imports == decls.size());
  if (stream == nullptr) stream = std::make_unique<printer::Stream>(printed, fset, *r.file);
  check(!stream->Finish());
  std::string want;
  check(!printer::Fprint(want, wfset, *whole.file));
  check(printed == want);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  parseOnce(src, parser::ParseComments);
  parseOnce(src, parser::ParseComments | parser::AllErrors);
  byDecl(src);
  format::testing::CheckPrinted(src);
  return 0;
}

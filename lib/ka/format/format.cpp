#include "lib/ka/format/format.h"

#include "lib/ka/ast/ast.h"
#include "lib/ka/format/imports.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/printer/printer.h"
#include "lib/ka/token/position.h"

namespace format {

errors::Error Node(std::string& out, token::FileSet& fset, const ast::File& file) {
  out.clear();
  if (!HasGroupedImports(file)) return printer::Fprint(out, fset, file);

  // Sorting changes the tree and the line table, so it works on a copy
  // made by printing and parsing again.
  std::string text;
  if (auto err = printer::Fprint(text, fset, file)) return err;
  auto r = parser::ParseFile(fset, "", text, parser::ParseComments);
  if (r.err || r.file == nullptr) {
    return errors::New("formatting internal error (" + (r.err ? r.err.message() : std::string("no file")) + ")");
  }
  SortImports(fset, *r.file);
  if (auto err = printer::Fprint(out, fset, *r.file)) {
    out.clear();
    return err;
  }
  return {};
}

errors::Error Source(std::string_view src, std::string& out, const std::string& filename) {
  out.clear();
  token::FileSet fset;
  auto r = parser::ParseFile(fset, filename, src, parser::ParseComments);
  if (r.err) return r.err;
  if (r.file == nullptr) return errors::New("cannot add " + filename + " to the position table");
  SortImports(fset, *r.file);
  return printer::Fprint(out, fset, *r.file);
}

}  // namespace format

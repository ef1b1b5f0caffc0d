#include "lib/ka/format/format.h"

#include <vector>

#include "lib/ka/ast/ast.h"
#include "lib/ka/format/imports.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/printer/printer.h"
#include "lib/ka/token/position.h"

namespace format {

namespace {

// Printing needs the comments but no name resolution.
constexpr unsigned parseMode = parser::ParseComments | parser::SkipObjectResolution;

// The import specs of the file's declarations, in order: what sorting may
// change.
std::vector<const ast::Spec*> importSpecs(const ast::File& file) {
  std::vector<const ast::Spec*> specs;
  for (const ast::Decl* d : file.Decls) {
    const auto* g = ast::As<ast::GenDecl>(d);
    if (g == nullptr || g->Tok != token::IMPORT) continue;
    specs.insert(specs.end(), g->Specs.begin(), g->Specs.end());
    specs.push_back(nullptr);
  }
  return specs;
}

// Where the comments are: sorting moves those of the specs it moves.
std::vector<token::Pos> commentPositions(const ast::File& file) {
  std::vector<token::Pos> pos;
  for (const ast::CommentGroup* g : file.Comments) {
    for (const ast::Comment* c : g->List) pos.push_back(c->Slash);
  }
  return pos;
}

// Sorts the imports of file and reports whether that moved or removed any
// spec or comment.
bool sortChanged(token::FileSet& fset, ast::File& file) {
  std::vector<const ast::Spec*> before = importSpecs(file);
  std::vector<token::Pos> comments = commentPositions(file);
  SortImports(fset, file);
  return importSpecs(file) != before || commentPositions(file) != comments;
}

// Imports that sorting moved or removed take their comments and lines
// with them, and the printed result, sorted once more, may still move;
// even unsorted, it may print differently once parsed, since the moved
// comments came out where no parsed comment would stand (one from a later
// line joined to a spec's line, say). Parse, sort and print again until
// nothing changes (a round or two), so that formatting the output gives
// the same output.
errors::Error settleImports(std::string& out) {
  for (int round = 0; round < 4; round++) {
    token::FileSet fset;
    auto r = parser::ParseFile(fset, "", out, parseMode);
    if (r.err || r.file == nullptr) return {};  // reported by the caller's check of the output
    sortChanged(fset, *r.file);
    std::string again;
    if (auto err = printer::Fprint(again, fset, *r.file)) return err;
    if (again == out) return {};
    out = std::move(again);
  }
  return {};
}

}  // namespace

errors::Error Node(std::string& out, token::FileSet& fset, const ast::File& file) {
  out.clear();
  if (!HasGroupedImports(file)) return printer::Fprint(out, fset, file);

  // Sorting changes the tree and the line table, so it works on a copy
  // made by printing and parsing again.
  std::string text;
  if (auto err = printer::Fprint(text, fset, file)) return err;
  auto r = parser::ParseFile(fset, "", std::move(text), parseMode);
  if (r.err || r.file == nullptr) {
    return errors::New("formatting internal error (" + (r.err ? r.err.message() : std::string("no file")) + ")");
  }
  bool changed = sortChanged(fset, *r.file);
  if (auto err = printer::Fprint(out, fset, *r.file)) {
    out.clear();
    return err;
  }
  if (changed) return settleImports(out);
  return {};
}

errors::Error Source(std::string_view src, std::string& out, const std::string& filename) {
  out.clear();
  token::FileSet fset;
  auto r = parser::ParseFile(fset, filename, src, parseMode);
  if (r.err) return r.err;
  if (r.file == nullptr) return errors::New("cannot add " + filename + " to the position table");
  bool changed = sortChanged(fset, *r.file);
  if (auto err = printer::Fprint(out, fset, *r.file)) return err;
  if (changed) return settleImports(out);
  return {};
}

}  // namespace format

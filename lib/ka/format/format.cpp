#include "lib/ka/format/format.h"

#include <memory>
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

// printed holds what printing a source gave.
struct printed {
  errors::Error err;
  bool parsed = false;  // the source parsed (err is then the printer's)
  bool sorted = false;  // sorting the imports moved or removed some
};

// print parses src and prints it into out, sorting the leading imports
// first. It holds one declaration at a time besides the imports and the
// comments: each is printed as soon as it is parsed, and freed.
printed print(const std::string& src, const std::string& filename, std::string& out) {
  printed res;
  token::FileSet fset;
  std::unique_ptr<printer::Stream> stream;
  // The leading imports are complete when the first other declaration
  // comes, or at the end.
  auto start = [&](ast::File& file) {
    res.sorted = sortChanged(fset, file);
    stream = std::make_unique<printer::Stream>(out, fset, file);
  };
  auto r = parser::ParseFileByDecl(fset, filename, src, parseMode, [&](ast::File& file, ast::Decl* d) {
    if (stream == nullptr) start(file);
    stream->Decl(d);
  });
  if (r.file == nullptr) {
    res.err = errors::New("cannot add " + filename + " to the position table");
    return res;
  }
  if (r.err) {
    res.err = r.err;
    // Sorting joined lines of the table, so the lines of errors past the
    // imports are off: they are found again on the text as it is.
    if (res.sorted) {
      token::FileSet again;
      res.err = parser::ParseFileByDecl(again, filename, src, parseMode, [](ast::File&, ast::Decl*) {}).err;
    }
    return res;
  }
  res.parsed = true;
  if (stream == nullptr) start(*r.file);
  res.err = stream->Finish();
  return res;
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
    std::string again;
    printed p = print(out, "", again);
    if (!p.parsed) return {};  // reported by the caller's check of the output
    if (p.err) return p.err;
    if (again == out) return {};
    out = std::move(again);
  }
  return {};
}

// printAndSettle is print, with the imports settled when sorting moved any.
errors::Error printAndSettle(const std::string& src, const std::string& filename, std::string& out, bool internal) {
  printed p = print(src, filename, out);
  if (p.err) {
    out.clear();
    if (internal && !p.parsed) return errors::New("formatting internal error (" + p.err.message() + ")");
    return p.err;
  }
  if (p.sorted) return settleImports(out);
  return {};
}

}  // namespace

errors::Error Node(std::string& out, token::FileSet& fset, const ast::File& file) {
  out.clear();
  if (!HasGroupedImports(file)) return printer::Fprint(out, fset, file);

  // Sorting changes the tree and the line table, so it works on a copy
  // made by printing and parsing again (a declaration at a time: never a
  // second whole tree).
  std::string text;
  if (auto err = printer::Fprint(text, fset, file)) return err;
  return Reprinted(text, out);
}

errors::Error SortAndPrint(token::FileSet& fset, ast::File& file, std::string& out) {
  out.clear();
  bool sorted = sortChanged(fset, file);
  if (errors::Error err = printer::Fprint(out, fset, file)) {
    out.clear();
    return err;
  }
  if (sorted) return settleImports(out);
  return {};
}

errors::Error Reprinted(const std::string& text, std::string& out) {
  out.clear();
  return printAndSettle(text, "", out, true);
}

errors::Error Source(const std::string& src, std::string& out, const std::string& filename) {
  out.clear();
  return printAndSettle(src, filename, out, false);
}

errors::Error Source(std::string_view src, std::string& out, const std::string& filename) {
  return Source(std::string(src), out, filename);
}

}  // namespace format

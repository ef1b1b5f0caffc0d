// The standard-layout printer for Ka syntax trees: tabs for indentation,
// spaces for alignment (elastic tabstops, tab width 8), line breaks taken
// from the source where the layout allows them, comments merged in by
// position.
#pragma once

#include <memory>
#include <string>

#include "lib/errors/errors.h"
#include "lib/ka/ast/ast.h"
#include "lib/ka/token/position.h"

namespace printer {

// Fprint appends file, printed in the standard layout with all its
// comments, to out. Positions are resolved through fset.
errors::Error Fprint(std::string& out, const token::FileSet& fset, const ast::File& file);

// FprintNode appends a single node (an expression, statement, spec,
// declaration or file) to out, without comments unless it is a file.
errors::Error FprintNode(std::string& out, const token::FileSet& fset, const ast::Node& node);

// Stream prints a file handed over a declaration at a time, as
// parser::ParseFileByDecl does, with the same result as Fprint on the
// whole tree. Start it with the tree holding the package clause and the
// declarations before the streamed ones (the leading imports), give it
// each further declaration (those before may be gone by then; the tree
// may have gained comments), and call Finish once. The tree must live
// until Finish; so must out, which the text is appended to.
class Stream {
 public:
  Stream(std::string& out, const token::FileSet& fset, const ast::File& file);
  ~Stream();
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  void Decl(const ast::Decl* d);
  errors::Error Finish();

 private:
  struct state;
  std::unique_ptr<state> s_;
};

}  // namespace printer

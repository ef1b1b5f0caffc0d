// The standard-layout printer for Ka syntax trees: tabs for indentation,
// spaces for alignment (elastic tabstops, tab width 8), line breaks taken
// from the source where the layout allows them, comments merged in by
// position.
#pragma once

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

}  // namespace printer

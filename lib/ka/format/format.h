// Printing Ka source files in the standard layout, as the kafmt command
// and the fixer do: the printer's layout, plus sorting of parenthesised
// import blocks.
#pragma once

#include <string>
#include <string_view>

#include "lib/errors/errors.h"

namespace token {
class FileSet;
}
namespace ast {
struct File;
}

namespace format {

// Node prints file in the standard layout (tabs for indentation, spaces for
// alignment, tab width 8) into out, replacing its contents. Positions are
// resolved through fset, which must hold the file. When the file has a
// parenthesised import block among its leading imports, the printed text is
// parsed again and its imports are sorted on that copy; file itself is
// never changed. On error out is left empty.
errors::Error Node(std::string& out, token::FileSet& fset, const ast::File& file);

// Reprinted is what Node makes of text, the printer's own text of a file
// with a parenthesised import block: the text parsed again, its imports
// sorted and printed (and settled, should sorting move any). Node is the
// printer followed by Reprinted. Callers that parse the printed text
// anyway use it when SortKeeps (imports.h) does not hold for their tree.
errors::Error Reprinted(const std::string& text, std::string& out);

// SortAndPrint is what Reprinted does after its parse, on file, a tree
// parsed from such text without errors: it sorts the imports of file (so
// changing it and its line table in fset) and prints it, settled.
errors::Error SortAndPrint(token::FileSet& fset, ast::File& file, std::string& out);

// Source parses src (comments kept) under filename and formats it as Node
// does. A syntax error is returned as the parser returned it, carrying the
// positioned error list. It holds a declaration of the tree at a time
// beside the text, never the whole tree; given a std::string it works on
// it in place, given a view on a copy.
errors::Error Source(const std::string& src, std::string& out, const std::string& filename = "");
errors::Error Source(std::string_view src, std::string& out, const std::string& filename = "");
inline errors::Error Source(const char* src, std::string& out, const std::string& filename = "") {
  return Source(std::string_view(src), out, filename);
}

}  // namespace format

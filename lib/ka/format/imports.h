// Sorting of parenthesised import blocks.
#pragma once

#include "lib/ka/ast/ast.h"
#include "lib/ka/token/position.h"

namespace format {

// SortImports sorts the specs of each parenthesised import declaration
// among the file's leading imports, group by group (a blank line or a
// comment line between specs starts a new group), by path, then local
// name, then line comment, and drops exact duplicates that have no line
// comment. Comments travel with their spec. It changes the tree and the
// file's line table in fset.
void SortImports(token::FileSet& fset, ast::File& file);

// SortKeeps reports that SortImports would leave file as it is: in each
// group of two or more specs of its parenthesised leading imports, the
// specs are in order with no two of the same path, and no comment stands
// among them. It may say no where
// sorting would change nothing; it changes nothing itself.
bool SortKeeps(const token::FileSet& fset, const ast::File& file);

// HasGroupedImports reports whether one of the file's leading import
// declarations is parenthesised.
bool HasGroupedImports(const ast::File& file);

}  // namespace format

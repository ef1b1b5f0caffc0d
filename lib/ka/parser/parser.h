// The Ka parser: source text to syntax tree, with in-file name resolution
// and the comments kept.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "lib/errors/errors.h"
#include "lib/ka/ast/ast.h"
#include "lib/ka/scanner/errors.h"
#include "lib/ka/token/position.h"

namespace parser {

// Mode bits.
enum Mode : unsigned {
  PackageClauseOnly = 1,  // stop after the package clause
  ImportsOnly = 2,        // stop after the import declarations
  ParseComments = 4,      // keep comments in the tree (File::Comments, Doc, Comment)
  AllErrors = 32,         // report all errors, not only the first of each line and at most 11
  // No name resolution: identifiers keep no object, File::Scope is null
  // and File::Unresolved empty. For callers that only print or check the
  // syntax, which is all the same without it.
  SkipObjectResolution = 64,
  // ParseFileByDecl only: resolve names as ParseFile does. A first pass
  // over the declarations gathers the file's top-level names, so that
  // each declaration handed over resolves as it does in the whole tree.
  ResolveByDecl = 128,
  // With ResolveByDecl: no first pass. A use of a top-level name declared
  // in a later declaration stays without object; everything else
  // resolves as in the whole tree. File::Scope gains the names of each
  // declaration before it is handed over. For callers to whom only some
  // names matter: when none of those is declared at top level (File::Scope
  // at the end), their uses resolve as in the whole tree.
  ResolveSoFar = 256,
};

struct FileResult {
  std::unique_ptr<ast::File> file;  // the (possibly partial) tree; null only if the file could not be added to fset
  errors::Error err;                // empty on success; else carries a scanner::ErrorList as Detail
};

// ParseFile parses src as the file filename, which it adds to fset. A
// syntax error comes back as an error whose Detail is the sorted
// scanner::ErrorList (err.as<scanner::ErrorList>()), beside the partial tree.
// The tree views its source text, so the File keeps a copy of src; the
// overload taking a string moves it in instead.
FileResult ParseFile(token::FileSet& fset, const std::string& filename, std::string_view src, unsigned mode);
FileResult ParseFile(token::FileSet& fset, const std::string& filename, std::string&& src, unsigned mode);
inline FileResult ParseFile(token::FileSet& fset, const std::string& filename, const char* src, unsigned mode) {
  return ParseFile(fset, filename, std::string_view(src), mode);
}

// DeclFunc receives one declaration of a file parsed a declaration at a
// time, with the tree made so far (package clause, leading imports,
// comments up to the token after the declaration).
using DeclFunc = std::function<void(ast::File& file, ast::Decl* decl)>;

// ParseFileByDecl parses src as ParseFile does, but holds only one
// declaration at a time: each declaration after the leading imports goes
// to each as soon as it is complete, and is freed when each returns. So
// the tree that comes back has the package clause, the leading import
// declarations and every comment, and no other declaration. each sees
// only what parses so far: after the first error it is no longer called
// (the parse goes on for the errors). The tree views src, which the
// caller keeps unchanged while the tree lives.
//
// Names are not resolved, unless mode has ResolveByDecl (and not
// SkipObjectResolution): then every identifier of a declaration handed
// over carries the object it would carry in ParseFile's tree. The
// objects of top-level names belong to the tree: File::Scope holds all of
// them from the first declaration on, each with Decl set only while its
// declaration is being handed over (null before and after), and they may
// be changed (renamed, say) while the parse goes on. Other objects go with
// their declaration. File::Unresolved stays empty.
FileResult ParseFileByDecl(token::FileSet& fset, const std::string& filename, const std::string& src, unsigned mode,
                           const DeclFunc& each);

struct ExprResult {
  std::unique_ptr<ast::File> owner;  // owns the expression's nodes (its other fields are empty)
  ast::Expr* expr = nullptr;
  errors::Error err;
};

// ParseExprFrom parses src as a single expression.
ExprResult ParseExprFrom(token::FileSet& fset, const std::string& filename, std::string_view src, unsigned mode);

}  // namespace parser

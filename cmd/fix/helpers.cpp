// Finding and rewriting imports, and renaming a top-level name with all
// its uses in one file.
#include <string>

#include "cmd/fix/fix.h"
#include "lib/ka/literal/literal.h"

namespace fix {

std::string importPath(const ast::ImportSpec* spec) {
  if (spec == nullptr || spec->Path == nullptr) return "";
  auto r = literal::Unquote(spec->Path->Value);
  if (r.err) return "";
  return r.value;
}

ast::ImportSpec* importSpec(ast::File* file, std::string_view path) {
  for (ast::ImportSpec* s : file->Imports) {
    if (importPath(s) == path) return s;
  }
  return nullptr;
}

bool imports(ast::File* file, std::string_view path) { return importSpec(file, path) != nullptr; }

bool rewriteImport(ast::File* file, std::string_view oldPath, std::string_view newPath) {
  bool rewrote = false;
  for (ast::ImportSpec* s : file->Imports) {
    if (importPath(s) != oldPath) continue;
    // The spec keeps ending where the old path ended, so comments after it
    // stay attached to it whatever the length of the new path.
    if (s->EndPos == token::NoPos) {
      s->EndPos = s->Path->ValuePos + static_cast<token::Pos>(s->Path->Value.size());
    }
    s->Path->Value = file->Copy(literal::Quote(newPath));
    rewrote = true;
  }
  return rewrote;
}

bool isUnresolvedName(const ast::Expr* e, std::string_view name) {
  const auto* id = ast::As<ast::Ident>(e);
  return id != nullptr && id->Obj == nullptr && id->Name == name;
}

namespace {

std::string_view lastElement(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

// new_ is a copy kept by the file.
void renameDecl(ast::Ident* id, std::string_view old, std::string_view new_, bool& matched) {
  if (id == nullptr || id->Name != old) return;
  id->Name = new_;
  if (id->Obj != nullptr) id->Obj->Name = new_;
  matched = true;
}

}  // namespace

bool renameTopDecl(ast::Decl* d, std::string_view old, std::string_view new_) {
  bool matched = false;
  if (auto* fd = ast::As<ast::FuncDecl>(d)) {
    if (fd->Recv == nullptr) renameDecl(fd->Name, old, new_, matched);
  } else if (auto* gd = ast::As<ast::GenDecl>(d)) {
    for (ast::Spec* s : gd->Specs) {
      if (auto* ts = ast::As<ast::TypeSpec>(s)) {
        renameDecl(ts->Name, old, new_, matched);
      } else if (auto* vs = ast::As<ast::ValueSpec>(s)) {
        for (ast::Ident* id : vs->Names) renameDecl(id, old, new_, matched);
      }
    }
  }
  return matched;
}

bool renameUses(ast::Node* root, std::string_view old, std::string_view new_) {
  bool matched = false;
  walkNodes(root, [&](ast::Node* x) {
    auto* id = ast::As<ast::Ident>(x);
    if (id == nullptr) return;
    if (id->Obj == nullptr && id->Name == old) {
      id->Name = new_;
      matched = true;
    }
    if (id->Obj != nullptr && id->Name == old && id->Obj->Name == new_) {
      id->Name = id->Obj->Name;
      matched = true;
    }
  });
  return matched;
}

bool renameTop(ast::File* file, std::string_view old, std::string_view new_) {
  bool matched = false;
  new_ = file->Copy(new_);

  for (ast::ImportSpec* s : file->Imports) {
    if (s->Name != nullptr) {
      if (s->Name->Name == old) {
        s->Name->Name = new_;
        matched = true;
      }
    } else if (lastElement(importPath(s)) == old) {
      s->Name = ast::NewIdent(file, new_);
      matched = true;
    }
  }

  for (ast::Decl* d : file->Decls) {
    if (renameTopDecl(d, old, new_)) matched = true;
  }
  if (renameUses(file, old, new_)) matched = true;
  return matched;
}

}  // namespace fix

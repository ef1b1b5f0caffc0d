// katypes: the type checker and its exact-arithmetic package moved from the
// extended libraries into the standard library, and the latter was renamed
// from exact to constant.
#include <memory>
#include <string>

#include "cmd/fix/fix.h"

namespace fix {

const fix katypesFix = {
    "katypes",
    "2015-07-16",
    katypes,
    "Change imports of " + std::string(extLibHost) + "/x/tools/ka/{exact,types} to ka/{constant,types}",
    false,
    {std::string(extLibHost) + "/x/tools/ka/types", std::string(extLibHost) + "/x/tools/ka/exact"},
    katypesByDecl,
};

namespace {

std::string exactPath() { return std::string(extLibHost) + "/x/tools/ka/exact"; }

// firstImport is the first import spec of path that the walk meets.
ast::ImportSpec* firstImport(ast::File* file, const std::string& path) {
  ast::ImportSpec* found = nullptr;
  walkNodes(file, [&](ast::Node* x) {
    if (found != nullptr) return;
    auto* spec = ast::As<ast::ImportSpec>(x);
    if (spec != nullptr && importPath(spec) == path) found = spec;
  });
  return found;
}

}  // namespace

bool katypes(ast::File* file) {
  bool types = fixKaTypes(file);
  bool exact = fixKaExact(file);
  return types || exact;
}

bool fixKaTypes(ast::File* file) { return rewriteImport(file, std::string(extLibHost) + "/x/tools/ka/types", "ka/types"); }

bool fixKaExact(ast::File* file) {
  const std::string oldPath = exactPath();

  // Only a file that imports the old package has a spec for the walk to
  // find; most files do not, and need no walk.
  if (!imports(file, oldPath)) return false;
  ast::ImportSpec* found = firstImport(file, oldPath);
  if (found == nullptr) return false;

  // The name the uses are renamed to must not clash with one already used.
  bool exists = renameTop(file, "constant", "constant");
  bool plainName = found->Name == nullptr || found->Name->Name == "exact";
  // Renaming looks at the last element of each path, so it has to run
  // while the path still ends in exact.
  renameTop(file, "exact", exists ? "constant_" : "constant");
  rewriteImport(file, oldPath, "ka/constant");
  if (!exists && plainName) found->Name = nullptr;
  return true;
}

namespace {

// Declaration by declaration. Whether the name constant is taken depends
// on the whole file, so a first look at every declaration finds out. The
// imports are settled at the start; each declaration then has its
// top-level names and the uses renamed. Uses may come before the
// declaration they refer to, so the objects of the top-level names
// (which the tree keeps for the whole parse) are renamed at the start, as
// renaming the declarations does to them.
class katypesDecls : public declFix {
 public:
  std::vector<std::string_view> names() const override { return {"exact"}; }
  std::vector<std::string_view> words() const override { return {"exact"}; }
  bool gathers(ast::File& head) override { return imports(&head, exactPath()); }
  void gather(ast::File&, ast::Decl* d) override {
    // Any identifier of that name, with or without object, takes it.
    if (!constantTaken_ && (renameTopDecl(d, "constant", "constant") || renameUses(d, "constant", "constant"))) {
      constantTaken_ = true;
    }
  }

  bool start(ast::File& file) override {
    bool types = fixKaTypes(&file);
    const std::string oldPath = exactPath();
    if (!imports(&file, oldPath)) return types;
    ast::ImportSpec* found = firstImport(&file, oldPath);
    if (found == nullptr) return types;
    // On the tree so far, renameTop looks at the imports only.
    bool exists = renameTop(&file, "constant", "constant");
    exists = exists || constantTaken_;
    bool plainName = found->Name == nullptr || found->Name->Name == "exact";
    name_ = file.Copy(exists ? "constant_" : "constant");
    renameTop(&file, "exact", name_);
    if (file.Scope != nullptr) {
      for (auto& [key, obj] : file.Scope->Objects) {
        if (obj->Name == "exact") obj->Name = name_;
      }
    }
    rewriteImport(&file, oldPath, "ka/constant");
    if (!exists && plainName) found->Name = nullptr;
    renaming_ = true;
    return true;
  }

  bool decl(ast::File&, ast::Decl* d) override {
    if (renaming_) {
      renameTopDecl(d, "exact", name_);
      renameUses(d, "exact", name_);
    }
    return false;
  }

 private:
  bool constantTaken_ = false;
  bool renaming_ = false;
  std::string_view name_;
};

}  // namespace

std::unique_ptr<declFix> katypesByDecl() { return std::make_unique<katypesDecls>(); }

}  // namespace fix

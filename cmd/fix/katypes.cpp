// katypes: the type checker and its exact-arithmetic package moved from the
// extended libraries into the standard library, and the latter was renamed
// from exact to constant.
#include "cmd/fix/fix.h"

namespace fix {

const fix katypesFix = {
    "katypes",
    "2015-07-16",
    katypes,
    "Change imports of " + std::string(extLibHost) + "/x/tools/ka/{exact,types} to ka/{constant,types}",
    false,
    {std::string(extLibHost) + "/x/tools/ka/types", std::string(extLibHost) + "/x/tools/ka/exact"},
};

bool katypes(ast::File* file) {
  bool types = fixKaTypes(file);
  bool exact = fixKaExact(file);
  return types || exact;
}

bool fixKaTypes(ast::File* file) { return rewriteImport(file, std::string(extLibHost) + "/x/tools/ka/types", "ka/types"); }

bool fixKaExact(ast::File* file) {
  const std::string oldPath = std::string(extLibHost) + "/x/tools/ka/exact";

  // Only a file that imports the old package has a spec for the walk to
  // find; most files do not, and need no walk.
  if (!imports(file, oldPath)) return false;
  ast::ImportSpec* found = nullptr;
  walkNodes(file, [&](ast::Node* x) {
    if (found != nullptr) return;
    auto* spec = ast::As<ast::ImportSpec>(x);
    if (spec != nullptr && importPath(spec) == oldPath) found = spec;
  });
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

}  // namespace fix

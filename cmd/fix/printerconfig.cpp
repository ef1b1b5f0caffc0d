// printerconfig: key the mode and tab width of unkeyed printer.Config
// literals, so that adding fields to the record does not break them.
#include "cmd/fix/fix.h"

namespace fix {

const fix printerconfigFix = {
    "printerconfig",
    "2012-12-11",
    printerconfig,
    "Add element keys to Config composite literals.",
    false,
    {"ka/printer"},
};

bool printerconfig(ast::File* file) {
  if (!imports(file, "ka/printer")) return false;
  bool fixed = false;
  walkNodes(file, [&](ast::Node* x) {
    auto* lit = ast::As<ast::CompositeLit>(x);
    if (lit == nullptr) return;
    auto* sel = ast::As<ast::SelectorExpr>(lit->Type);
    if (sel == nullptr || !isUnresolvedName(sel->X, "printer") || sel->Sel == nullptr ||
        sel->Sel->Name != "Config") {
      return;
    }
    size_t n = lit->Elts.size();
    for (size_t i = 0; i < n; i++) {
      ast::Expr* e = lit->Elts[i];
      if (ast::As<ast::KeyValueExpr>(e) != nullptr) break;
      if (i == 0 || i == 1) {
        auto* kv = file->New<ast::KeyValueExpr>();
        kv->Key = ast::NewIdent(file, i == 0 ? "Mode" : "Tabwidth");
        kv->Value = e;
        lit->Elts[i] = kv;
      }
      fixed = true;
    }
  });
  return fixed;
}

}  // namespace fix

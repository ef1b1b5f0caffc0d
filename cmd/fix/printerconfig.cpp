// printerconfig: key the mode and tab width of unkeyed printer.Config
// literals, so that adding fields to the record does not break them.
#include <memory>

#include "cmd/fix/fix.h"

namespace fix {

const fix printerconfigFix = {
    "printerconfig",
    "2012-12-11",
    printerconfig,
    "Add element keys to Config composite literals.",
    false,
    {"ka/printer"},
    printerconfigByDecl,
};

namespace {

// keyConfigLiterals keys the printer configurations below root, whose
// nodes file owns.
bool keyConfigLiterals(ast::File* file, ast::Node* root) {
  bool fixed = false;
  walkNodes(root, [&](ast::Node* x) {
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

// Declaration by declaration: only literals change, each on its own.
class printerconfigDecls : public declFix {
 public:
  std::vector<std::string_view> names() const override { return {"printer"}; }
  std::vector<std::string_view> words() const override { return {"Config"}; }
  bool start(ast::File& file) override {
    active_ = imports(&file, "ka/printer");
    return false;
  }
  bool decl(ast::File& file, ast::Decl* d) override { return active_ && keyConfigLiterals(&file, d); }

 private:
  bool active_ = false;
};

}  // namespace

bool printerconfig(ast::File* file) {
  if (!imports(file, "ka/printer")) return false;
  return keyConfigLiterals(file, file);
}

std::unique_ptr<declFix> printerconfigByDecl() { return std::make_unique<printerconfigDecls>(); }

}  // namespace fix

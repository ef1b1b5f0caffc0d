// netipv6zone: the address records of the net package gained a zone field,
// so their unkeyed literals no longer compile; key the IP and the port,
// dropping a zero port.
#include <memory>
#include <string>

#include "cmd/fix/fix.h"

namespace fix {

const fix netipv6zoneFix = {
    "netipv6zone",
    "2012-11-26",
    netipv6zone,
    "Adapt element key to IPAddr, UDPAddr or TCPAddr composite literals.\n"
    "\n"
    "https://review.ka.dev/c/1186\n",
    false,
    {"net"},
    netipv6zoneByDecl,
};

namespace {

ast::KeyValueExpr* keyed(ast::File* file, const char* key, ast::Expr* value) {
  auto* kv = file->New<ast::KeyValueExpr>();
  kv->Key = ast::NewIdent(file, key);
  kv->Value = value;
  return kv;
}

bool isAddrRecord(std::string_view name) { return name == "IPAddr" || name == "UDPAddr" || name == "TCPAddr"; }

// keyAddrLiterals keys the address literals below root, whose nodes file
// owns.
bool keyAddrLiterals(ast::File* file, ast::Node* root) {
  bool fixed = false;
  walkNodes(root, [&](ast::Node* x) {
    auto* lit = ast::As<ast::CompositeLit>(x);
    if (lit == nullptr) return;
    auto* sel = ast::As<ast::SelectorExpr>(lit->Type);
    if (sel == nullptr || !isUnresolvedName(sel->X, "net") || sel->Sel == nullptr || !isAddrRecord(sel->Sel->Name)) {
      return;
    }
    size_t n = lit->Elts.size();
    for (size_t i = 0; i < n; i++) {
      // After a removal the later positions hold nothing to change.
      ast::Expr* e = i < lit->Elts.size() ? lit->Elts[i] : nullptr;
      if (ast::As<ast::KeyValueExpr>(e) != nullptr) break;
      if (i == 0) {
        lit->Elts[0] = keyed(file, "IP", e);
      } else if (i == 1) {
        auto* port = ast::As<ast::BasicLit>(e);
        if (port != nullptr && port->Value == "0") {
          lit->Elts.erase(lit->Elts.begin() + 1);
        } else {
          lit->Elts[1] = keyed(file, "Port", e);
        }
      }
      fixed = true;
    }
  });
  return fixed;
}

// Declaration by declaration: only literals change, each on its own.
class netipv6zoneDecls : public declFix {
 public:
  std::vector<std::string_view> names() const override { return {"net"}; }
  std::vector<std::string_view> words() const override { return {"IPAddr", "UDPAddr", "TCPAddr"}; }
  bool start(ast::File& file) override {
    active_ = imports(&file, "net");
    return false;
  }
  bool decl(ast::File& file, ast::Decl* d) override { return active_ && keyAddrLiterals(&file, d); }

 private:
  bool active_ = false;
};

}  // namespace

bool netipv6zone(ast::File* file) {
  if (!imports(file, "net")) return false;
  return keyAddrLiterals(file, file);
}

std::unique_ptr<declFix> netipv6zoneByDecl() { return std::make_unique<netipv6zoneDecls>(); }

}  // namespace fix

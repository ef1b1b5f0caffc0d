// context: the context package moved from the extended libraries into the
// standard library. Disabled, because the two packages' types differ and
// code may rely on the old ones.
#include <memory>

#include "cmd/fix/fix.h"

namespace fix {

const fix contextFix = {
    "context",
    "2016-09-09",
    ctxfix,
    "Change imports of " + std::string(extLibHost) + "/x/net/context to context",
    true,
    {std::string(extLibHost) + "/x/net/context"},
    contextByDecl,
};

bool ctxfix(ast::File* file) { return rewriteImport(file, std::string(extLibHost) + "/x/net/context", "context"); }

namespace {

// Only the imports change.
class contextDecls : public declFix {
 public:
  // The declarations never change.
  std::vector<std::string_view> words() const override { return {}; }
  bool start(ast::File& file) override { return ctxfix(&file); }
  bool decl(ast::File&, ast::Decl*) override { return false; }
};

}  // namespace

std::unique_ptr<declFix> contextByDecl() { return std::make_unique<contextDecls>(); }

}  // namespace fix

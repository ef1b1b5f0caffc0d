// context: the context package moved from the extended libraries into the
// standard library. Disabled, because the two packages' types differ and
// code may rely on the old ones.
#include "cmd/fix/fix.h"

namespace fix {

const fix contextFix = {
    "context",
    "2016-09-09",
    ctxfix,
    "Change imports of " + std::string(extLibHost) + "/x/net/context to context",
    true,
    {std::string(extLibHost) + "/x/net/context"},
};

bool ctxfix(ast::File* file) { return rewriteImport(file, std::string(extLibHost) + "/x/net/context", "context"); }

}  // namespace fix

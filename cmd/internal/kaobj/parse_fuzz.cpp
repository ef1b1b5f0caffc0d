// Parse must end every input with a package or an error, never a crash,
// a hang or an allocation the input cannot justify.
#include <cstddef>
#include <cstdint>

#include "cmd/internal/kaobj/kaobj.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kaobj::BytesInput in(data, size);
  auto r = kaobj::Parse(in, "fuzz/pkg.x");
  if (!r.err) {
    // Every symbol's text forms must be computable.
    for (const auto& s : r.value->Syms) {
      (void)s->String();
      (void)kaobj::String(s->Kind);
      for (const auto& rel : s->Reloc) (void)rel.String(0);
    }
  }
  return 0;
}

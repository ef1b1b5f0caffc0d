// The reader of native archives, and the format readers behind it, must
// end every input with a result or an error, and what they report must fit
// the input: members inside the file, member names bounded by its size,
// no more symbols than the members have room for.
#include <cstddef>
#include <cstdint>

#include "cmd/internal/objfile/archive.h"
#include "lib/ar/ar.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io::BytesReader r(data, size);
  auto members = ar::Members(r, size);
  if (members.err) return 0;
  size_t names = 0;
  for (const ar::Member& m : members.value) {
    if (m.Offset > size || m.Size > size - m.Offset) __builtin_trap();
    names += m.Name.size();
  }
  if (names > 4 * size + 4096) __builtin_trap();

  auto f = objfile::newNativeArchive(r, size);
  if (f.err) return 0;
  auto syms = f.value->symbols();
  if (!syms.err) {
    if (syms.value.size() > size / 16) __builtin_trap();
    for (const auto& s : syms.value)
      if (s.Code == 0) __builtin_trap();
    objfile::sortByAddr(syms.value);
  }
  (void)f.value->kaarch();
  (void)f.value->text();
  (void)f.value->pcln();
  (void)f.value->dwarf();
  return 0;
}

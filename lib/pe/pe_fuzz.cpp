// The PE reader must end every input with a result or an error, and what
// it reports must fit the input: contents within the file, no more symbol
// records than the file has room for, names and debugging bytes bounded by
// the file's size.
#include <cstddef>
#include <cstdint>

#include "lib/pe/pe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io::BytesReader r(data, size);
  auto parsed = pe::File::NewFile(r, size);
  if (parsed.err) return 0;
  const pe::File& f = *parsed.value;
  if (f.Sections().size() != f.Header().NumberOfSections) __builtin_trap();
  for (const pe::Section& s : f.Sections()) {
    auto d = f.Data(s);
    if (d.err || d.value.size() > size) __builtin_trap();
  }
  (void)f.SectionByName(".text");
  const auto& syms = f.Symbols();
  if (!syms.err) {
    if (syms.value.size() * 18 > size) __builtin_trap();
    size_t names = 0;
    for (const pe::Symbol& s : syms.value) names += s.Name.size();
    if (names > 4 * size + 4096) __builtin_trap();
  }
  auto dw = f.DWARF();
  if (!dw.err) {
    size_t total = 0;
    for (const auto& s : dw.value.Sections()) total += s.Bytes.size();
    if (total > size) __builtin_trap();
  }
  return 0;
}

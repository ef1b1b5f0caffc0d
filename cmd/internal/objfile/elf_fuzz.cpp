// The ELF reader and adapter must end every input with a result or an
// error: no crash, no hang, no allocation the input cannot justify.
#include <cstddef>
#include <cstdint>

#include "cmd/internal/objfile/elf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto raw = objfile::newElfFile(std::make_unique<io::BytesReader>(data, size), size);
  if (raw.err) return 0;
  objfile::rawFile& f = *raw.value;
  auto syms = f.symbols();
  if (!syms.err) {
    for (const auto& s : syms.value) {
      if (s.Code == 0) __builtin_trap();
    }
    objfile::sortByAddr(syms.value);
  }
  (void)f.kaarch();
  (void)f.loadAddress();
  (void)f.pcln();
  (void)f.text();
  (void)f.dwarf();
  return 0;
}

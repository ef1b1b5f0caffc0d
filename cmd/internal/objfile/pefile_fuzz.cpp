// The PE adapter over any input: every operation ends with a result or an
// error, and what it reports fits the input.
#include <cstddef>
#include <cstdint>

#include "cmd/internal/objfile/pe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (bool object : {false, true}) {
    auto r = std::make_unique<io::BytesReader>(data, size);
    auto f = object ? objfile::newCOFFFile(std::move(r), size) : objfile::newPEFile(std::move(r), size);
    if (f.err) continue;
    objfile::rawFile& raw = *f.value;
    auto syms = raw.symbols();
    if (!syms.err) {
      if (syms.value.size() > size / 18) __builtin_trap();
      for (const auto& s : syms.value)
        if (s.Code == 0) __builtin_trap();
    }
    auto p = raw.pcln();
    if (p.value.symtab.size() > size || p.value.pclntab.size() > size) __builtin_trap();
    auto t = raw.text();
    if (t.value.text.size() > size) __builtin_trap();
    auto c = raw.codeSections();
    if (!c.err) {
      for (const auto& cs : c.value.Syms) {
        if (cs.Section >= int(c.value.Sections.size())) __builtin_trap();
        if (cs.Section >= 0) {
          const auto& sec = c.value.Sections[size_t(cs.Section)];
          if (cs.Addr < sec.Addr || cs.Addr - sec.Addr >= sec.Data.size()) __builtin_trap();
        }
      }
    }
    (void)raw.kaarch();
    (void)raw.dwarf();
  }
  return 0;
}

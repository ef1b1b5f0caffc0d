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
  // Every code symbol lies inside the bytes of the section it names.
  auto code = f.codeSections();
  if (!code.err) {
    for (const auto& s : code.value.Syms) {
      if (s.Section < -1 || s.Section >= int(code.value.Sections.size())) __builtin_trap();
      if (s.Code != (s.Section >= 0)) __builtin_trap();
      if (s.Section < 0) continue;
      const auto& sec = code.value.Sections[size_t(s.Section)];
      if (s.Addr < sec.Addr || s.Addr - sec.Addr >= sec.Data.size()) __builtin_trap();
    }
  }
  return 0;
}

// Listing arbitrary bytes with every decoder terminates, covers every byte
// exactly once and never reads outside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cmd/disasm/disasm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const char* const arches[] = {"386", "amd64", "arm", "ppc64", "ppc64le", "x86-16"};
  const char* arch = arches[data[0] % 6];
  bool plain = data[0] & 0x80;
  disasm::decoder d = disasm::findDecoder(arch, plain);
  if (d.fn == nullptr) std::abort();
  disasm::Output o;
  disasm::listCode(d, std::span(data + 1, size - 1), 0xFFFFFFF0, nullptr, o);
  const std::string& out = o.out;
  // Each line holds the bytes it covers as hexadecimal digits in its second field.
  size_t digits = 0;
  for (size_t pos = 0; pos < out.size();) {
    size_t tab1 = out.find('\t', pos), tab2 = out.find('\t', tab1 + 1), nl = out.find('\n', pos);
    if (tab1 == std::string::npos || tab2 == std::string::npos || nl == std::string::npos)
      std::abort();
    digits += tab2 - tab1 - 1;
    pos = nl + 1;
  }
  if (digits != 2 * (size - 1)) std::abort();
  return 0;
}

// Formats arbitrary input and, when it is a valid file, checks what the
// formatter promises: the printed text parses, printing it again changes
// nothing, and it holds the same tokens as the input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/ka/format/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  format::testing::CheckFormatted(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}

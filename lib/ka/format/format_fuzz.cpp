// Parses arbitrary input and, when it is a valid file, checks that its
// printed form parses again and prints the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/ka/format/format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  std::string once;
  if (format::Source(src, once, "fuzz.ka")) return 0;
  std::string twice;
  if (errors::Error err = format::Source(once, twice, "fuzz.ka")) {
    std::fprintf(stderr, "printed text does not parse: %s\n--- printed\n%s\n", err.message().c_str(), once.c_str());
    std::abort();
  }
  if (once != twice) {
    std::fprintf(stderr, "printing is not idempotent\n--- once\n%s\n--- twice\n%s\n", once.c_str(), twice.c_str());
    std::abort();
  }
  return 0;
}

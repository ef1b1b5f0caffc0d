// Runs the command's work on one file twice over arbitrary source: with
// its own printer, where it works a declaration at a time and reuses what
// that printer gave, and with the same printer unknown to it, where it
// takes every step on the whole tree. The messages, errors and new text
// must be the same.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmd/fix/fix.h"

namespace {

errors::Result<std::string> samePrint(token::FileSet& fset, const ast::File& file) {
  return fix::kafmtFile(fset, file);
}

[[noreturn]] void fail(const char* what, const std::string& src, const std::string& a, const std::string& b) {
  std::fprintf(stderr, "%s\n--- input\n%s\n--- reused\n%s\n--- every step\n%s\n", what, src.c_str(), a.c_str(),
               b.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    fix::registerAll();
    std::stable_sort(fix::fixes.begin(), fix::fixes.end(), fix::byDate());
    fix::force = fix::makeNameSet("context");
    return true;
  }();
  (void)ready;
  const std::string src(reinterpret_cast<const char*>(data), size);
  std::string a = src, b = src;
  std::string logA, logB, textA, textB;
  errors::Error errA = fix::fixSource("fuzz.ka", a, false, fix::kafmtFile, &logA, &textA);
  errors::Error errB = fix::fixSource("fuzz.ka", b, false, samePrint, &logB, &textB);
  if (logA != logB) fail("the fixes named differ", src, logA, logB);
  if (static_cast<bool>(errA) != static_cast<bool>(errB)) fail("one run failed", src, errA.message(), errB.message());
  if (errA && errA.message() != errB.message()) fail("the errors differ", src, errA.message(), errB.message());
  if (textA != textB) fail("the new texts differ", src, textA, textB);
  return 0;
}

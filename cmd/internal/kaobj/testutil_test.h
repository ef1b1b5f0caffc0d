// Helpers shared by the reader's tests.
#pragma once

#include <string>

#include "cmd/internal/kaobj/kaobj.h"
#include "cmd/internal/kaobj/kaobjtest/encoder.h"

namespace kaobj {

inline errors::Result<std::unique_ptr<Package>> parseBytes(const std::string& b,
                                                           const std::string& importPath = "") {
  BytesInput in(b.data(), b.size());
  return Parse(in, importPath);
}

// The error text of parsing b, or "ok".
inline std::string parseError(const std::string& b) {
  auto r = parseBytes(b);
  return r.err ? r.err.message() : "ok";
}

}  // namespace kaobj

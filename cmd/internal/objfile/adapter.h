// What the format adapters have in common: each parses random-access data
// with its reader and wraps the result, its opener hands it the whole open
// file, and the formats that record no symbol sizes share one size rule.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "cmd/internal/objfile/objfile.h"
#include "lib/errors/errors.h"
#include "lib/io/io.h"

namespace objfile {

// newFileFunc parses the size bytes read through r into an adapter, which
// keeps r.
using newFileFunc = errors::Result<std::unique_ptr<rawFile>> (*)(std::unique_ptr<io::ReaderAt> r, uint64_t size);

// openWhole hands newFile the whole of f, read at absolute offsets so that
// the file's own position is left alone.
errors::Result<std::unique_ptr<rawFile>> openWhole(io::File& f, newFileFunc newFile);

// adapt is the newFileFunc of an adapter that takes the reader and what
// Format::NewFile parsed from it, with no checks of its own.
template <class Adapter, class Format>
errors::Result<std::unique_ptr<rawFile>> adapt(std::unique_ptr<io::ReaderAt> r, uint64_t size) {
  auto parsed = Format::NewFile(*r, size);
  if (parsed.err) return parsed.err;
  return std::unique_ptr<rawFile>(new Adapter(std::move(r), std::move(parsed.value)));
}

// sizeToNextAddress gives each symbol the distance from its address to
// the next greater address among syms, or 0 for the last (see uint64s).
void sizeToNextAddress(std::vector<Sym>& syms);

}  // namespace objfile

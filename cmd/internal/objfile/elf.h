// The ELF adapter over any random-access data, for callers that hold the
// bytes already; openElf is this over the open file.
#pragma once

#include <cstdint>
#include <memory>

#include "cmd/internal/objfile/objfile.h"
#include "lib/io/io.h"

namespace objfile {

// newElfFile parses the size bytes read through r, which the adapter keeps.
errors::Result<std::unique_ptr<rawFile>> newElfFile(std::unique_ptr<io::ReaderAt> r, uint64_t size);

}  // namespace objfile

// The Mach-O adapter over any random-access data, for callers that hold
// the bytes already; openMacho is this over the open file.
#pragma once

#include <cstdint>
#include <memory>

#include "cmd/internal/objfile/objfile.h"
#include "lib/io/io.h"

namespace objfile {

// newMachoFile parses the size bytes read through r, which the adapter keeps.
errors::Result<std::unique_ptr<rawFile>> newMachoFile(std::unique_ptr<io::ReaderAt> r, uint64_t size);

}  // namespace objfile

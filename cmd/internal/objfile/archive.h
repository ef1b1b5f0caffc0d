// Archives of native objects, as the system's archiver makes them. Open
// tries them only after every format opener has declined the file.
#pragma once

#include <cstdint>
#include <memory>

#include "cmd/internal/objfile/objfile.h"
#include "lib/io/io.h"

namespace objfile {

// openNativeArchive takes an archive whose every member is an object one
// of the format readers accepts.
errors::Result<std::unique_ptr<rawFile>> openNativeArchive(io::File& f);

// newNativeArchive is openNativeArchive over any random-access data of
// size bytes; r must outlive the adapter.
errors::Result<std::unique_ptr<rawFile>> newNativeArchive(io::ReaderAt& r, uint64_t size);

}  // namespace objfile

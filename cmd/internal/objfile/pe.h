// The PE adapter over any random-access data: images for openPE, and bare
// COFF objects for the members of native archives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cmd/internal/objfile/objfile.h"
#include "lib/io/io.h"
#include "lib/pe/pe.h"

namespace objfile {

// newPEFile parses the size bytes read through r, which the adapter keeps.
// A file without an optional header is refused with "unrecognized PE
// format".
errors::Result<std::unique_ptr<rawFile>> newPEFile(std::unique_ptr<io::ReaderAt> r, uint64_t size);

// newCOFFFile takes a bare COFF object of a known machine, the kind an
// archive holds; without an optional header its image base is 0, so its
// symbols keep their section offsets.
errors::Result<std::unique_ptr<rawFile>> newCOFFFile(std::unique_ptr<io::ReaderAt> r, uint64_t size);

// findPESymbol returns the first symbol record named name, which must lie
// in one of the file's sections.
errors::Result<const pe::Symbol*> findPESymbol(const pe::File& f, const std::string& name);

// loadPETable returns the bytes of a section between the start symbol
// sname and the end symbol ename.
errors::Result<std::vector<uint8_t>> loadPETable(const pe::File& f, const std::string& sname,
                                                 const std::string& ename);

}  // namespace objfile

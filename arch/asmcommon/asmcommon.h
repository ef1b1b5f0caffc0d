// What the instruction decoders share with each other and with the code
// listings over them: the symbol look-up their printers take, and the error
// of an instruction cut short.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "lib/errors/errors.h"

namespace asmcommon {

// SymLookup maps an address to the name and start address of the symbol
// holding it; an empty name means that no symbol holds the address. An
// empty SymLookup knows no symbols.
using SymLookup = std::function<std::pair<std::string, uint64_t>(uint64_t addr)>;

// ErrTruncated is "truncated instruction": the bytes end inside an
// instruction. It is built on first use, so decoders may return it while
// the program starts.
const errors::Error& ErrTruncated();

}  // namespace asmcommon

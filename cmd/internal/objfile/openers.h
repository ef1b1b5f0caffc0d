// The format adapters' openers, in the order Open offers a file to them.
// Each takes the open file and returns its adapter, or an error when the
// file is not of its format. The ELF, Mach-O, PE and Plan 9 openers read at
// absolute offsets and leave the file's position alone; the toolchain
// object opener reads from the current position, still the start of the
// file when it runs second.
#pragma once

#include <array>
#include <memory>

#include "cmd/internal/objfile/objfile.h"
#include "lib/errors/errors.h"
#include "lib/io/io.h"

namespace objfile {

using openerFunc = errors::Result<std::unique_ptr<rawFile>> (*)(io::File& f);

errors::Result<std::unique_ptr<rawFile>> openElf(io::File& f);
errors::Result<std::unique_ptr<rawFile>> openKaobj(io::File& f);
errors::Result<std::unique_ptr<rawFile>> openMacho(io::File& f);
errors::Result<std::unique_ptr<rawFile>> openPE(io::File& f);
errors::Result<std::unique_ptr<rawFile>> openPlan9(io::File& f);

// The list is fixed when the program is built.
inline constexpr std::array<openerFunc, 5> openers = {openElf, openKaobj, openMacho, openPE, openPlan9};

}  // namespace objfile

// Running the cross-built 32-bit Windows programs under wine beside the
// native ones, for the tests that compare them.
#pragma once

#include <string>
#include <vector>

#include "lib/testutil/peer.h"
#include "lib/testutil/testutil.h"

namespace testutil {

struct Wine {
  std::string bin;     // the folder of the .exe files
  std::string prefix;  // the wine configuration they run in
  // Why the programs cannot be run, empty when they can.
  std::string missing;

  // Run starts bin/<program>.exe under wine with args, as RunShell does.
  Result Run(const std::string& program, const std::vector<std::string>& args, RunOptions opts = {}) const;
};

// FindWine looks for the Windows build of the tree at sourceDir (or the
// folder KA_WINDOWS_BIN names) and for wine, and readies wine's
// configuration on first use.
Wine FindWine(const std::string& sourceDir);

// KA_NEED_WINE ends the test when the Windows programs cannot be run: a
// skip, or a failure under CI, as for any missing peer.
#define KA_NEED_WINE(w) KA_PEER_UNAVAILABLE((w).missing)

// LargeAddressAware tells whether the Windows program at path is marked
// as able to use more than 2 GB of addresses.
bool LargeAddressAware(const std::string& path);

// WriteSparseElf writes a small 64-bit ELF object whose section named
// name (".symtab" or ".text") claims size bytes of zeros. The file is
// sparse: the bytes are only a hole at its end.
void WriteSparseElf(const std::string& path, const std::string& name, uint64_t size);

}  // namespace testutil

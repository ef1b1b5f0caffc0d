// A reader of native `ar` archives, the kind the system's archiver makes
// from object files: the member headers, with the two long-name
// conventions resolved (a "//" table of names and "/123" references to
// it; "#1/17" with the name's bytes before the contents), and the symbol
// index members left out. Offsets, sizes and name references are checked
// against the file, and the names together are bounded by its size.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/errors/errors.h"
#include "lib/io/io.h"

namespace ar {

// The signature that starts every archive.
inline constexpr char Magic[] = "!<arch>\n";

// Member is one member that holds a file: its name and where its contents
// lie in the archive.
struct Member {
  std::string Name;
  uint64_t Offset = 0;  // of the contents, a long name kept before them excluded
  uint64_t Size = 0;
};

// Members walks the archive read through r, which holds size bytes, and
// returns its file members in order.
errors::Result<std::vector<Member>> Members(io::ReaderAt& r, uint64_t size);

}  // namespace ar

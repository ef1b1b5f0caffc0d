// Checks that committed generated sources are what their generators make
// of the readable lists today, without writing the tree.
#pragma once

#include <string>

namespace testutil {

// RegeneratedDifferences runs the generator gen/<script> of the folder dir
// (python3, from the gen folder) on a scratch copy of dir/gen, where it
// writes its outputs into the copy's parent as it would into dir. It
// returns one line per output that differs from, or is missing in, dir,
// or the generator's complaint; empty when every output matches.
std::string RegeneratedDifferences(const std::string& dir, const std::string& script = "gen.py");

}  // namespace testutil

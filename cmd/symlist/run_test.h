// Running the built command the way a user would, in a folder of fixtures
// so that the file names it prints stay short. With merged set, standard
// error goes to the same place as the listing.
#pragma once

#include <string>

#include "lib/testutil/testutil.h"

namespace symlist {

inline testutil::Result runIn(const std::string& dir, const std::string& args, bool merged = false) {
  return testutil::RunShell(testutil::ShellQuote(KA_BIN_DIR "/symlist") + " " + args, {.dir = dir, .merged = merged});
}

}  // namespace symlist

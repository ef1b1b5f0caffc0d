// Starting other programs. Arguments go to the program directly, as a
// list; no shell ever sees them.
#pragma once

#include <string>
#include <vector>

#include "lib/errors/errors.h"

namespace os {

// LookPath finds an executable named file in the directories of the
// search path (PATH), in order. On Windows it also tries the names with
// ".com" and ".exe" added, and never looks in the current folder unless
// PATH names it. A name that contains a path separator is checked as it
// is.
errors::Result<std::string> LookPath(const std::string& file);

// CombinedOutput runs program (looked up with LookPath) with args and
// waits for it. Its standard output and standard error go into one pipe,
// so the returned text holds both in the order they were written. err is
// set when the program could not be started ("exec <name>: ...") or ended
// with a status other than 0 ("exit status N"); value holds what it wrote
// either way.
errors::Result<std::string> CombinedOutput(const std::string& program, const std::vector<std::string>& args);

}  // namespace os

// The formatter: prints Ka source files in the standard layout, lists the
// files whose layout differs, rewrites them or shows the difference.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/errors.h"

namespace kafmt {

// formatter prints src, the text of filename, in the standard layout into
// out.
using formatter = errors::Error (*)(const std::string& src, std::string& out, const std::string& filename);

// run is the command over args (without the program name); it returns the
// exit status. format prints each file (tests hand in a faulty one).
int run(const std::vector<std::string>& args);
int run(const std::vector<std::string>& args, formatter format);

}  // namespace kafmt

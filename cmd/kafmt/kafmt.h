// The formatter: prints Ka source files in the standard layout, lists the
// files whose layout differs, rewrites them or shows the difference.
#pragma once

#include <string>
#include <vector>

namespace kafmt {

// run is the command over args (without the program name); it returns the
// exit status.
int run(const std::vector<std::string>& args);

}  // namespace kafmt

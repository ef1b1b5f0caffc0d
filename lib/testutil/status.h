// The exit status of a program run by std::system. Private to this folder.
#pragma once

namespace testutil {

// exitStatus decodes the value std::system returns: the program's exit
// status, or -1 when it did not exit normally.
int exitStatus(int rc);

}  // namespace testutil

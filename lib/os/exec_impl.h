// The system's half of LookPath and CombinedOutput (exec_posix.cpp,
// exec_windows.cpp); exec.cpp holds what is the same everywhere. Private
// to this folder.
#pragma once

#include <string>
#include <vector>

#include "lib/os/exec.h"

namespace os {

// pathChars are the characters that make a program name a path, which is
// checked as it stands instead of being looked for.
extern const char* const pathChars;

// searchDirs lists the directories to look in, in order.
std::vector<std::string> searchDirs();

// findExecutable tells whether path, or path with an extension the system
// adds, names an executable file, and sets out to that name.
bool findExecutable(const std::string& path, std::string& out);

// startCombined runs the program found at path, as CombinedOutput does.
errors::Result<std::string> startCombined(const std::string& program, const std::string& path, const std::vector<std::string>& args);

// splitList cuts a list of paths at sep, keeping empty elements.
std::vector<std::string> splitList(const std::string& list, char sep);

}  // namespace os

// What the Windows side of this folder shares: conversions between UTF-8
// names and the system's wide ones, and the system's error numbers as the
// messages the rest of the code prints. Private to this folder; Windows
// only.
#pragma once

#include <string>

#include "lib/errors/errors.h"

namespace os {

std::wstring widen(const std::string& s);
std::string narrow(const std::wstring& w);

// winPath is the wide name for path that the system calls take. A path
// too long for the plain form (and not already in the \\?\ form) is made
// absolute and given the \\?\ prefix, which lifts the limit of 260
// characters.
std::wstring winPath(const std::string& path);

// errnoOf maps a system error code to the errno value of the same cause,
// 0 when there is none.
int errnoOf(unsigned long code);

// winError makes "<op> <name>: <reason>" from a system error code, with the
// reason worded as SysError words it.
errors::Error winError(const std::string& op, const std::string& name, unsigned long code);

}  // namespace os

// Conversions between the UTF-8 names the rest of the code uses and the
// system's own path type. Private to this folder.
#pragma once

#include <filesystem>
#include <string>

namespace os {

std::filesystem::path nativePath(const std::string& name);
std::string fromNative(const std::filesystem::path& p);

}  // namespace os

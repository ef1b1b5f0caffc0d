// Formatting helpers: printf-style formatting into a string, and the quoted
// form of a text with the escapes the tools print.
#pragma once

#include <cstdarg>
#include <string>
#include <string_view>

namespace fmt {

// Sprintf formats like std::snprintf into a new string.
std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Vsprintf(const char* format, va_list args);

// Quote returns s in double quotes, with \a \b \f \n \r \t \v \\ \" escaped,
// other control bytes and invalid UTF-8 as \xNN, and printable UTF-8 kept.
std::string Quote(std::string_view s);

}  // namespace fmt

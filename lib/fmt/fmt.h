// Formatting helpers: printf-style formatting into a string, and the quoted
// form of a text with the escapes the tools print.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace fmt {

// Sprintf formats like std::snprintf into a new string.
std::string Sprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Vsprintf(const char* format, va_list args);

// Quote returns s in double quotes, with \a \b \f \n \r \t \v \\ \" escaped,
// other ASCII control bytes and invalid UTF-8 as \xNN, characters beyond
// ASCII that do not print (other controls, format characters, spaces other
// than the blank, private use, unassigned code points) as \uNNNN or
// \UNNNNNNNN, and printable UTF-8 kept.
std::string Quote(std::string_view s);

// IsPrint reports whether the character prints as itself in a quoted text:
// a letter, mark, number, punctuation or symbol of the Unicode tables, or
// the ASCII blank (utf8::IsPrint).
bool IsPrint(char32_t r);

// AppendHex appends v in lower-case hexadecimal without prefix, right-
// aligned with blanks in at least width columns (like "%*llx").
void AppendHex(std::string& out, uint64_t v, int width = 0);

// AppendInt appends v in decimal, right-aligned with blanks in at least
// width columns (like "%*lld").
void AppendInt(std::string& out, int64_t v, int width = 0);

// AppendPadded appends s right-aligned with blanks in at least width
// columns (like "%*s").
void AppendPadded(std::string& out, std::string_view s, int width);

// AppendRune appends the UTF-8 form of r; a value that is no character
// gives U+FFFD.
void AppendRune(std::string& out, char32_t r);

}  // namespace fmt

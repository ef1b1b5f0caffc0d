// Quoting and unquoting of Ka string and rune literals.
#pragma once

#include <string>
#include <string_view>

#include "lib/errors/errors.h"

namespace literal {

// ErrSyntax is the error of a text that is not a valid literal: "invalid syntax".
extern const errors::Error ErrSyntax;

// Unquote returns the value of a string literal (interpreted "..." or raw
// `...`) or rune literal ('x'), given its source text with quotes. A rune
// literal's value is the UTF-8 encoding of its character (or the byte for
// \x and octal escapes). Fails with ErrSyntax.
errors::Result<std::string> Unquote(std::string_view text);

// Quote returns a double-quoted interpreted literal that unquotes to
// exactly the bytes of value: printable characters as themselves, the
// usual escapes for the others, \xNN for invalid bytes.
std::string Quote(std::string_view value);

// UnquoteChar decodes the first character or escape of s, a literal's
// inside with the given quote character ('"' or '\''). On success it
// stores the character in *r, whether it was a single byte value from an
// \x or octal escape in *isByte, and the rest of s in *tail.
bool UnquoteChar(std::string_view s, char quote, char32_t* r, bool* isByte, std::string_view* tail);

// IsImportPath tells whether path, the value of an import spec's literal,
// may name a package: not empty, and valid UTF-8 of graphic characters
// that are neither spaces nor one of !"#$%&'()*,:;<=>?[\]^`{|}. The parser
// rejects any other path, and the printer writes only such a path in its
// own quoting.
bool IsImportPath(std::string_view path);

}  // namespace literal

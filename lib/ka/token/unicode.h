// The UTF-8 and Unicode class helpers of lib/utf8, under the names the Ka
// layer has always used.
#pragma once

#include <string_view>

#include "lib/utf8/utf8.h"

namespace token {

using utf8::MaxRune;
using utf8::RuneError;
using utf8::RuneSelf;

using utf8::AppendRune;
using utf8::DecodeLastRune;
using utf8::DecodeRune;
using utf8::ValidUTF8;

using utf8::IsDigit;
using utf8::IsGraphic;
using utf8::IsLetter;
using utf8::IsPrint;
using utf8::IsSpace;
using utf8::IsUpper;

// RuneCount is the number of characters of s, an invalid byte counting one.
inline int RuneCount(std::string_view s) { return static_cast<int>(utf8::RuneCount(s)); }

}  // namespace token

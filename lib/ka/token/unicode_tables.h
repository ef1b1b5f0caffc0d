// Range tables of Unicode classes, generated into unicode_tables.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

namespace token {

struct Range {
  uint32_t Lo, Hi;
};

struct RangeTable {
  const Range* R;
  size_t N;
};

enum UnicodeClass { kClassLetter, kClassUpper, kClassDigit, kClassPrint, kClassGraphic, kClassSpace };

// Indexed by UnicodeClass.
extern const RangeTable kTables[];

}  // namespace token

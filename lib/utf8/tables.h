// Range tables of Unicode classes, generated into tables.cpp (gen_tables.py).
#pragma once

#include <cstddef>
#include <cstdint>

namespace utf8 {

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

}  // namespace utf8

// Visitor receives the entries a reader decodes one by one, so that a
// caller keeping only some of them, or keeping them in its own form, never
// holds the reader's full list.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "lib/errors/errors.h"

namespace io {

template <class Entry>
class Visitor {
 public:
  virtual ~Visitor() = default;
  // Count is called at most once, before the entries, with their number,
  // by readers that know it up front.
  virtual void Count(size_t n) {}
  // Visit may take the entry's contents; the reader does not use them again.
  virtual void Visit(Entry& e) = 0;
};

// Collect builds the full list from visit, which hands a Visitor every
// entry and returns the reader's error.
template <class Entry, class VisitFunc>
errors::Result<std::vector<Entry>> Collect(VisitFunc visit) {
  struct collector : Visitor<Entry> {
    std::vector<Entry> out;
    void Count(size_t n) override { out.reserve(n); }
    void Visit(Entry& e) override { out.push_back(std::move(e)); }
  } c;
  if (auto err = visit(c)) return err;
  return std::move(c.out);
}

}  // namespace io

// Debugging data as the object readers hand it over: the bytes of each
// debugging section, kept under the section's name for a reader of the
// debugging information itself. Nothing here interprets the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lib/errors/errors.h"

namespace dwarf {

struct Section {
  std::string Name;  // as the object file names it, ".debug_info" say
  std::vector<uint8_t> Bytes;
  bool Compressed = false;  // the bytes are still in the file's compressed form
};

class Data {
 public:
  Data() = default;
  explicit Data(std::vector<Section> sections) : sections_(std::move(sections)) {}

  const std::vector<Section>& Sections() const { return sections_; }

  // Find returns the section called name, or null. Names are matched with
  // or without the leading "." and "debug_": Find("info") finds
  // ".debug_info".
  const Section* Find(std::string_view name) const;

 private:
  std::vector<Section> sections_;
};

// IsDebugSection reports whether an object file's section name belongs to
// the debugging data (".debug_*", or ".zdebug_*" in the older compressed
// form), and gives the short name ("info" for ".debug_info").
bool IsDebugSection(std::string_view name, std::string_view* shortName = nullptr);

// ErrNoData is returned by readers for a file without debugging information.
extern const errors::Error ErrNoData;

}  // namespace dwarf

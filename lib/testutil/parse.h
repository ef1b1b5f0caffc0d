// Scaffolding for the format readers' tests: a file's bytes from disk, and
// a parse of bytes in memory that keeps them and their reader alive as
// long as the parsed file, so a parse of a temporary stays valid.
#pragma once

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/errors/errors.h"
#include "lib/io/io.h"

namespace testutil {

// Bytes reads the whole file at path; a file that cannot be read is empty.
inline std::vector<uint8_t> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

template <class File>
struct Parsed {
  std::shared_ptr<const std::vector<uint8_t>> bytes;
  std::unique_ptr<io::BytesReader> r;
  std::unique_ptr<File> f;  // null when err is set
  errors::Error err;
};

// Parse hands data to File::NewFile.
template <class File>
Parsed<File> Parse(std::vector<uint8_t> data) {
  Parsed<File> p;
  p.bytes = std::make_shared<const std::vector<uint8_t>>(std::move(data));
  p.r = std::make_unique<io::BytesReader>(p.bytes->data(), p.bytes->size());
  auto f = File::NewFile(*p.r, p.bytes->size());
  p.f = std::move(f.value);
  p.err = f.err;
  return p;
}

}  // namespace testutil

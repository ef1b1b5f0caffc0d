// What the object reader reads from: a byte stream with a movable
// position, over an open file or over bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/errors/errors.h"
#include "lib/io/io.h"

namespace kaobj {

class Input {
 public:
  virtual ~Input() = default;
  // Read returns up to len bytes from the current position; 0 and io::EOF_
  // at the end.
  virtual errors::Result<size_t> Read(void* p, size_t len) = 0;
  // Seek moves the position and returns the new one.
  virtual errors::Result<int64_t> Seek(int64_t off, io::Whence whence) = 0;
};

class FileInput : public Input {
 public:
  explicit FileInput(io::File& f) : f_(f) {}
  errors::Result<size_t> Read(void* p, size_t len) override { return f_.Read(p, len); }
  errors::Result<int64_t> Seek(int64_t off, io::Whence whence) override { return f_.Seek(off, whence); }

 private:
  io::File& f_;
};

class BytesInput : public Input {
 public:
  BytesInput(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  errors::Result<size_t> Read(void* p, size_t len) override;
  errors::Result<int64_t> Seek(int64_t off, io::Whence whence) override;

 private:
  const uint8_t* data_;
  size_t size_;
  int64_t pos_ = 0;
};

}  // namespace kaobj

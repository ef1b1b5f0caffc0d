// Files as the readers see them: random access at absolute offsets, plus a
// sequential position for readers that stream. Sentinel errors for the end
// of input are shared by every reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "lib/errors/errors.h"

namespace io {

// End of input where input may end: "EOF".
extern const errors::Error EOF_;
// End of input inside a structure: "unexpected EOF".
extern const errors::Error ErrUnexpectedEOF;

// ReaderAt reads len bytes at absolute offset off into p, without moving any
// sequential position, and gives the number of bytes read. Fewer than len
// bytes come with an error (EOF_ when off is at or past the end).
class ReaderAt {
 public:
  virtual ~ReaderAt() = default;
  virtual errors::Result<size_t> ReadAt(void* p, size_t len, int64_t off) = 0;
};

// Reader reads up to len bytes from the current position. It returns 0 and
// EOF_ at the end of input.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual errors::Result<size_t> Read(void* p, size_t len) = 0;
};

enum class Whence { Start, Current, End };

// An open file. Not copyable; closed by its destructor if not before.
class File : public ReaderAt, public Reader {
 public:
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens path for reading.
  static errors::Result<std::unique_ptr<File>> Open(const std::string& path);

  const std::string& Name() const { return name_; }
  errors::Result<size_t> ReadAt(void* p, size_t len, int64_t off) override;
  errors::Result<size_t> Read(void* p, size_t len) override;
  // Seek moves the sequential position and returns it.
  errors::Result<int64_t> Seek(int64_t off, Whence whence);
  // Size of the file in bytes.
  errors::Result<int64_t> Size();
  errors::Error Close();

 private:
  File(std::FILE* f, std::string name) : f_(f), name_(std::move(name)) {}
  std::FILE* f_;
  std::string name_;
  int64_t pos_ = 0;
};

// FitsInMemory tells whether a buffer of n bytes can exist in this build
// at all: a 32-bit program holds no object of 2 GB or more, whatever the
// size type can count. Readers check sizes from a file against it before
// allocating, so that a large size is an error rather than an exception.
bool FitsInMemory(uint64_t n);

// ReadFull reads exactly len bytes at off; a short read is ErrUnexpectedEOF
// (or EOF_ when nothing at all was read).
errors::Error ReadFullAt(ReaderAt& r, void* p, size_t len, int64_t off);

// Bytes as a ReaderAt, for readers working on data already in memory.
class BytesReader : public ReaderAt, public Reader {
 public:
  BytesReader(const void* data, size_t size)
      : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  errors::Result<size_t> ReadAt(void* p, size_t len, int64_t off) override;
  errors::Result<size_t> Read(void* p, size_t len) override;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// SectionReader reads the n bytes of r that start at offset base as if they
// were the whole input: offsets are relative to base, and nothing past the
// n bytes is read. r must outlive it.
class SectionReader : public ReaderAt {
 public:
  SectionReader(ReaderAt& r, int64_t base, int64_t n) : r_(r), base_(base), n_(n) {}
  errors::Result<size_t> ReadAt(void* p, size_t len, int64_t off) override;
  int64_t Size() const { return n_; }

 private:
  ReaderAt& r_;
  int64_t base_, n_;
};

}  // namespace io

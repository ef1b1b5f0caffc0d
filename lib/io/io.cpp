#include "lib/io/io.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "lib/os/os.h"

namespace io {

const errors::Error EOF_ = errors::New("EOF");
const errors::Error ErrUnexpectedEOF = errors::New("unexpected EOF");

namespace {

int seek64(std::FILE* f, int64_t off, int origin) {
#ifdef _WIN32
  return _fseeki64(f, off, origin);
#else
  return fseeko(f, static_cast<off_t>(off), origin);
#endif
}

int64_t tell64(std::FILE* f) {
#ifdef _WIN32
  return _ftelli64(f);
#else
  return static_cast<int64_t>(ftello(f));
#endif
}

// The system's text, lower-cased at its start like every other error
// text ("open x: no such file or directory").
errors::Error sysError(const std::string& op, const std::string& name) {
  std::string why = std::strerror(errno);
  if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z') why[0] = static_cast<char>(why[0] - 'A' + 'a');
  return errors::New(op + " " + name + ": " + why);
}

}  // namespace

errors::Result<std::unique_ptr<File>> File::Open(const std::string& path) {
  // Through the OS layer, which takes any name on any system.
  std::FILE* f = os::OpenFile(path, "rb");
  if (!f) return sysError("open", path);
  return std::unique_ptr<File>(new File(f, path));
}

File::~File() { Close(); }

errors::Error File::Close() {
  if (!f_) return errors::Error();
  int rc = std::fclose(f_);
  f_ = nullptr;
  if (rc != 0) return sysError("close", name_);
  return errors::Error();
}

errors::Result<size_t> File::ReadAt(void* p, size_t len, int64_t off) {
  if (!f_) return {0, errors::New("read " + name_ + ": file already closed")};
  if (off < 0) return {0, errors::New("read " + name_ + ": negative offset")};
  if (len == 0) return {0, errors::Error()};
  if (seek64(f_, off, SEEK_SET) != 0) return {0, sysError("seek", name_)};
  size_t n = std::fread(p, 1, len, f_);
  if (n < len) {
    if (std::ferror(f_)) {
      std::clearerr(f_);
      return {n, sysError("read", name_)};
    }
    std::clearerr(f_);
    return {n, EOF_};
  }
  return {n, errors::Error()};
}

errors::Result<size_t> File::Read(void* p, size_t len) {
  errors::Result<size_t> r = ReadAt(p, len, pos_);
  pos_ += static_cast<int64_t>(r.value);
  if (r.value > 0 && r.err == EOF_) r.err = errors::Error();
  return r;
}

errors::Result<int64_t> File::Seek(int64_t off, Whence whence) {
  int64_t base = 0;
  if (whence == Whence::Current) {
    base = pos_;
  } else if (whence == Whence::End) {
    auto size = Size();
    if (size.err) return size.err;
    base = size.value;
  }
  if (off > 0 && base > INT64_MAX - off) return errors::New("seek " + name_ + ": offset overflow");
  int64_t target = base + off;
  if (target < 0) return errors::New("seek " + name_ + ": invalid argument");
  pos_ = target;
  return pos_;
}

errors::Result<int64_t> File::Size() {
  if (!f_) return errors::New("stat " + name_ + ": file already closed");
  if (seek64(f_, 0, SEEK_END) != 0) return sysError("seek", name_);
  int64_t end = tell64(f_);
  if (end < 0) return sysError("seek", name_);
  return end;
}

bool FitsInMemory(uint64_t n) { return n <= std::vector<uint8_t>().max_size() && n <= std::string().max_size(); }

errors::Error ReadFullAt(ReaderAt& r, void* p, size_t len, int64_t off) {
  errors::Result<size_t> res = r.ReadAt(p, len, off);
  if (res.value == len) return errors::Error();
  if (res.err && res.err != EOF_) return res.err;
  return res.value == 0 ? EOF_ : ErrUnexpectedEOF;
}

errors::Result<size_t> BytesReader::ReadAt(void* p, size_t len, int64_t off) {
  if (off < 0) return {0, errors::New("negative offset")};
  if (static_cast<uint64_t>(off) >= size_) return {0, len == 0 ? errors::Error() : EOF_};
  size_t avail = size_ - static_cast<size_t>(off);
  size_t n = len < avail ? len : avail;
  if (n) std::memcpy(p, data_ + off, n);
  return {n, n < len ? EOF_ : errors::Error()};
}

errors::Result<size_t> BytesReader::Read(void* p, size_t len) {
  if (pos_ >= size_) return {0, len == 0 ? errors::Error() : EOF_};
  errors::Result<size_t> r = ReadAt(p, len, static_cast<int64_t>(pos_));
  pos_ += r.value;
  if (r.value > 0) r.err = errors::Error();
  return r;
}

errors::Result<size_t> SectionReader::ReadAt(void* p, size_t len, int64_t off) {
  if (off < 0) return {0, errors::New("negative offset")};
  if (off >= n_) return {0, len == 0 ? errors::Error() : EOF_};
  uint64_t avail = static_cast<uint64_t>(n_ - off);
  size_t want = len < avail ? len : static_cast<size_t>(avail);
  errors::Result<size_t> r = r_.ReadAt(p, want, base_ + off);
  if (r.value == want && want < len) r.err = EOF_;
  return r;
}

}  // namespace io

#include "cmd/internal/kaobj/reader.h"

#include <algorithm>
#include <cstring>

namespace kaobj {

objReader::objReader(Input& in, Package* pkg) : p(pkg), f(in) {
  // Seek failures leave the region empty, so the first read reports them
  // as the end of input.
  auto cur = f.Seek(0, io::Whence::Current);
  if (!cur.err) offset = cur.value;
  auto end = f.Seek(0, io::Whence::End);
  limit = end.err ? offset : end.value;
  // Reading on from anywhere else would parse the wrong bytes.
  if (auto back = f.Seek(offset, io::Whence::Start); back.err) error(back.err);
  pkgprefix = importPathToPrefix(p->ImportPath) + ".";
}

errors::Error objReader::error(const errors::Error& e) {
  if (!err) err = (e == io::EOF_) ? io::ErrUnexpectedEOF : e;
  return err;
}

bool objReader::fill() {
  r_ = w_ = 0;
  errors::Result<size_t> res = f.Read(buf_, bufSize);
  w_ = res.value;
  if (w_ > 0) return true;
  error(res.err ? res.err : io::ErrUnexpectedEOF);
  return false;
}

errors::Error objReader::readFull(void* dst, size_t n) {
  if (err) return err;
  if (n > static_cast<uint64_t>(limit - offset)) return error(io::ErrUnexpectedEOF);
  uint8_t* out = static_cast<uint8_t*>(dst);
  while (n > 0) {
    if (r_ == w_) {
      // Large reads bypass the buffer.
      if (n >= bufSize) {
        errors::Result<size_t> res = f.Read(out, n);
        offset += static_cast<int64_t>(res.value);
        if (res.value == 0) return error(res.err ? res.err : io::ErrUnexpectedEOF);
        out += res.value;
        n -= res.value;
        continue;
      }
      if (!fill()) return err;
    }
    size_t k = w_ - r_ < n ? w_ - r_ : n;
    std::memcpy(out, buf_ + r_, k);
    r_ += k;
    offset += static_cast<int64_t>(k);
    out += k;
    n -= k;
  }
  return errors::Error();
}

int32_t objReader::readIntSlow() {
  uint64_t u = 0;
  for (unsigned shift = 0;; shift += 7) {
    if (shift >= 64) {
      error(errCorruptObject);
      return 0;
    }
    uint8_t c = readByte();
    if (err) return 0;
    u |= static_cast<uint64_t>(c & 0x7F) << shift;
    if ((c & 0x80) == 0) break;
  }
  int64_t v = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
  if (v < INT32_MIN || v > INT32_MAX) {
    error(errCorruptObject);
    return 0;
  }
  return static_cast<int32_t>(v);
}

int32_t objReader::readCount(int minBytes) {
  int32_t n = readInt();
  if (err) return 0;
  if (n < 0) {
    error(errCorruptObject);
    return 0;
  }
  if (static_cast<int64_t>(n) * minBytes > limit - offset) {
    error(io::ErrUnexpectedEOF);
    return 0;
  }
  return n;
}

std::string objReader::readString() {
  int32_t n = readCount(1);
  if (err || n == 0) return std::string();
  std::string s(static_cast<size_t>(n), '\0');
  if (readFull(s.data(), s.size())) return std::string();
  return s;
}

void objReader::readRef() {
  if (!err) {
    // Most names are shorter than 64 bytes and most versions are 0 or 1,
    // so length and version take a byte each: read those from the buffer
    // directly when the whole reference is there.
    size_t window = bufferedInRegion();
    const uint8_t* b = buf_ + r_;
    if (window >= 2 && b[0] < 0x80 && (b[0] & 1) == 0) {
      size_t len = b[0] >> 1;
      if (len + 2 <= window && b[len + 1] < 0x80) {
        uint8_t v = b[len + 1];
        r_ += len + 2;
        offset += static_cast<int64_t>(len + 2);
        addRef(std::string_view(reinterpret_cast<const char*>(b + 1), len),
               static_cast<int32_t>(v >> 1) ^ -static_cast<int32_t>(v & 1));
        return;
      }
    }
  }
  int32_t n = readCount(1);
  if (err) return;
  size_t len = static_cast<size_t>(n);
  std::string_view name;
  if (buffered() >= len + 10) {
    // The name and the longest version after it are in the buffer, so
    // reading the version cannot refill it under the name's view.
    name = std::string_view(reinterpret_cast<const char*>(buf_ + r_), len);
    r_ += len;
    offset += static_cast<int64_t>(len);
  } else {
    name_.resize(len);
    if (readFull(name_.data(), name_.size())) return;
    name = name_;
  }
  int32_t v = readInt();
  if (err) return;
  addRef(name, v);
}

void objReader::addRef(std::string_view name, int32_t v) {
  if (v != 0) v = p->MaxVersion;
  // Names of this package's symbols start with the marker `"".`, which is
  // replaced by the package's prefix wherever it appears. One pass notes
  // where the markers are, and the expanded name is written straight into
  // the arena.
  static constexpr size_t most = 8;
  size_t at[most];
  size_t markers = 0;
  const char* s = name.data();
  size_t n = name.size();
  for (size_t i = 0; i + 3 <= n; i++) {
    if (s[i] != '"' || s[i + 1] != '"' || s[i + 2] != '.') continue;
    if (markers == most) {
      addLongRef(name, v);
      return;
    }
    at[markers++] = i;
    i += 2;
  }
  if (markers == 0) {
    p->SymRefs.push_back(SymID{p->intern(name), v});
    return;
  }
  size_t size = n - markers * 3 + markers * pkgprefix.size();
  char* out = static_cast<char*>(p->arena.allocate(size, 1));
  char* w = out;
  size_t from = 0;
  for (size_t k = 0; k < markers; k++) {
    std::memcpy(w, s + from, at[k] - from);
    w += at[k] - from;
    std::memcpy(w, pkgprefix.data(), pkgprefix.size());
    w += pkgprefix.size();
    from = at[k] + 3;
  }
  std::memcpy(w, s + from, n - from);
  p->SymRefs.push_back(SymID{std::string_view(out, size), v});
}

// addLongRef is addRef for a name with many markers.
void objReader::addLongRef(std::string_view name, int32_t v) {
  static constexpr std::string_view marker = "\"\".";
  std::string expanded;
  size_t i = 0;
  for (size_t j; (j = name.find(marker, i)) != std::string_view::npos; i = j + marker.size()) {
    expanded.append(name.data() + i, j - i);
    expanded += pkgprefix;
  }
  expanded.append(name.data() + i, name.size() - i);
  p->SymRefs.push_back(SymID{p->intern(expanded), v});
}

Data objReader::readData() {
  int32_t n = readInt();
  if (err) return Data();
  // A range must lie inside what is left of the object's data block.
  if (n < 0 || n > dataEnd - dataOffset) {
    error(errCorruptObject);
    return Data();
  }
  Data d{dataOffset, n};
  dataOffset += n;
  return d;
}

void objReader::skip(int64_t n) {
  if (err) return;
  if (n < 0) {
    error(errors::New("debug/kaobj: internal error: misuse of skip"));
    return;
  }
  if (n < static_cast<int64_t>(sizeof tmp)) {
    readFull(tmp, static_cast<size_t>(n));
    return;
  }
  if (static_cast<uint64_t>(n) <= buffered()) {
    while (n > static_cast<int64_t>(sizeof tmp)) {
      readFull(tmp, sizeof tmp);
      n -= static_cast<int64_t>(sizeof tmp);
    }
    readFull(tmp, static_cast<size_t>(n));
    return;
  }
  // Seeking past the end of the region would lose the truncation: the
  // next read would start beyond the limit and a walk would end quietly.
  if (n > limit - offset) {
    error(io::ErrUnexpectedEOF);
    return;
  }
  auto pos = f.Seek(offset + n, io::Whence::Start);
  if (pos.err) {
    error(pos.err);
    return;
  }
  offset += n;
  r_ = w_ = 0;
}

}  // namespace kaobj

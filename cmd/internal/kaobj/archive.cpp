// Archives in the Unix ar layout: after the signature, members one after
// another, each a 60-byte header (name, date, owner, group, mode, size,
// magic) and its contents, padded to an even length.
#include <charconv>
#include <cstring>
#include <string>

#include "cmd/internal/kaobj/reader.h"
#include "lib/fmt/fmt.h"

namespace kaobj {

namespace {

constexpr size_t headerSize = 60;
constexpr char archiveMagic[2] = {'\x60', '\x0a'};

// trimSpace drops trailing blanks, and nothing else.
std::string trimSpace(const uint8_t* b, size_t n) {
  while (n > 0 && b[n - 1] == ' ') n--;
  return std::string(reinterpret_cast<const char*>(b), n);
}

// parseSize reads a decimal number with an optional sign; anything else,
// leading blanks included, is refused.
bool parseSize(const std::string& s, int64_t* out) {
  const char* first = s.data();
  const char* last = s.data() + s.size();
  bool neg = false;
  if (first != last && (*first == '+' || *first == '-')) {
    neg = *first == '-';
    first++;
  }
  if (first == last || *first < '0' || *first > '9') return false;
  uint64_t mag = 0;
  auto [ptr, ec] = std::from_chars(first, last, mag);
  if (ec != std::errc() || ptr != last) return false;
  if (neg) {
    if (mag > static_cast<uint64_t>(INT64_MAX) + 1) return false;
    *out = static_cast<int64_t>(0 - mag);
  } else {
    if (mag > static_cast<uint64_t>(INT64_MAX)) return false;
    *out = static_cast<int64_t>(mag);
  }
  return true;
}

errors::Error memberError(const std::string& name, const errors::Error& e) {
  return errors::New("parsing archive member " + fmt::Quote(name) + ": " + e.message());
}

}  // namespace

errors::Error objReader::parseArchive() {
  while (offset < limit) {
    if (errors::Error e = readFull(tmp, headerSize)) return e;
    if (std::memcmp(tmp + 58, archiveMagic, sizeof archiveMagic) != 0) return errCorruptArchive;
    std::string name = trimSpace(tmp, 16);
    int64_t size;
    if (!parseSize(trimSpace(tmp + 48, 10), &size)) return errCorruptArchive;
    // The padded size rejects every negative size but -1, and the largest
    // odd size, whose padding would overflow.
    if ((size < 0 && size != -1) || size == INT64_MAX) return errCorruptArchive;

    if (name == "__.PKGDEF") {
      skip(size);
      if (err) return err;
    } else {
      // A member may not claim more than the archive holds; its object is
      // read within what is there and the shortfall reported after.
      bool truncated = size > limit - offset;
      int64_t saved = limit;
      limit = truncated ? limit : offset + size;
      if (errors::Error e = parseObject("")) return memberError(name, e);
      skip(limit - offset);
      limit = saved;
      if (err) return memberError(name, err);
      if (truncated) return memberError(name, io::ErrUnexpectedEOF);
    }
    if (size & 1) {
      skip(1);
      if (err) return err;
    }
  }
  return err;
}

}  // namespace kaobj

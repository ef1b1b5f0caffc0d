#include "lib/ar/ar.h"

#include <cstring>
#include <string_view>

#include "lib/fmt/fmt.h"
#include "lib/io/budget.h"

namespace ar {

namespace {

constexpr uint64_t kMagic = 8, kHeader = 60;

errors::Error formatError(uint64_t off, const std::string& msg) {
  return errors::New(fmt::Sprintf("bad archive: %s at offset %#llx", msg.c_str(),
                                  static_cast<unsigned long long>(off)));
}

std::string_view trimRight(std::string_view s, char c) {
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

// A decimal field: digits, then blanks to the field's end.
bool decimal(std::string_view s, uint64_t* out) {
  s = trimRight(s, ' ');
  if (s.empty() || s.size() > 19) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint64_t(c - '0');
  }
  *out = v;
  return true;
}

// An index of the archive's symbols: "/" and "/SYM64/" (and other names
// beginning with a slash that are no long-name reference) in the one
// convention, "__.SYMDEF" and its variants in the other.
bool isIndex(std::string_view name) {
  return (name.size() > 0 && name[0] == '/') || name.rfind("__.SYMDEF", 0) == 0;
}

class walker {
 public:
  walker(io::ReaderAt& r, uint64_t size) : r_(r), size_(size), names_(4 * size + 4096) {}

  errors::Result<std::vector<Member>> run() {
    char magic[kMagic];
    if (size_ < kMagic || io::ReadFullAt(r_, magic, kMagic, 0) || std::memcmp(magic, Magic, kMagic) != 0)
      return errors::New("not an archive");
    std::vector<Member> out;
    uint64_t off = kMagic;
    while (off < size_) {
      uint64_t next = size_;
      if (auto err = member(off, &out, &next)) return err;
      off = next;
    }
    return out;
  }

 private:
  errors::Error member(uint64_t off, std::vector<Member>* out, uint64_t* next) {
    if (size_ - off < kHeader) return formatError(off, "member header cut short");
    char h[kHeader];
    if (auto err = io::ReadFullAt(r_, h, kHeader, static_cast<int64_t>(off))) return err;
    if (h[58] != '`' || h[59] != '\n') return formatError(off, "bad member header");
    uint64_t n;
    if (!decimal(std::string_view(h + 48, 10), &n)) return formatError(off, "bad member size");
    uint64_t start = off + kHeader;
    if (n > size_ - start) return formatError(off, "member beyond end of file");
    // Contents of odd size are followed by one byte of padding, which the
    // last member may go without.
    *next = start + n + (n & 1);
    if (*next > size_) *next = size_;

    std::string_view field = trimRight(std::string_view(h, 16), ' ');
    Member m{std::string(), start, n};
    if (field == "//") return readLongNames(start, n);
    if (field.size() > 1 && field[0] == '/' && field[1] >= '0' && field[1] <= '9') {
      uint64_t at;
      if (!decimal(field.substr(1), &at)) return formatError(off, "bad long name reference");
      auto name = longName(at);
      if (name.err) return formatError(off, name.err.message());
      m.Name = std::move(name.value);
    } else if (field.rfind("#1/", 0) == 0) {
      uint64_t len;
      if (!decimal(field.substr(3), &len) || len > n) return formatError(off, "bad long name length");
      std::string name(static_cast<size_t>(len), '\0');
      if (len > 0) {
        if (auto err = io::ReadFullAt(r_, name.data(), name.size(), static_cast<int64_t>(start))) return err;
      }
      name.resize(trimRight(name, '\0').size());
      m.Name = std::move(name);
      m.Offset += len;
      m.Size -= len;
    } else if (isIndex(field)) {
      return {};
    } else {
      m.Name = std::string(!field.empty() && field.back() == '/' ? field.substr(0, field.size() - 1) : field);
    }
    if (isIndex(m.Name)) return {};
    if (!names_.Take(m.Name.size())) return formatError(off, "member names too long for the file");
    out->push_back(std::move(m));
    return {};
  }

  errors::Error readLongNames(uint64_t start, uint64_t n) {
    longNames_.assign(static_cast<size_t>(n), '\0');
    if (n == 0) return {};
    return io::ReadFullAt(r_, longNames_.data(), longNames_.size(), static_cast<int64_t>(start));
  }

  // The name at offset at of the long-name table: up to "/\n", a newline
  // or a NUL.
  errors::Result<std::string> longName(uint64_t at) const {
    if (at >= longNames_.size()) return errors::New("long name reference beyond the name table");
    std::string_view rest = std::string_view(longNames_).substr(static_cast<size_t>(at));
    size_t end = rest.find_first_of(std::string_view("\n\0", 2));
    std::string_view name = rest.substr(0, end);
    if (!name.empty() && name.back() == '/') name.remove_suffix(1);
    return std::string(name);
  }

  io::ReaderAt& r_;
  uint64_t size_;
  io::Budget names_;  // long names may be shared by any number of members
  std::string longNames_;
};

}  // namespace

errors::Result<std::vector<Member>> Members(io::ReaderAt& r, uint64_t size) { return walker(r, size).run(); }

}  // namespace ar

#include <charconv>
#include <cstring>

#include "cmd/internal/kaobj/kaobj.h"
#include "cmd/internal/kaobj/reader.h"
#include "lib/fmt/fmt.h"

namespace kaobj {

const errors::Error errCorruptArchive = errors::New("corrupt archive");
const errors::Error errCorruptObject = errors::New("corrupt object file");
const errors::Error errNotObject = errors::New("unrecognized object file format");

namespace {
constexpr char archiveHeader[8] = {'!', '<', 'a', 'r', 'c', 'h', '>', '\n'};
constexpr char kaobjHeader[8] = {'k', 'a', ' ', 'o', 'b', 'j', 'e', 'c'};
}  // namespace

errors::Result<std::unique_ptr<Package>> Parse(Input& in, const std::string& importPath, Keep keep) {
  auto p = std::make_unique<Package>();
  p->ImportPath = importPath.empty() ? "\"\"" : importPath;
  objReader r(in, p.get());
  r.keepFuncs = keep == Keep::All;
  uint8_t h[8];
  if (errors::Error e = r.readFull(h, sizeof h)) return e;
  if (std::memcmp(h, archiveHeader, sizeof h) == 0) {
    if (errors::Error e = r.parseArchive()) return e;
  } else if (std::memcmp(h, kaobjHeader, sizeof h) == 0) {
    if (errors::Error e = r.parseObject(std::string_view(reinterpret_cast<const char*>(h), sizeof h)))
      return e;
  } else {
    return errNotObject;
  }
  return p;
}

errors::Result<std::unique_ptr<Package>> Parse(io::File& f, const std::string& importPath, Keep keep) {
  FileInput in(f);
  return Parse(in, importPath, keep);
}

std::string importPathToPrefix(const std::string& path) {
  size_t slash = path.rfind('/');
  size_t dotFrom = slash == std::string::npos ? 0 : slash + 1;
  auto escaped = [&](size_t i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    return c <= ' ' || (c == '.' && i >= dotFrom) || c == '%' || c == '"' || c >= 0x7F;
  };
  static const char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); i++) {
    if (escaped(i)) {
      unsigned char c = static_cast<unsigned char>(path[i]);
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 15]);
    } else {
      out.push_back(path[i]);
    }
  }
  return out;
}

std::string SymID::String() const {
  if (Version == 0) return std::string(Name);
  char v[16];
  char* end = std::to_chars(v, v + sizeof v, Version).ptr;
  std::string s;
  s.reserve(Name.size() + static_cast<size_t>(end - v) + 2);
  s.append(Name);
  s.push_back('<');
  s.append(v, end);
  s.push_back('>');
  return s;
}

std::string Reloc::String(uint64_t insnOffset) const {
  // Positions are ints: the instruction offset is cut to 32 bits and the
  // differences wrap as 32-bit arithmetic does.
  uint32_t d = static_cast<uint32_t>(Offset) - static_cast<uint32_t>(insnOffset);
  uint32_t e = d + static_cast<uint32_t>(Size);
  std::string s = fmt::Sprintf("[%d:%d]", static_cast<int32_t>(d), static_cast<int32_t>(e)) +
                  obj::String(Type);
  if (!Sym.Name.empty()) {
    s += ':';
    s += Sym.Name;
    if (Add != 0) s += "+" + std::to_string(Add);
  } else if (Add != 0) {
    s += ":" + std::to_string(Add);
  }
  return s;
}

errors::Result<size_t> BytesInput::Read(void* p, size_t len) {
  if (len == 0) return {0, errors::Error()};
  if (pos_ < 0 || static_cast<uint64_t>(pos_) >= size_) return {0, io::EOF_};
  size_t avail = size_ - static_cast<size_t>(pos_);
  size_t n = len < avail ? len : avail;
  std::memcpy(p, data_ + pos_, n);
  pos_ += static_cast<int64_t>(n);
  return {n, errors::Error()};
}

errors::Result<int64_t> BytesInput::Seek(int64_t off, io::Whence whence) {
  int64_t base = whence == io::Whence::Start ? 0 : whence == io::Whence::Current ? pos_ : static_cast<int64_t>(size_);
  if ((off > 0 && base > INT64_MAX - off) || base + off < 0) return errors::New("seek: invalid offset");
  pos_ = base + off;
  return pos_;
}

}  // namespace kaobj

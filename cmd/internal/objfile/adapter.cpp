#include "cmd/internal/objfile/adapter.h"

namespace objfile {

errors::Result<std::unique_ptr<rawFile>> openWhole(io::File& f, newFileFunc newFile) {
  auto size = f.Size();
  if (size.err) return size.err;
  return newFile(std::make_unique<io::SectionReader>(f, 0, size.value), static_cast<uint64_t>(size.value));
}

void sizeToNextAddress(std::vector<Sym>& syms) {
  std::vector<uint64_t> addrs;
  addrs.reserve(syms.size());
  for (const Sym& s : syms) addrs.push_back(s.Addr);
  uint64s next(std::move(addrs));
  for (Sym& s : syms) s.Size = next.sizeAt(s.Addr);
}

}  // namespace objfile

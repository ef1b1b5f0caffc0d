// The decoder table and the byte orders of the architectures' code.
#include "cmd/internal/objfile/disasm.h"

#include <algorithm>
#include <cstring>

#include "lib/io/io.h"

namespace objfile {

const std::map<std::string, disasmFunc>& disasms() {
  static const std::map<std::string, disasmFunc> m = {
      {"386", disasm_386},     {"amd64", disasm_amd64},   {"arm", disasm_arm},
      {"ppc64", disasm_ppc64}, {"ppc64le", disasm_ppc64},
  };
  return m;
}

const std::map<std::string, binary::ByteOrder>& byteOrders() {
  using binary::ByteOrder;
  static const std::map<std::string, ByteOrder> m = {
      {"386", ByteOrder::LittleEndian},     {"amd64", ByteOrder::LittleEndian},
      {"arm", ByteOrder::LittleEndian},     {"ppc64", ByteOrder::BigEndian},
      {"ppc64le", ByteOrder::LittleEndian}, {"s390x", ByteOrder::BigEndian},
  };
  return m;
}

textReader::Result textReader::ReadAt(std::span<uint8_t> data, int64_t off) const {
  if (off < 0 || uint64_t(off) < pc || uint64_t(off) - pc >= code.size()) return {0, io::EOF_};
  size_t start = size_t(uint64_t(off) - pc);
  size_t n = std::min(data.size(), code.size() - start);
  if (n > 0) std::memcpy(data.data(), code.data() + start, n);
  if (n < data.size()) return {n, io::ErrUnexpectedEOF};
  return {n, {}};
}

}  // namespace objfile

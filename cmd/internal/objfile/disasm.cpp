// The table of architectures, and the decoder table and byte orders made
// from it.
#include "cmd/internal/objfile/disasm.h"

#include <algorithm>
#include <cstring>

#include "cmd/internal/objfile/disasm_archs.h"
#include "lib/io/io.h"

namespace objfile {

namespace {

using binary::ByteOrder;

// One row per architecture. 16-bit x86 code has no architecture name of
// its own in object files, so it stays out of the decoder table.
constexpr archInfo archTable[] = {
    {"386", ByteOrder::LittleEndian, disasm_386, plain_386, x86BranchTo, true},
    {"amd64", ByteOrder::LittleEndian, disasm_amd64, plain_amd64, x86BranchTo, true},
    {"arm", ByteOrder::LittleEndian, disasm_arm, plain_arm, armBranchTo, true},
    {"ppc64", ByteOrder::BigEndian, disasm_ppc64, plain_ppc64, nullptr, true},
    {"ppc64le", ByteOrder::LittleEndian, disasm_ppc64, plain_ppc64, nullptr, true},
    {"x86-16", ByteOrder::LittleEndian, disasm_x86_16, plain_x86_16, x86BranchTo, false},
    {"s390x", ByteOrder::BigEndian, nullptr, nullptr, nullptr, true},
};

std::map<std::string, disasmFunc> functions(disasmFunc archInfo::*fn, bool tabledOnly) {
  std::map<std::string, disasmFunc> m;
  for (const archInfo& a : archTable)
    if (a.*fn != nullptr && (a.tabled || !tabledOnly)) m.emplace(a.name, a.*fn);
  return m;
}

}  // namespace

std::span<const archInfo> architectures() { return archTable; }

const archInfo* findArch(std::string_view name) {
  for (const archInfo& a : archTable)
    if (name == a.name) return &a;
  return nullptr;
}

const std::map<std::string, disasmFunc>& disasms() {
  static const std::map<std::string, disasmFunc> m = functions(&archInfo::disasm, true);
  return m;
}

const std::map<std::string, disasmFunc>& plainDisasms() {
  static const std::map<std::string, disasmFunc> m = functions(&archInfo::plain, false);
  return m;
}

const std::map<std::string, binary::ByteOrder>& byteOrders() {
  static const std::map<std::string, ByteOrder> m = [] {
    std::map<std::string, ByteOrder> m;
    for (const archInfo& a : archTable)
      if (a.tabled) m.emplace(a.name, a.order);
    return m;
  }();
  return m;
}

errors::Result<size_t> textReader::ReadAt(std::span<uint8_t> data, int64_t off) const {
  if (off < 0 || uint64_t(off) < pc || uint64_t(off) - pc >= code.size()) return {0, io::EOF_};
  size_t start = size_t(uint64_t(off) - pc);
  size_t n = std::min(data.size(), code.size() - start);
  if (n > 0) std::memcpy(data.data(), code.data() + start, n);
  if (n < data.size()) return {n, io::ErrUnexpectedEOF};
  return {n, {}};
}

}  // namespace objfile

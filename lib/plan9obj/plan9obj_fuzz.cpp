// The Plan 9 reader and adapter must end every input with a result or an
// error: no crash, no hang, no allocation the input cannot justify, and
// the adapter's symbols must be the reader's entries of the kept letters.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "cmd/internal/objfile/plan9.h"
#include "lib/plan9obj/plan9obj.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

bool kept(char c) { return objfile::validSymType.count(c) > 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io::BytesReader r(data, size);
  auto parsed = plan9obj::File::NewFile(r, size);
  auto raw = objfile::newPlan9File(std::make_unique<io::BytesReader>(data, size), size);
  check(!parsed.err == !raw.err);
  if (parsed.err) return 0;
  const plan9obj::File& f = *parsed.value;
  for (const auto& s : f.Sections()) {
    auto d = f.Data(s);
    check(!d.err && d.value.size() <= size);
  }

  auto table = f.Symbols();
  auto syms = raw.value->symbols();
  check(!table.err == !syms.err);
  if (!table.err) {
    // Every entry takes at least a value, a type byte and one more byte.
    check(table.value.size() <= size / (f.Header().PtrSize + 2));
    std::vector<uint64_t> values;
    uint64_t names = 0;
    for (const auto& t : table.value) {
      names += t.Name.size();
      check((t.Type & 0x80) == 0);
      if (kept(t.Type)) values.push_back(t.Value);
    }
    check(names <= size);
    std::sort(values.begin(), values.end());
    size_t j = 0;
    for (const auto& t : table.value) {
      if (!kept(t.Type)) continue;
      check(j < syms.value.size());
      const objfile::Sym& s = syms.value[j++];
      check(s.Name == t.Name && s.Addr == t.Value && s.Code == char32_t(t.Type));
      auto next = std::upper_bound(values.begin(), values.end(), s.Addr);
      check(next == values.end() ? s.Size == 0 : s.Addr + uint64_t(s.Size) == *next);
    }
    check(j == syms.value.size());
  }
  auto pcln = raw.value->pcln();
  check(pcln.value.pclntab.size() <= size && pcln.value.symtab.size() <= size);
  (void)raw.value->kaarch();
  auto text = raw.value->text();
  check(text.value.text.size() <= size);
  check(bool(raw.value->loadAddress().err));
  check(bool(raw.value->dwarf().err));
  return 0;
}

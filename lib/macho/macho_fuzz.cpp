// The Mach-O reader and adapter must end every input with a result or an
// error: no crash, no hang, no allocation the input cannot justify, and
// the adapter's symbols must be the reader's non-debugging entries.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <vector>

#include "cmd/internal/objfile/macho.h"
#include "lib/macho/macho.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  io::BytesReader r(data, size);
  auto parsed = macho::File::NewFile(r, size);
  auto raw = objfile::newMachoFile(std::make_unique<io::BytesReader>(data, size), size);
  check(!parsed.err == !raw.err);
  if (parsed.err) return 0;
  const macho::File& f = *parsed.value;
  // Every section takes at least a section header's bytes of the file.
  check(f.Sections().size() <= size / 68);
  for (const auto& s : f.Sections()) {
    auto d = f.Data(s);
    check(!d.err);
    check(d.value.size() <= size);
  }

  auto table = f.Symbols();
  auto syms = raw.value->symbols();
  check(!f.HasSymtab() || !table.err == !syms.err);
  if (!table.err && !syms.err) {
    // A size reaches from a symbol to the next greater address of the
    // table, in unsigned arithmetic.
    std::vector<uint64_t> values;
    for (const auto& t : table.value)
      if (!(t.Type & macho::N_STAB)) values.push_back(t.Value);
    std::sort(values.begin(), values.end());
    uint64_t names = 0;
    size_t j = 0;
    for (const auto& t : table.value) {
      names += t.Name.size();
      if (t.Type & macho::N_STAB) continue;
      check(j < syms.value.size());
      const objfile::Sym& s = syms.value[j++];
      check(s.Name == t.Name && s.Addr == t.Value);
      auto next = std::upper_bound(values.begin(), values.end(), s.Addr);
      check(next == values.end() ? s.Size == 0 : s.Addr + uint64_t(s.Size) == *next);
      check(s.Code == U'T' || s.Code == U'R' || s.Code == U'D' || s.Code == U'B' || s.Code == U'U' ||
            s.Code == U'?');
      check(s.Code != U'U' || t.Sect == 0);
    }
    check(j == syms.value.size());
    check(names <= 8 * uint64_t(size));
    objfile::sortByAddr(syms.value);
  }
  (void)raw.value->kaarch();
  (void)raw.value->pcln();
  auto text = raw.value->text();
  check(text.value.text.size() <= size);
  check(bool(raw.value->loadAddress().err));
  (void)raw.value->dwarf();
  return 0;
}

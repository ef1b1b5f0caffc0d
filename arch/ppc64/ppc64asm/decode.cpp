// Decoding one instruction word against the format table.
#include <vector>

#include "arch/ppc64/ppc64asm/inst.h"
#include "arch/ppc64/ppc64asm/lookup.h"

namespace ppc64asm {

namespace {

// The index narrows the search to the entries that can match a word: by its
// primary opcode (bits 0:5, which every entry's mask covers), and for the
// opcodes with many forms also by the low eleven bits (21:31), where the
// extended opcodes lie. An entry whose mask leaves some of those low bits
// open is filed under every value they can take. Each candidate list keeps
// table order, so the first match in it is the first match in the table.
class Index {
 public:
  Index() {
    std::vector<uint16_t> byPrimary[64];
    for (int i = 0; i < kNumInstFormats; i++)
      byPrimary[instFormats[i].Value >> 26].push_back(uint16_t(i));
    starts_.push_back(0);
    for (int p = 0; p < 64; p++) {
      const std::vector<uint16_t>& entries = byPrimary[p];
      first_[p] = uint32_t(starts_.size() - 1);
      split_[p] = entries.size() > kSplitAbove;
      if (!split_[p]) {
        ids_.insert(ids_.end(), entries.begin(), entries.end());
        starts_.push_back(uint32_t(ids_.size()));
        continue;
      }
      for (uint32_t low = 0; low <= kLowMask; low++) {
        for (uint16_t id : entries) {
          const instFormat& f = instFormats[id];
          if (((low ^ f.Value) & f.Mask & kLowMask) == 0) ids_.push_back(id);
        }
        starts_.push_back(uint32_t(ids_.size()));
      }
    }
  }

  const instFormat* find(uint32_t w) const {
    uint32_t p = w >> 26;
    uint32_t bucket = first_[p] + (split_[p] ? (w & kLowMask) : 0);
    for (uint32_t k = starts_[bucket], end = starts_[bucket + 1]; k < end; k++) {
      const instFormat& f = instFormats[ids_[k]];
      if ((w & f.Mask) == f.Value) return &f;
    }
    return nullptr;
  }

 private:
  static constexpr uint32_t kLowMask = 0x7ff;
  static constexpr size_t kSplitAbove = 16;
  std::vector<uint16_t> ids_;
  std::vector<uint32_t> starts_;
  uint32_t first_[64] = {};
  bool split_[64] = {};
};

}  // namespace

const instFormat* lookupLinear(uint32_t w) {
  for (const instFormat& f : instFormats)
    if ((w & f.Mask) == f.Value) return &f;
  return nullptr;
}

const instFormat* lookup(uint32_t w) {
  static const Index index;
  return index.find(w);
}

const errors::Error& errShort() { return asmcommon::ErrTruncated(); }

const errors::Error& errUnknown() {
  static const errors::Error e = errors::New("unknown instruction");
  return e;
}

errors::Result<Inst> Decode(std::span<const uint8_t> src, binary::ByteOrder ord) {
  errors::Result<Inst> r;
  if (src.size() < 4) {
    r.err = errShort();
    return r;
  }
  Inst& inst = r.value;
  inst.Len = 4;
  inst.Enc = binary::Uint32(src.data(), ord);
  const instFormat* f = lookup(inst.Enc);
  if (f == nullptr) {
    r.err = errUnknown();
    return r;
  }
  for (size_t i = 0; i < f->Args.size() && f->Args[i] != nullptr; i++)
    inst.Args[i] = f->Args[i]->Parse(inst.Enc);
  inst.Op = f->Op;
  return r;
}

}  // namespace ppc64asm

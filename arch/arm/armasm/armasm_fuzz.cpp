// Every input decodes to an instruction or an error, and every decoded
// instruction prints in both forms, with literal loads reading the input.
// The bucket index the decoder searches must hold every format a scan of
// the whole table finds for the word, in table order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "arch/arm/armasm/inst.h"
#include "arch/arm/armasm/tables.h"

namespace {

class inputReader : public io::ReaderAt {
 public:
  inputReader(const uint8_t* data, size_t size, uint64_t pc) : data_(data), size_(size), pc_(pc) {}
  errors::Result<size_t> ReadAt(void* p, size_t len, int64_t off) override {
    if (off < 0 || uint64_t(off) < pc_ || uint64_t(off) - pc_ >= size_) return {0, io::EOF_};
    size_t start = size_t(uint64_t(off) - pc_);
    size_t n = len < size_ - start ? len : size_ - start;
    std::memcpy(p, data_ + start, n);
    return {n, n < len ? io::ErrUnexpectedEOF : errors::Error()};
  }

 private:
  const uint8_t* data_;
  size_t size_;
  uint64_t pc_;
};

// checkBucket aborts unless the formats listed for x's bucket are exactly,
// in order, the table's formats that x's bucket can reach: every format
// matching x is among them.
void checkBucket(uint32_t x) {
  using namespace armasm;
  uint32_t xc = (x >> 28) == 15 ? x : x & 0x0FFFFFFF;
  const uint16_t* list = formatLists + formatBuckets[bucketOf(x)];
  int prev = -1;
  for (const uint16_t* p = list; *p != listEnd; p++) {
    if (int(*p) <= prev || *p >= numFormats) std::abort();
    prev = *p;
  }
  const uint16_t* p = list;
  for (int i = 0; i < numFormats; i++) {
    const instFormat& f = instFormats[i];
    bool matches = (xc & (f.mask | 0xF0000000)) == f.value;
    while (*p != listEnd && *p < i) p++;
    bool listed = *p == i;
    if (matches && !listed) {
      std::fprintf(stderr, "format %d matches %08x but its bucket lacks it\n", i, x);
      std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t pc = size >= 8 ? uint64_t(data[4]) << 24 | uint64_t(data[5]) << 8 : 0x1000;
  for (size_t off = 0; off + 4 <= size || off == 0; off += 4) {
    if (off + 4 <= size)
      checkBucket(uint32_t(data[off]) | uint32_t(data[off + 1]) << 8 | uint32_t(data[off + 2]) << 16 |
                  uint32_t(data[off + 3]) << 24);
    auto r = armasm::Decode(std::span(data + off, size - off), armasm::Mode::ARM);
    if (r.err) {
      if (r.err != armasm::ErrUnknown && r.err != armasm::ErrTruncated) std::abort();
      if (size - off >= 4 && r.err == armasm::ErrTruncated) std::abort();
      if (off + 4 > size) break;
      continue;
    }
    if (r.value.Len != 4 || r.value.Op == 0) std::abort();
    (void)r.value.String();
    inputReader text(data, size, pc);
    armasm::SymLookup lookup = [pc](uint64_t a) -> std::pair<std::string, uint64_t> {
      if (a >= pc && a < pc + 64) return {"sym", pc};
      return {};
    };
    (void)armasm::KaSyntax(r.value, pc + off, lookup, &text);
    (void)armasm::KaSyntax(r.value, pc + off, nullptr, nullptr);
  }
  return 0;
}

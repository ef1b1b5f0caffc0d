// Every input decodes to an instruction or an error, and every decoded
// instruction prints in both forms, with literal loads reading the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "arch/arm/armasm/inst.h"

namespace {

class inputReader : public io::ReaderAt {
 public:
  inputReader(const uint8_t* data, size_t size, uint64_t pc) : data_(data), size_(size), pc_(pc) {}
  io::ReadResult ReadAt(void* p, size_t len, int64_t off) override {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint64_t pc = size >= 8 ? uint64_t(data[4]) << 24 | uint64_t(data[5]) << 8 : 0x1000;
  for (size_t off = 0; off + 4 <= size || off == 0; off += 4) {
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

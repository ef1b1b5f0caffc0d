// objReader walks the input of one Parse call. It latches the first error
// it meets: every later read delivers zero values, and every check reports
// that first error.
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/internal/kaobj/input.h"
#include "cmd/internal/kaobj/kaobj.h"
#include "lib/errors/errors.h"

namespace kaobj {

class objReader {
 public:
  objReader(Input& f, Package* p);

  errors::Error parseArchive();
  // parseObject reads one object; prefix holds the start of its text
  // header when the caller has already consumed it.
  errors::Error parseObject(std::string_view prefix);

  // error latches e unless an error is latched already, and returns the
  // latched one. End of input becomes io::ErrUnexpectedEOF.
  errors::Error error(const errors::Error& e);

  uint8_t readByte() {
    if (err) return 0;
    if (offset >= limit) {
      error(io::ErrUnexpectedEOF);
      return 0;
    }
    if (r_ == w_ && !fill()) return 0;
    offset++;
    return buf_[r_++];
  }
  errors::Error readFull(void* p, size_t n);
  // readInt reads a zig-zag encoded variable-length integer. Most are
  // decoded straight from the buffer; readIntSlow handles the buffer's
  // end, the region's end and every error.
  int32_t readInt() {
    if (err || w_ - r_ < 10 || limit - offset < 10) return readIntSlow();
    const uint8_t* b = buf_ + r_;
    // Counts, kinds and most offsets fit one byte.
    if (b[0] < 0x80) {
      r_++;
      offset++;
      return static_cast<int32_t>(b[0] >> 1) ^ -static_cast<int32_t>(b[0] & 1);
    }
    uint64_t u = 0;
    for (size_t n = 0; n < 10; n++) {
      uint8_t c = b[n];
      u |= static_cast<uint64_t>(c & 0x7F) << (7 * n);
      if ((c & 0x80) == 0) {
        int64_t v = static_cast<int64_t>(u >> 1) ^ -static_cast<int64_t>(u & 1);
        if (v < INT32_MIN || v > INT32_MAX) break;
        r_ += n + 1;
        offset += static_cast<int64_t>(n + 1);
        return static_cast<int32_t>(v);
      }
    }
    return readIntSlow();
  }
  int32_t readIntSlow();
  std::string readString();
  SymID readSymID() {
    int32_t i = readInt();
    if (!err && i >= 0 && static_cast<size_t>(i) < p->SymRefs.size()) return p->SymRefs[static_cast<size_t>(i)];
    if (!err) error(errCorruptObject);
    return SymID();
  }
  void readRef();
  // addRef enters a reference into the table, its name expanded.
  void addRef(std::string_view name, int32_t version);
  void addLongRef(std::string_view name, int32_t version);
  Data readData();
  void skip(int64_t n);

  // readCount reads an element count and checks it against what is left,
  // each element taking at least minBytes bytes of input.
  int32_t readCount(int minBytes);

  // Bytes the buffered reader holds and has not delivered yet.
  size_t buffered() const { return w_ - r_; }
  // The buffered bytes that lie inside the readable region.
  size_t bufferedInRegion() const {
    int64_t left = limit - offset;
    if (left <= 0) return 0;
    return static_cast<uint64_t>(left) < buffered() ? static_cast<size_t>(left) : buffered();
  }

  Package* p;
  Input& f;
  errors::Error err;
  int64_t offset = 0;      // absolute position of the next byte delivered
  int64_t dataOffset = 0;  // position the next Data range starts at
  int64_t dataEnd = 0;     // end of the current object's data block
  int64_t limit = 0;       // end of the readable region
  uint8_t tmp[256];
  std::string pkgprefix;
  bool keepFuncs = true;  // false: function records are read and dropped

 private:
  bool fill();
  // fail is what a failed byte or magic check returns.
  errors::Error fail() { return err ? err : error(errCorruptObject); }
  errors::Error parseSym();
  struct checkedSource;
  template <typename Source>
  bool decodeSym(Source& in, Sym& s, Func& fn);
  void keepSym(const Sym& s, const Func& fn);

  // Reused while reading: a reference's name when it is not read from
  // the buffer in place, and the lists of the symbol being read, kept in the arena once whole.
  std::string name_;
  std::vector<Reloc> relocs_;
  std::vector<Var> vars_;
  std::vector<Data> pcdata_;
  std::vector<FuncData> funcdata_;
  std::vector<std::string_view> files_;

  static constexpr size_t bufSize = 4096;
  uint8_t buf_[bufSize];
  size_t r_ = 0, w_ = 0;
};

}  // namespace kaobj

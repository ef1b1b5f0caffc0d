// The ARM entry of the decoder table.
#include "arch/arm/armasm/inst.h"
#include "cmd/internal/objfile/disasm.h"
#include "lib/io/io.h"

namespace objfile {

namespace {

// codeReader lets the ARM printer read the words that PC-relative loads
// refer to, from the code being decoded.
class codeReader : public io::ReaderAt {
 public:
  explicit codeReader(textReader r) : r_(r) {}
  errors::Result<size_t> ReadAt(void* p, size_t len, int64_t off) override {
    return r_.ReadAt(std::span(static_cast<uint8_t*>(p), len), off);
  }

 private:
  textReader r_;
};

}  // namespace

DisasmResult disasm_arm(std::span<const uint8_t> code, uint64_t pc, const lookupFunc& lookup,
                        binary::ByteOrder) {
  errors::Result<armasm::Inst> r = armasm::Decode(code, armasm::Mode::ARM);
  const armasm::Inst& inst = r.value;
  if (r.err || inst.Len == 0 || inst.Op == 0) return {"?", 4};
  codeReader text(textReader{code, pc});
  return {armasm::KaSyntax(inst, pc, lookup, &text), inst.Len};
}

}  // namespace objfile

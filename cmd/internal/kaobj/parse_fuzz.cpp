// Parse must end every input with a package or an error, never a crash,
// a hang or an allocation the input cannot justify; and neither what it
// keeps nor how it reads may change the outcome.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cmd/internal/kaobj/kaobj.h"

namespace {

// dribble hands out at most three bytes per read, so no record is ever
// whole in the reader's buffer.
class dribble : public kaobj::Input {
 public:
  dribble(const uint8_t* data, size_t size) : in_(data, size) {}
  io::ReadResult Read(void* p, size_t len) override { return in_.Read(p, len < 3 ? len : 3); }
  errors::Result<int64_t> Seek(int64_t off, io::Whence whence) override { return in_.Seek(off, whence); }

 private:
  kaobj::BytesInput in_;
};

// outcome is the error text, or the symbols and relocations in text form.
std::string outcome(const errors::Result<std::unique_ptr<kaobj::Package>>& r) {
  if (r.err) return "error: " + r.err.message();
  std::string out;
  for (const auto& s : r.value->Syms) {
    out += s->String() + " " + kaobj::String(s->Kind) + " " + std::to_string(s->Size) + " " + s->Type.String() +
           " " + std::to_string(s->Data.Offset) + "\n";
    for (const auto& rel : s->Reloc) out += " " + rel.String(0) + "\n";
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kaobj::BytesInput in(data, size);
  std::string all = outcome(kaobj::Parse(in, "fuzz/pkg.x"));
  kaobj::BytesInput again(data, size);
  if (outcome(kaobj::Parse(again, "fuzz/pkg.x", kaobj::Keep::Symbols)) != all) std::abort();
  dribble slow(data, size);
  if (outcome(kaobj::Parse(slow, "fuzz/pkg.x")) != all) std::abort();
  return 0;
}

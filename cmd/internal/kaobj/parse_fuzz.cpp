// Parse must end every input with a package or an error, never a crash,
// a hang or an allocation the input cannot justify; and neither what it
// keeps nor how it reads may change the outcome. A package it accepts
// points only into the input: every symbol's contents and every function
// table lie within it, and no list is longer than the input's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "cmd/internal/kaobj/kaobj.h"

namespace {

// dribble hands out at most three bytes per read, so no record is ever
// whole in the reader's buffer.
class dribble : public kaobj::Input {
 public:
  dribble(const uint8_t* data, size_t size) : in_(data, size) {}
  errors::Result<size_t> Read(void* p, size_t len) override { return in_.Read(p, len < 3 ? len : 3); }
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

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "parse_fuzz: %s\n", what);
  std::abort();
}

void checkRange(const kaobj::Data& d, size_t size, const char* what) {
  if (d.Offset < 0 || d.Size < 0 || uint64_t(d.Offset) > size || uint64_t(d.Size) > size - uint64_t(d.Offset))
    fail(what);
}

// checkBounds aborts unless everything p records lies within the input.
void checkBounds(const kaobj::Package& p, size_t size) {
  if (p.Syms.size() > size || p.SymRefs.size() > size || p.Imports.size() > size) fail("more records than bytes");
  for (const kaobj::Sym* s : p.Syms) {
    checkRange(s->Data, size, "symbol contents outside the input");
    if (s->Reloc.size() > size || s->ID.Name.size() > size) fail("symbol larger than the input");
    if (const kaobj::Func* f = s->Func) {
      for (const kaobj::Data* d : {&f->PCSP, &f->PCFile, &f->PCLine}) checkRange(*d, size, "function table outside the input");
      for (const kaobj::Data& d : f->PCData) checkRange(d, size, "function table outside the input");
      if (f->Var.size() > size || f->FuncData.size() > size || f->File.size() > size) fail("function larger than the input");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kaobj::BytesInput in(data, size);
  auto full = kaobj::Parse(in, "fuzz/pkg.x");
  if (!full.err) checkBounds(*full.value, size);
  std::string all = outcome(full);
  kaobj::BytesInput again(data, size);
  if (outcome(kaobj::Parse(again, "fuzz/pkg.x", kaobj::Keep::Symbols)) != all) std::abort();
  dribble slow(data, size);
  if (outcome(kaobj::Parse(slow, "fuzz/pkg.x")) != all) std::abort();
  return 0;
}

// The ELF reader and adapter must end every input with a result or an
// error: no crash, no hang, no allocation the input cannot justify. What
// they return on success must also hold up: the adapter's symbols are the
// reader's, read a second way; every byte range handed out is the input's
// own bytes; nothing returned is larger than the input could hold.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cmd/internal/objfile/elf.h"
#include "lib/elf/elf.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "elf_fuzz: %s\n", what);
  std::abort();
}

// isCode tells whether c is a kind code an ELF symbol may get.
bool isCode(char32_t c) {
  constexpr std::u32string_view codes = U"TRDBU?trdbu_";
  return codes.find(c) != std::u32string_view::npos;
}

// sameAsInput tells whether got is the input's bytes at off.
bool sameAsInput(const std::vector<uint8_t>& got, const uint8_t* data, size_t size, uint64_t off) {
  if (off > size || got.size() > size - off) return false;
  return got.empty() || std::memcmp(got.data(), data + off, got.size()) == 0;
}

void checkSections(const elf::File& f, const uint8_t* data, size_t size) {
  if (f.Sections().size() > size) fail("more sections than input bytes");
  for (const elf::Section& s : f.Sections()) {
    if (s.Name.size() > size) fail("section name longer than the input");
    auto d = f.Data(s);
    if (d.err) fail("a section accepted by the reader cannot be read");
    if (s.Type == elf::SHT_NOBITS || s.Type == elf::SHT_NULL) {
      if (!d.value.empty()) fail("a section without file bytes has contents");
    } else if (d.value.size() != s.Size || !sameAsInput(d.value, data, size, s.Offset)) {
      fail("section contents are not the input's bytes");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto raw = objfile::newElfFile(std::make_unique<io::BytesReader>(data, size), size);
  io::BytesReader again(data, size);
  auto parsed = elf::File::NewFile(again, size);
  if (raw.err.ok() != parsed.err.ok()) fail("adapter and reader disagree on accepting the input");
  if (raw.err) return 0;
  objfile::rawFile& f = *raw.value;
  const elf::File& ef = *parsed.value;
  checkSections(ef, data, size);

  // Symbols: the adapter visits the table; the reader's list is a second
  // way of getting the same entries.
  auto syms = f.symbols();
  auto list = ef.Symbols();
  if (syms.err.ok() != list.err.ok()) fail("symbols and the reader's list disagree on failing");
  if (!syms.err) {
    if (syms.value.size() != list.value.size()) fail("symbol counts differ");
    if (syms.value.size() > size / 16) fail("more symbols than the input can hold");
    for (size_t i = 0; i < syms.value.size(); i++) {
      const objfile::Sym& s = syms.value[i];
      const elf::Symbol& e = list.value[i];
      if (s.Name != e.Name || s.Addr != e.Value || s.Size != static_cast<int64_t>(e.Size)) fail("symbols differ");
      if (!isCode(s.Code)) fail("symbol with a kind code no ELF symbol gets");
      if (s.Name.size() > size) fail("symbol name longer than the input");
    }
    objfile::sortByAddr(syms.value);
  } else if (syms.err.message() != list.err.message()) {
    fail("symbols and the reader's list fail differently");
  }

  std::string arch = f.kaarch();
  if (!arch.empty() && arch != "386" && arch != "amd64" && arch != "arm" && arch != "ppc64" && arch != "ppc64le" &&
      arch != "s390x")
    fail("unknown architecture name");
  auto load = f.loadAddress();
  if (load.err && load.err != objfile::errUnknownLoadAddress) fail("load address fails with a stray error");

  auto text = f.text();
  if (!text.err) {
    const elf::Section* s = ef.SectionByName(".text");
    if (!s || text.value.textStart != s->Addr) fail("text without its section");
    if (s->Type != elf::SHT_NOBITS && !sameAsInput(text.value.text, data, size, s->Offset)) fail("text is not the input's bytes");
  } else if (!text.value.text.empty()) {
    fail("text failed yet returned bytes");
  }
  auto pcln = f.pcln();
  if (!pcln.err && (pcln.value.symtab.size() > size || pcln.value.pclntab.size() > size)) fail("tables larger than the input");
  auto dw = f.dwarf();
  (void)dw;
  // Every code symbol lies inside the bytes of the section it names.
  auto code = f.codeSections();
  if (!code.err) {
    for (const auto& s : code.value.Syms) {
      if (s.Section < -1 || s.Section >= int(code.value.Sections.size())) __builtin_trap();
      if (s.Code != (s.Section >= 0)) __builtin_trap();
      if (s.Section < 0) continue;
      const auto& sec = code.value.Sections[size_t(s.Section)];
      if (s.Addr < sec.Addr || s.Addr - sec.Addr >= sec.Data.size()) __builtin_trap();
    }
  }
  return 0;
}

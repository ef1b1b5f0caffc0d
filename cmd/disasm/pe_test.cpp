// A Windows program's code is listed through the PE adapter exactly as the
// same bytes are decoded raw.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cmd/disasm/disasm.h"
#include "cmd/internal/objfile/objfile.h"
#include "lib/os/os.h"

namespace disasm {
namespace {

const std::string kData = std::string(KA_SOURCE_DIR) + "/cmd/internal/objfile/testdata/";

// The instruction lines of a listing, without the symbol headers.
std::vector<std::string> instructions(const std::string& listing) {
  std::vector<std::string> lines;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("0x", 0) == 0) lines.push_back(line);
  return lines;
}

TEST(DisasmPE, SymbolListingMatchesRawBytes) {
  const std::string exe = kData + "pe-amd64.exe";
  Output sym;
  ASSERT_EQ(run({"-s", "^main$", exe}, sym), 0) << sym.err;
  EXPECT_EQ(sym.out.rfind("TEXT main(SB)\n", 0), 0u) << sym.out;
  std::vector<std::string> listed = instructions(sym.out);
  ASSERT_GT(listed.size(), 3u) << sym.out;

  // The same bytes, cut from the code section by the symbol's address and
  // size, decoded raw.
  auto f = objfile::Open(exe);
  ASSERT_FALSE(f.err) << f.err.message();
  auto text = f.value->Text();
  ASSERT_FALSE(text.err);
  auto syms = f.value->Symbols();
  ASSERT_FALSE(syms.err);
  const objfile::Sym* main = nullptr;
  for (const objfile::Sym& s : syms.value)
    if (s.Name == "main") main = &s;
  ASSERT_NE(main, nullptr);
  ASSERT_GE(main->Addr, text.value.textStart);
  ASSERT_LE(main->Addr - text.value.textStart + uint64_t(main->Size), text.value.text.size());
  std::string bytes(text.value.text.begin() + ptrdiff_t(main->Addr - text.value.textStart),
                    text.value.text.begin() + ptrdiff_t(main->Addr - text.value.textStart + uint64_t(main->Size)));
  auto tmp = os::CreateTemp("", "disasmpe");
  ASSERT_FALSE(tmp.err);
  std::string name = tmp.value->Name();
  ASSERT_FALSE(tmp.value->Write(bytes));
  ASSERT_FALSE(tmp.value->Close());
  Output raw;
  int status = run({"-arch", "amd64", "-pc", "0x" + [&] {
                      std::ostringstream hex;
                      hex << std::hex << main->Addr;
                      return hex.str();
                    }(), "-raw", name},
                   raw);
  os::Remove(name);
  ASSERT_EQ(status, 0) << raw.err;
  std::vector<std::string> decoded = instructions(raw.out);
  // The raw listing knows no symbols: compare address, bytes and mnemonic
  // only where the symbolic listing names no symbol.
  ASSERT_EQ(decoded.size(), listed.size()) << sym.out << raw.out;
  for (size_t i = 0; i < listed.size(); i++) {
    if (listed[i].find("(SB)") != std::string::npos) {
      EXPECT_EQ(listed[i].substr(0, listed[i].find(' ')), decoded[i].substr(0, decoded[i].find(' '))) << i;
    } else {
      EXPECT_EQ(listed[i], decoded[i]) << i;
    }
  }
}

TEST(DisasmPE, AbsoluteSymbolsNameNoAddress) {
  // The linker's absolute symbols (versions, sizes) are values, not places:
  // an immediate 4 stays a number.
  Output o;
  ASSERT_EQ(run({kData + "pe-amd64.exe"}, o), 0) << o.err;
  EXPECT_NE(o.out.find("\tMOVL $0x4, CX\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("__major_os_version__"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("TEXT main(SB)\n"), std::string::npos);
}

// A COFF symbol reaches no further than its section: a number that falls
// between sections, past a section's end marker or far above everything
// stays a number instead of an offset from the last symbol below it.
TEST(DisasmPE, ImmediatesNameOnlyAddressesInASymbolsSection) {
  auto f = objfile::Open(kData + "pe-386.exe");
  ASSERT_FALSE(f.err) << f.err.message();
  auto c = f.value->CodeSections();
  ASSERT_FALSE(c.err) << c.err.message();
  std::vector<const objfile::CodeSym*> syms;
  for (const objfile::CodeSym& s : c.value.Syms) syms.push_back(&s);
  std::stable_sort(syms.begin(), syms.end(),
                   [](const objfile::CodeSym* a, const objfile::CodeSym* b) { return a->Addr < b->Addr; });
  symbolTable table(syms);
  objfile::lookupFunc lookup = [&table](uint64_t a) { return table.lookup(a); };
  // MOVL $imm, AX and ANDL $imm8, SP with the immediate given.
  auto mov = [](uint32_t v) {
    return std::vector<uint8_t>{0xB8, uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  const struct {
    std::vector<uint8_t> code;
    std::string text;
  } cases[] = {
      {mov(0x401012), "MOVL $_main(SB), AX"},
      {mov(0x403004), "MOVL $_table+4(SB), AX"},
      {mov(0x404008), "MOVL $__bss_start__+8(SB), AX"},
      {mov(0x404020), "MOVL $__bss_end__(SB), AX"},    // a marker at a section's end
      {mov(0x402010), "MOVL $0x402010, AX"},           // between .data and .rdata
      {mov(0x404800), "MOVL $0x404800, AX"},           // past the end of .bss
      {mov(0x405018), "MOVL $0x405018, AX"},           // past the import table's markers
      {mov(0xfffffff0), "MOVL $0xfffffff0, AX"},
      {{0x83, 0xE4, 0xF0}, "ANDL $0xfffffff0, SP"},
  };
  decoder d = findDecoder("386", false);
  ASSERT_NE(d.fn, nullptr);
  for (const auto& cs : cases) EXPECT_EQ(d.fn(cs.code, 0x401000, lookup, d.order).text, cs.text);
}

}  // namespace
}  // namespace disasm

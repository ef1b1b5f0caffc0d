// disasm over a Mach-O executable decodes the bytes of a function as the
// raw decoding of the same bytes does.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "cmd/disasm/disasm.h"
#include "cmd/internal/objfile/objfile.h"
#include "lib/os/os.h"

namespace disasm {
namespace {

std::vector<std::vector<std::string>> columns(const std::string& listing) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("TEXT ", 0) == 0) continue;
    std::vector<std::string> f;
    std::istringstream cols(line);
    for (std::string c; std::getline(cols, c, '\t');) f.push_back(c);
    out.push_back(f);
  }
  return out;
}

TEST(Macho, SymbolListingMatchesRawBytes) {
  const std::string file = std::string(KA_SOURCE_DIR) + "/lib/macho/testdata/prog-amd64.exe";
  Output listed;
  ASSERT_EQ(run({"-s", "^_main$", file}, listed), 0) << listed.err;
  ASSERT_EQ(listed.out.rfind("TEXT _main(SB)\n", 0), 0u) << listed.out;

  // The bytes of _main: from its address to the next symbol's.
  auto f = objfile::Open(file);
  ASSERT_FALSE(f.err);
  auto syms = f.value->Symbols();
  ASSERT_FALSE(syms.err);
  auto text = f.value->Text();
  ASSERT_FALSE(text.err);
  const objfile::Sym* main = nullptr;
  for (const auto& s : syms.value)
    if (s.Name == "_main") main = &s;
  ASSERT_NE(main, nullptr);
  ASSERT_GT(main->Size, 0);
  ASSERT_LE(main->Addr - text.value.textStart + main->Size, text.value.text.size());
  std::string bytes(text.value.text.begin() + (main->Addr - text.value.textStart),
                    text.value.text.begin() + (main->Addr - text.value.textStart + main->Size));
  auto tmp = os::CreateTemp("", "machomain");
  ASSERT_FALSE(tmp.err);
  std::string name = tmp.value->Name();
  ASSERT_FALSE(tmp.value->Write(bytes));
  ASSERT_FALSE(tmp.value->Close());
  Output raw;
  int status = run({"-arch", "amd64", "-pc", std::to_string(main->Addr), "-raw", name}, raw);
  os::Remove(name);
  ASSERT_EQ(status, 0) << raw.err;

  auto a = columns(listed.out), b = columns(raw.out);
  ASSERT_EQ(a.size(), b.size()) << listed.out << raw.out;
  ASSERT_GT(a.size(), 5u);
  for (size_t i = 0; i < a.size(); i++) {
    ASSERT_EQ(a[i].size(), 3u) << i;
    ASSERT_EQ(b[i].size(), 3u) << i;
    EXPECT_EQ(a[i][0], b[i][0]);  // address
    EXPECT_EQ(a[i][1], b[i][1]);  // bytes
    // Raw code has no symbols to name targets by, so only the operation
    // must agree where the listing names one.
    if (a[i][2].find("(SB)") == std::string::npos) EXPECT_EQ(a[i][2], b[i][2]);
    else EXPECT_EQ(a[i][2].substr(0, a[i][2].find(' ')), b[i][2].substr(0, b[i][2].find(' ')));
  }
}

}  // namespace
}  // namespace disasm

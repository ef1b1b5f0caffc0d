// Agreement with llvm-nm on names, addresses and sizes, over the fixtures
// and a few files of this machine that carry a symbol table.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "cmd/internal/objfile/nm_test.h"
#include "cmd/internal/objfile/objfile.h"
#include "lib/elf/elf.h"
#include "lib/io/io.h"
#include "lib/testutil/peer.h"

namespace objfile {
namespace {


using entries = std::multiset<std::tuple<std::string, uint64_t, uint64_t>>;

// llvm-nm's portable form: "name type [value [size]]", value and size in hex.
entries nmEntries(const std::string& path) {
  entries out;
  for (const std::string& line : nmLines("-a -S -P --no-sort", path)) {
    std::vector<std::string> f = words(line);
    if (line.empty() || line[0] == ' ') f.insert(f.begin(), "");  // nameless symbol
    if (f.size() < 2) continue;
    uint64_t value = f.size() > 2 ? std::stoull(f[2], nullptr, 16) : 0;
    uint64_t size = f.size() > 3 ? std::stoull(f[3], nullptr, 16) : 0;
    out.emplace(f[0], value, size);
  }
  return out;
}

std::set<std::string> sectionNames(const std::string& path) {
  std::set<std::string> names;
  auto f = io::File::Open(path);
  if (f.err) return names;
  auto size = f.value->Size();
  auto parsed = elf::File::NewFile(*f.value, static_cast<uint64_t>(size.value));
  if (parsed.err) return names;
  for (const auto& s : parsed.value->Sections()) names.insert(s.Name);
  return names;
}

void compare(const std::string& path) {
  SCOPED_TRACE(path);
  auto f = Open(path);
  ASSERT_FALSE(f.err) << f.err.message();
  auto syms = f.value->Symbols();
  ASSERT_FALSE(syms.err) << syms.err.message();
  entries ours;
  size_t nameless = 0;
  for (const Sym& s : syms.value) {
    if (s.Name.empty()) nameless++;
    else ours.emplace(s.Name, s.Code == U'U' ? 0 : s.Addr, static_cast<uint64_t>(s.Size));
  }
  entries theirs = nmEntries(path);
  ASSERT_FALSE(theirs.empty());
  // llvm-nm shows a section symbol under its section's name, where the
  // table holds no name at all.
  std::set<std::string> sections = sectionNames(path);
  size_t renamed = 0;
  for (auto it = theirs.begin(); it != theirs.end();) {
    auto mine = ours.find(*it);
    if (mine != ours.end()) {
      ours.erase(mine);
      it = theirs.erase(it);
    } else if (sections.count(std::get<0>(*it)) || std::get<0>(*it).empty()) {
      renamed++;
      it = theirs.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [name, addr, size] : theirs) ADD_FAILURE() << "only llvm-nm lists " << name << " " << addr << " " << size;
  for (const auto& [name, addr, size] : ours) ADD_FAILURE() << "only we list " << name << " " << addr << " " << size;
  EXPECT_EQ(renamed, nameless);
}

TEST(LlvmNm, Fixtures) {
  KA_REQUIRE_PEERS("llvm-nm");
  for (const char* arch : {"amd64", "386", "arm", "arm64", "ppc64", "ppc64le", "s390x"}) {
    std::string base = std::string(KA_TEST_DIR) + "/testdata/prog-" + arch;
    compare(base + ".o");
    if (std::filesystem::exists(base + ".exe")) compare(base + ".exe");
  }
  compare(std::string(KA_TEST_DIR) + "/testdata/prog-amd64-debug.o");
  compare(std::string(KA_TEST_DIR) + "/testdata/be32.elf");
}

TEST(LlvmNm, FilesOfThisMachine) {
  KA_REQUIRE_PEERS("llvm-nm");
  std::vector<std::string> files;
  // Start-up objects of the C library and compiler carry symbol tables;
  // so does this unstripped test program.
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu", "/usr/lib64", "/usr/lib"}) {
    for (const char* name : {"crt1.o", "crti.o", "Scrt1.o"}) {
      std::string p = std::string(dir) + "/" + name;
      if (std::filesystem::exists(p)) files.push_back(p);
    }
    if (!files.empty()) break;
  }
  std::error_code ec;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  if (!ec) files.push_back(self);
  KA_PEER_UNAVAILABLE(files.empty() ? "no files with symbol tables found: no start-up objects of the C library "
                                      "(Debian package libc6-dev) and no /proc/self/exe"
                                    : "");
  for (const auto& p : files) compare(p);
}

}  // namespace
}  // namespace objfile

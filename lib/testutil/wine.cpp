#include "lib/testutil/wine.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "lib/os/os.h"

namespace testutil {

Result Wine::Run(const std::string& program, const std::vector<std::string>& args, RunOptions opts) const {
  opts.env.push_back({"WINEPREFIX", prefix});
  opts.env.push_back({"WINEDEBUG", "-all"});
  return RunShell(Command("wine", {}) + " " + Command(bin + "/" + program + ".exe", args), opts);
}

Wine FindWine(const std::string& sourceDir) {
  Wine w;
  std::string env = os::Getenv("KA_WINDOWS_BIN");
  w.bin = env.empty() ? sourceDir + "/build-windows/bin" : env;
  w.prefix = std::filesystem::path(w.bin).parent_path().string() + "/wineprefix";
  if (!std::filesystem::exists(w.bin + "/symlist.exe")) {
    w.missing = w.bin + "/symlist.exe not built by make windows (Debian package g++-mingw-w64-i686)";
    return w;
  }
  w.missing = MissingPeers({"wine"});
  if (!w.missing.empty()) return w;
  // The first run in a fresh configuration sets wine up and talks about
  // it; once per test program is enough.
  static std::once_flag ready;
  std::call_once(ready, [&w] { w.Run("symlist", {}); });
  return w;
}

bool LargeAddressAware(const std::string& path) {
  std::string b = Slurp(path);
  if (b.size() < 0x40) return false;
  auto u32 = [&b](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
  };
  size_t pe = u32(0x3c);
  if (pe + 24 > b.size() || b.compare(pe, 4, std::string("PE\0\0", 4)) != 0) return false;
  // The file header's characteristics follow machine, section count, time
  // stamp, symbol table offset and count, and optional header size.
  uint32_t flags = static_cast<uint8_t>(b[pe + 22]) | static_cast<uint8_t>(b[pe + 23]) << 8;
  return (flags & 0x0020) != 0;
}

namespace {

void le(std::string& out, uint64_t v, int n) {
  for (int i = 0; i < n; i++) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

}  // namespace

void WriteSparseElf(const std::string& path, const std::string& name, uint64_t size) {
  // Sections: null, the big one, .strtab, .shstrtab. The big one's bytes
  // start at 0x1000, past everything else.
  const std::string shstr = std::string("\0", 1) + name + '\0' + ".strtab" + '\0' + ".shstrtab" + '\0';
  const uint64_t shoff = 0x100, strOff = 0x300, shstrOff = 0x310, bigOff = 0x1000;
  std::string f;
  f += "\x7f" "ELF";
  f += '\x02';  // 64-bit
  f += '\x01';  // little-endian
  f += '\x01';  // version
  f.append(9, '\0');
  le(f, 1, 2);     // relocatable
  le(f, 62, 2);    // x86-64
  le(f, 1, 4);     // version
  le(f, 0, 8);     // entry
  le(f, 0, 8);     // program headers
  le(f, shoff, 8);
  le(f, 0, 4);     // flags
  le(f, 64, 2);    // header size
  le(f, 56, 2);
  le(f, 0, 2);
  le(f, 64, 2);    // section header size
  le(f, 4, 2);     // sections
  le(f, 3, 2);     // section name table
  f.resize(shoff, '\0');
  auto section = [&f](uint32_t nameOff, uint32_t type, uint64_t flags, uint64_t off, uint64_t sz, uint32_t link,
                      uint64_t entsize) {
    le(f, nameOff, 4);
    le(f, type, 4);
    le(f, flags, 8);
    le(f, 0, 8);  // address
    le(f, off, 8);
    le(f, sz, 8);
    le(f, link, 4);
    le(f, 0, 4);
    le(f, 1, 8);  // alignment
    le(f, entsize, 8);
  };
  f.append(64, '\0');
  bool symtab = name == ".symtab";
  section(1, symtab ? 2 : 1, symtab ? 0 : 6, bigOff, size, symtab ? 2 : 0, symtab ? 24 : 0);
  section(static_cast<uint32_t>(name.size() + 2), 3, 0, strOff, 1, 0, 0);
  section(static_cast<uint32_t>(name.size() + 10), 3, 0, shstrOff, shstr.size(), 0, 0);
  f.resize(strOff + 1, '\0');
  f.resize(shstrOff, '\0');
  f += shstr;
  Spit(path, f);
  std::filesystem::resize_file(path, bigOff + size);
}

}  // namespace testutil

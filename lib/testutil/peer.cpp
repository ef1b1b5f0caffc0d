#include "lib/testutil/peer.h"

#include <utility>

#include "lib/os/exec.h"
#include "lib/os/os.h"

namespace testutil {

bool InCI() {
  std::string v = os::Getenv("CI");
  return !v.empty() && v != "false" && v != "0";
}

std::string PeerPackage(std::string_view program) {
  // Versioned names (clang-14, llvm-mc-14) come from the same packages.
  std::string p(program);
  if (size_t dash = p.rfind('-'); dash != std::string::npos && dash + 1 < p.size() &&
                                  p.find_first_not_of("0123456789", dash + 1) == std::string::npos)
    p.resize(dash);
  static const std::pair<std::string_view, std::string_view> known[] = {
      {"clang", "clang"},         {"clang++", "clang"},       {"ld.lld", "lld"},
      {"lld-link", "lld"},        {"ld64.lld", "lld"},        {"wine", "wine wine32"},
      {"diff", "diffutils"},      {"objdump", "binutils"},    {"readelf", "binutils"},
      {"nm", "binutils"},         {"as", "binutils"},
  };
  for (const auto& [name, pkg] : known)
    if (p == name) return std::string(pkg);
  if (p.starts_with("llvm-") || p == "yaml2obj" || p == "obj2yaml") return "llvm";
  // Cross tools: i686-w64-mingw32-g++ and friends, or <triple>-objdump.
  if (p.starts_with("i686-w64-mingw32-")) return p.ends_with("g++") ? "g++-mingw-w64-i686" : "mingw-w64";
  if (p.starts_with("x86_64-w64-mingw32-")) return p.ends_with("gcc") ? "gcc-mingw-w64-x86-64" : "mingw-w64";
  if (size_t dash = p.rfind('-'); dash != std::string::npos && p.find("-linux-") != std::string::npos)
    return "binutils-" + p.substr(0, dash);
  return p;
}

std::string PeerNote(std::string_view program, std::string_view why) {
  return std::string(program) + " " + std::string(why) + " (Debian package " + PeerPackage(program) + ")";
}

std::string MissingPeers(std::initializer_list<std::string_view> programs) {
  std::string note;
  for (std::string_view p : programs) {
    if (!os::LookPath(std::string(p)).err) continue;
    if (!note.empty()) note += "; ";
    note += PeerNote(p);
  }
  return note;
}

}  // namespace testutil

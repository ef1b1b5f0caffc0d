#include "cmd/disasm/disasm.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <regex>
#include <set>

#include "cmd/internal/obj/settings.h"
#include "lib/flag/flag.h"
#include "lib/fmt/fmt.h"
#include "lib/os/os.h"

namespace disasm {

namespace {

const char* const usageText =
    "usage: disasm -arch ARCH [-pc ADDR] [-plain] (-x HEX | -raw FILE)\n"
    "       disasm [-s REGEXP] [-plain] FILE\n";

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string hexBytes(std::span<const uint8_t> b) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(2 * b.size());
  for (uint8_t c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

bool isCode(char32_t c) { return c == U'T' || c == U't'; }

// listFile lists the code section of the named file, symbol by symbol.
int listFile(const std::string& name, const std::string& archFlag, const std::string& pattern,
             bool plain, Output& o) {
  std::regex re;
  if (!pattern.empty()) {
    try {
      re = std::regex(pattern, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
      o.err += fmt::Sprintf("disasm: invalid regular expression %s\n", pattern.c_str());
      return 2;
    }
  }
  auto opened = objfile::Open(name);
  if (opened.err) {
    o.err += "disasm: " + opened.err.message() + "\n";
    return 1;
  }
  objfile::File& f = *opened.value;
  std::string arch = archFlag;
  if (arch.empty()) arch = f.KAARCH();
  // A file that does not tell its architecture is taken to be of the
  // toolchain's target architecture, when that is set.
  if (arch.empty()) arch = obj::envOr("KAARCH", "");
  decoder d = findDecoder(arch, plain);
  if (arch.empty()) {
    o.err += fmt::Sprintf("disasm: %s: unknown architecture\n", name.c_str());
    f.Close();
    return 1;
  }
  if (d.fn == nullptr) {
    o.err += fmt::Sprintf("disasm: %s: no decoder for architecture \"%s\"\n", name.c_str(),
                          arch.c_str());
    f.Close();
    return 1;
  }
  objfile::TextResult text = f.Text();
  if (text.err) {
    o.err += fmt::Sprintf("disasm: %s: %s\n", name.c_str(), text.err.message().c_str());
    f.Close();
    return 1;
  }
  if (text.text.empty()) {
    o.err += fmt::Sprintf("disasm: %s: no code\n", name.c_str());
    f.Close();
    return 1;
  }
  auto symsRes = f.Symbols();
  f.Close();
  if (symsRes.err) {
    o.err += fmt::Sprintf("disasm: %s: %s\n", name.c_str(), symsRes.err.message().c_str());
    return 1;
  }
  symbolTable table(std::move(symsRes.value));
  objfile::lookupFunc lookup = [&table](uint64_t a) { return table.lookup(a); };

  uint64_t start = text.textStart, end = start + text.text.size();
  if (end < start) end = UINT64_MAX;  // code that reaches the top of the address space
  // One listing per code address; of several symbols at one address the
  // first global one names it.
  std::vector<const objfile::Sym*> code;
  for (const objfile::Sym& s : table.syms()) {
    if (!isCode(s.Code) || s.Addr < start || s.Addr >= end) continue;
    if (!code.empty() && code.back()->Addr == s.Addr) {
      if (code.back()->Code != U'T' && s.Code == U'T') code.back() = &s;
      continue;
    }
    code.push_back(&s);
  }
  if (code.empty()) {
    if (!pattern.empty()) return 0;
    o.out += fmt::Sprintf("TEXT %s\n", name.c_str());
    listCode(d, text.text, start, lookup, o.out);
    return 0;
  }
  for (size_t i = 0; i < code.size(); i++) {
    const objfile::Sym& s = *code[i];
    if (!pattern.empty() && !std::regex_search(s.Name, re)) continue;
    uint64_t stop = i + 1 < code.size() ? code[i + 1]->Addr : end;
    if (s.Size > 0 && uint64_t(s.Size) < stop - s.Addr) stop = s.Addr + uint64_t(s.Size);
    o.out += fmt::Sprintf("TEXT %s(SB)\n", s.Name.c_str());
    // The decoder sees the rest of the section, so that it can read the
    // literals a function keeps after its code.
    std::span<const uint8_t> rest = std::span(text.text).subspan(size_t(s.Addr - start));
    listCode(d, rest, s.Addr, lookup, o.out, size_t(std::min<uint64_t>(stop - s.Addr, rest.size())));
  }
  return 0;
}

int usage(Output& o, const std::string& why) {
  if (!why.empty()) o.err += "disasm: " + why + "\n";
  o.err += usageText;
  return 2;
}

}  // namespace

decoder findDecoder(const std::string& arch, bool plain) {
  decoder d;
  const auto& table = plain ? objfile::plainDisasms() : objfile::disasms();
  if (auto it = table.find(arch); it != table.end()) d.fn = it->second;
  else if (arch == "x86-16") d.fn = objfile::disasm_x86_16;
  if (auto it = objfile::byteOrders().find(arch); it != objfile::byteOrders().end())
    d.order = it->second;
  return d;
}

void listCode(const decoder& d, std::span<const uint8_t> code, uint64_t pc,
              const objfile::lookupFunc& lookup, std::string& out, size_t limit) {
  limit = std::min(limit, code.size());
  // About three lines' worth of text for every four bytes; growing by at
  // least double keeps many small listings linear.
  size_t need = out.size() + 12 * limit;
  if (out.capacity() < need) out.reserve(std::max(need, 2 * out.capacity()));
  size_t off = 0;
  while (off < limit) {
    std::span<const uint8_t> rest = code.subspan(off);
    objfile::DisasmResult r = d.fn(rest, pc + off, lookup, d.order);
    // Every step makes progress and stays inside the code, whatever the
    // decoder says.
    size_t n = r.size > 0 ? size_t(r.size) : 1;
    n = std::min(n, limit - off);
    char addr[24] = {'0', 'x'};
    out.append(addr, std::to_chars(addr + 2, addr + sizeof addr, pc + off, 16).ptr);
    out += '\t';
    out += hexBytes(rest.first(n));
    out += '\t';
    out += r.text;
    out += '\n';
    off += n;
  }
}

bool parseHex(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  int high = -1;
  for (char c : text) {
    if (isBlank(c)) continue;
    int v = hexDigit(c);
    if (v < 0) return false;
    if (high < 0) {
      high = v;
    } else {
      out->push_back(uint8_t(high << 4 | v));
      high = -1;
    }
  }
  return high < 0;
}

bool parseAddr(const std::string& text, uint64_t* out) {
  const char* p = text.data();
  const char* end = p + text.size();
  int base = 10;
  if (text.size() > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    p += 2;
    base = 16;
  }
  if (p == end) return false;
  auto [q, ec] = std::from_chars(p, end, *out, base);
  return ec == std::errc() && q == end;
}

symbolTable::symbolTable(std::vector<objfile::Sym> syms) {
  // Undefined symbols have no place; unclassified ones (file names,
  // section markers) hold no bytes of their own; nameless or "$"-named ones
  // only mark what kind of bytes follow.
  for (objfile::Sym& s : syms) {
    bool placeless = s.Code == U'U' || s.Code == U'u' || s.Code == U'?' || s.Code == U'_';
    if (!placeless && !s.Name.empty() && s.Name[0] != '$') syms_.push_back(std::move(s));
  }
  std::stable_sort(syms_.begin(), syms_.end(),
                   [](const objfile::Sym& a, const objfile::Sym& b) { return a.Addr < b.Addr; });
}

std::pair<std::string, uint64_t> symbolTable::lookup(uint64_t addr) const {
  auto it = std::upper_bound(syms_.begin(), syms_.end(), addr,
                             [](uint64_t a, const objfile::Sym& s) { return a < s.Addr; });
  if (it == syms_.begin()) return {};
  const objfile::Sym& s = *std::prev(it);
  // A symbol without a size reaches to the next one.
  if (s.Size > 0 && addr - s.Addr >= uint64_t(s.Size)) return {};
  return {s.Name, s.Addr};
}

int run(const std::vector<std::string>& args, Output& o) {
  flag::FlagSet fs("disasm", flag::ErrorHandling::ContinueOnError);
  fs.SetOutput([&o](std::string_view s) { o.err += s; });
  fs.Usage = [&o, &fs] {
    o.err += usageText;
    fs.PrintDefaults();
  };
  std::string* arch = fs.String("arch", "", "decode code of architecture `ARCH`");
  std::string* pcText = fs.String("pc", "", "address of the first byte of raw code");
  bool* plain = fs.Bool("plain", false, "print the decoders' plain text");
  std::string* hex = fs.String("x", "", "decode the bytes given as hexadecimal digits");
  std::string* raw = fs.String("raw", "", "decode the bytes of a file (\"-\" for standard input)");
  std::string* sym = fs.String("s", "", "list only the symbols matching `REGEXP`");
  if (errors::Error err = fs.Parse(args)) return err == flag::ErrHelp ? 0 : 2;

  std::set<std::string> given;
  fs.Visit([&given](const flag::Flag& f) { given.insert(f.Name); });
  bool haveX = given.count("x") > 0, haveRaw = given.count("raw") > 0;
  if (!haveX && !haveRaw) {
    if (fs.NArg() != 1) return usage(o, fs.NArg() == 0 ? "" : "give one file");
    if (!pcText->empty()) return usage(o, "-pc applies to raw code only");
    return listFile(fs.Arg(0), *arch, *sym, *plain, o);
  }
  if (haveX && haveRaw) return usage(o, "give either -x or -raw");
  if (fs.NArg() != 0) return usage(o, "no file argument with -x or -raw");
  if (!sym->empty()) return usage(o, "-s applies to object files only");
  if (arch->empty()) return usage(o, "raw code needs -arch");
  uint64_t pc = 0;
  if (!pcText->empty() && !parseAddr(*pcText, &pc))
    return usage(o, fmt::Sprintf("invalid address \"%s\"", pcText->c_str()));

  std::vector<uint8_t> code;
  if (haveX) {
    if (!parseHex(*hex, &code)) return usage(o, "invalid hexadecimal bytes in -x");
  } else {
    errors::Result<std::string> data =
        *raw == "-" ? os::ReadAll(stdin, "standard input") : os::ReadFile(*raw);
    if (data.err) {
      o.err += "disasm: " + data.err.message() + "\n";
      return 1;
    }
    code.assign(data.value.begin(), data.value.end());
  }
  decoder d = findDecoder(*arch, *plain);
  if (d.fn == nullptr) {
    o.err += fmt::Sprintf("disasm: unknown architecture \"%s\"\n", arch->c_str());
    return 1;
  }
  listCode(d, code, pc, nullptr, o.out);
  return 0;
}

}  // namespace disasm

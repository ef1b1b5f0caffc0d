// Listing the code of object files and executables, section by section and
// function by function.
#include <algorithm>
#include <charconv>
#include <regex>

#include "cmd/disasm/disasm.h"
#include "cmd/internal/obj/settings.h"
#include "lib/fmt/fmt.h"

namespace disasm {

namespace {

// The listing goes to the sink in blocks of about this size.
constexpr size_t blockSize = 64 << 10;

void appendHex(std::string& s, std::span<const uint8_t> b) {
  static const char digits[] = "0123456789abcdef";
  for (uint8_t c : b) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
}

void appendLine(std::string& s, uint64_t pc, std::span<const uint8_t> bytes, std::string_view text) {
  char addr[24] = {'0', 'x'};
  s.append(addr, std::to_chars(addr + 2, addr + sizeof addr, pc, 16).ptr);
  s += '\t';
  appendHex(s, bytes);
  s += '\t';
  s += text;
  s += '\n';
}

// Symbols whose names only mark what kind of bytes follow ("$a", "$d").
bool isMarker(const objfile::CodeSym& s) { return s.Name.empty() || s.Name[0] == '$'; }

// What a line says of an instruction that its bytes do not complete.
const std::string& truncated() {
  static const std::string s = "? (" + asmcommon::ErrTruncated().message() + ")";
  return s;
}

bool byAddr(const objfile::CodeSym* a, const objfile::CodeSym* b) { return a->Addr < b->Addr; }

// lister lists one file's code sections.
class lister {
 public:
  lister(const objfile::CodeListing& code, const decoder& d, const std::string& file,
         const std::string& pattern, const std::regex& re, Output& o)
      : c_(code), d_(d), file_(file), pattern_(pattern), re_(re), o_(o) {}

  void listAll() {
    std::vector<const objfile::CodeSym*> all;
    for (const objfile::CodeSym& s : c_.Syms)
      if (!isMarker(s)) all.push_back(&s);
    std::stable_sort(all.begin(), all.end(), byAddr);
    // In an executable every symbol names its address; in a relocatable
    // object only those of the section being listed do.
    symbolTable everywhere(c_.Relocatable ? std::vector<const objfile::CodeSym*>{} : all);
    // The symbols of each section, still by address.
    std::vector<std::vector<const objfile::CodeSym*>> bySection(c_.Sections.size());
    for (const objfile::CodeSym* s : all)
      if (s->Section >= 0 && size_t(s->Section) < bySection.size()) bySection[size_t(s->Section)].push_back(s);
    for (size_t i = 0; i < c_.Sections.size() && !o_.writeErr; i++) {
      const std::vector<const objfile::CodeSym*>& here = bySection[i];
      symbolTable local(c_.Relocatable ? here : std::vector<const objfile::CodeSym*>{});
      const symbolTable& table = c_.Relocatable ? local : everywhere;
      objfile::lookupFunc lookup = [&table](uint64_t a) { return table.lookup(a); };
      listSection(c_.Sections[i], here, lookup);
    }
  }

 private:
  void listSection(const objfile::CodeSection& sec, const std::vector<const objfile::CodeSym*>& syms,
                   const objfile::lookupFunc& lookup) {
    std::span<const uint8_t> data = sec.Data;
    uint64_t end = sec.Addr + data.size();
    if (end < sec.Addr) end = UINT64_MAX;  // code that reaches the top of the address space
    // One listing per code address; of several symbols at one address the
    // first global one names it.
    std::vector<const objfile::CodeSym*> funcs;
    for (const objfile::CodeSym* s : syms) {
      if (!s->Code || s->Addr < sec.Addr || s->Addr >= end) continue;
      if (!funcs.empty() && funcs.back()->Addr == s->Addr) {
        if (!funcs.back()->Global && s->Global) funcs.back() = s;
        continue;
      }
      funcs.push_back(s);
    }
    // Code before the first symbol, or a section without symbols, is
    // listed under the section's name.
    uint64_t first = funcs.empty() ? end : funcs.front()->Addr;
    if (first > sec.Addr && pattern_.empty()) {
      o_.out += "TEXT " + (sec.Name.empty() ? file_ : sec.Name) + "\n";
      listCode(d_, data, sec.Addr, lookup, o_, size_t(first - sec.Addr), c_.Relocatable);
    }
    for (size_t i = 0; i < funcs.size() && !o_.writeErr; i++) {
      const objfile::CodeSym& s = *funcs[i];
      if (!pattern_.empty() && !std::regex_search(s.Name, re_)) continue;
      uint64_t stop = i + 1 < funcs.size() ? funcs[i + 1]->Addr : end;
      if (s.Size > 0 && uint64_t(s.Size) < stop - s.Addr) stop = s.Addr + uint64_t(s.Size);
      o_.out += "TEXT " + s.Name + "(SB)\n";
      // The decoder sees the rest of the section, so that it can read the
      // literals a function keeps after its code.
      std::span<const uint8_t> rest = data.subspan(size_t(s.Addr - sec.Addr));
      listCode(d_, rest, s.Addr, lookup, o_, size_t(std::min<uint64_t>(stop - s.Addr, rest.size())),
               c_.Relocatable);
    }
  }

  const objfile::CodeListing& c_;
  const decoder& d_;
  const std::string& file_;
  const std::string& pattern_;
  const std::regex& re_;
  Output& o_;
};

}  // namespace

bool Output::flush(size_t min) {
  if (writeErr) return false;
  if (!sink || out.size() < min || out.empty()) return true;
  writeErr = sink(out);
  out.clear();
  return !writeErr;
}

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
  errors::Result<objfile::CodeListing> code = f.CodeSections();
  // A program without the toolchain's start-up symbols is listed for the
  // machine its header names.
  if (arch.empty() && !code.err) arch = code.value.Arch;
  // A file that does not tell its architecture is taken to be of the
  // toolchain's target architecture, when that is set.
  if (arch.empty()) arch = obj::envOr("KAARCH", "");
  decoder d = findDecoder(arch, plain);
  std::string problem;
  if (arch.empty()) {
    problem = "unknown architecture";
  } else if (d.fn == nullptr) {
    problem = fmt::Sprintf("no decoder for architecture \"%s\"", arch.c_str());
  } else if (code.err) {
    problem = code.err.message();
  } else if (std::all_of(code.value.Sections.begin(), code.value.Sections.end(),
                         [](const objfile::CodeSection& s) { return s.Data.empty(); })) {
    problem = "no code";
  }
  f.Close();
  if (!problem.empty()) {
    o.err += fmt::Sprintf("disasm: %s: %s\n", name.c_str(), problem.c_str());
    return 1;
  }
  lister(code.value, d, name, pattern, re, o).listAll();
  return 0;
}

bool listCode(const decoder& d, std::span<const uint8_t> code, uint64_t pc,
              const objfile::lookupFunc& lookup, Output& o, size_t limit, bool branchesOnly) {
  limit = std::min(limit, code.size());
  size_t off = 0;
  while (off < limit) {
    std::span<const uint8_t> rest = code.subspan(off);
    uint64_t at = pc + off;
    objfile::DisasmResult r;
    if (branchesOnly && lookup) {
      // Decode once to learn the instruction's bytes, then again naming
      // only what it branches to.
      objfile::DisasmResult probe = d.fn(rest, at, nullptr, d.order);
      std::span<const uint8_t> insn = rest.first(std::min(rest.size(), size_t(std::max(probe.size, 1))));
      objfile::lookupFunc branches = [&](uint64_t target) -> std::pair<std::string, uint64_t> {
        if (d.branchTo != nullptr && !d.branchTo(insn, at, target)) return {};
        return lookup(target);
      };
      r = d.fn(rest, at, branches, d.order);
    } else {
      r = d.fn(rest, at, lookup, d.order);
    }
    // Every step makes progress and stays inside the code, whatever the
    // decoder says.
    size_t n = r.size > 0 ? size_t(r.size) : 1;
    if (n > limit - off) {
      // The bytes that are there are shown, but not as the instruction
      // they do not complete.
      appendLine(o.out, at, rest.first(limit - off), r.text == "?" ? "?" : truncated());
      off = limit;
    } else {
      appendLine(o.out, at, rest.first(n), r.text);
      off += n;
    }
    if (!o.flush(blockSize)) return false;
  }
  return true;
}

symbolTable::symbolTable(std::vector<const objfile::CodeSym*> syms) : syms_(std::move(syms)) {
  std::stable_sort(syms_.begin(), syms_.end(), byAddr);
}

std::pair<std::string, uint64_t> symbolTable::lookup(uint64_t addr) const {
  auto it = std::upper_bound(syms_.begin(), syms_.end(), addr,
                             [](uint64_t a, const objfile::CodeSym* s) { return a < s->Addr; });
  if (it == syms_.begin()) return {};
  const objfile::CodeSym& s = **std::prev(it);
  // A symbol without a size reaches to the next one; the last of them
  // (an end marker, often) holds only its own address.
  if (s.Size > 0 && addr - s.Addr >= uint64_t(s.Size)) return {};
  if (s.Size <= 0 && it == syms_.end() && addr != s.Addr) return {};
  return {s.Name, s.Addr};
}

}  // namespace disasm

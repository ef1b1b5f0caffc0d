#include "cmd/disasm/disasm.h"

#include <charconv>
#include <cstdio>
#include <set>

#include "lib/flag/flag.h"
#include "lib/fmt/fmt.h"
#include "lib/os/os.h"

namespace disasm {

namespace {

std::string usageText() {
  std::string names;
  for (const objfile::archInfo& a : objfile::architectures())
    if (a.disasm != nullptr) names += std::string(names.empty() ? "" : " ") + a.name;
  return "usage: disasm -arch ARCH [-pc ADDR] [-plain] (-x HEX | -raw FILE)\n"
         "       disasm [-s REGEXP] [-plain] FILE\n"
         "ARCH is one of " + names + "; ADDR is decimal, or hexadecimal after 0x\n";
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

int usage(Output& o, const std::string& why) {
  if (!why.empty()) o.err += "disasm: " + why + "\n";
  o.err += usageText();
  return 2;
}

// finish hands the rest of the listing on; a listing that could not be
// written is a failure of its own.
int finish(Output& o, int status) {
  o.flush();
  if (!o.writeErr) return status;
  o.err += "disasm: " + o.writeErr.message() + "\n";
  return 2;
}

int listRaw(const std::string& arch, uint64_t pc, std::span<const uint8_t> code, bool plain,
            Output& o) {
  decoder d = findDecoder(arch, plain);
  if (d.fn == nullptr) {
    o.err += fmt::Sprintf("disasm: unknown architecture \"%s\"\n", arch.c_str());
    return 1;
  }
  listCode(d, code, pc, nullptr, o);
  return 0;
}

}  // namespace

decoder findDecoder(const std::string& arch, bool plain) {
  decoder d;
  if (const objfile::archInfo* a = objfile::findArch(arch)) {
    d.fn = plain ? a->plain : a->disasm;
    d.order = a->order;
    d.branchTo = a->branchTo;
  }
  return d;
}

std::string parseHex(const std::string& text, std::vector<uint8_t>* out) {
  out->clear();
  int high = -1;
  size_t digits = 0;
  for (char c : text) {
    if (isBlank(c)) continue;
    int v = hexDigit(c);
    if (v < 0) {
      unsigned char u = static_cast<unsigned char>(c);
      if (u >= 0x21 && u < 0x7F) return fmt::Sprintf("invalid hexadecimal digit '%c'", c);
      return fmt::Sprintf("invalid hexadecimal digit (byte 0x%02x)", unsigned(u));
    }
    digits++;
    if (high < 0) {
      high = v;
    } else {
      out->push_back(uint8_t(high << 4 | v));
      high = -1;
    }
  }
  if (high >= 0) return fmt::Sprintf("odd number of hexadecimal digits (%zu); each byte takes two", digits);
  return "";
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

int run(const std::vector<std::string>& args, Output& o) {
  flag::FlagSet fs("disasm", flag::ErrorHandling::ContinueOnError);
  fs.SetOutput([&o](std::string_view s) { o.err += s; });
  fs.Usage = [&o, &fs] {
    o.err += usageText();
    fs.PrintDefaults();
  };
  std::string* arch = fs.String("arch", "", "decode code of architecture `ARCH`");
  std::string* pcText = fs.String("pc", "", "address `ADDR` of the first byte of raw code");
  bool* plain = fs.Bool("plain", false, "print the decoders' plain text");
  std::string* hex = fs.String("x", "", "decode the bytes given as hexadecimal digits");
  std::string* raw = fs.String("raw", "", "decode the bytes of a file (\"-\" for standard input)");
  std::string* sym = fs.String("s", "", "list only the symbols matching `REGEXP`");
  // Asking for help is answered with the usage, like any other misuse.
  if (errors::Error err = fs.Parse(args)) return 2;

  std::set<std::string> given;
  fs.Visit([&given](const flag::Flag& f) { given.insert(f.Name); });
  bool haveX = given.count("x") > 0, haveRaw = given.count("raw") > 0;
  if (!haveX && !haveRaw) {
    if (fs.NArg() != 1) return usage(o, fs.NArg() == 0 ? "" : "give one file");
    if (!pcText->empty()) return usage(o, "-pc applies to raw code only");
    return finish(o, listFile(fs.Arg(0), *arch, *sym, *plain, o));
  }
  if (haveX && haveRaw) return usage(o, "give either -x or -raw");
  if (fs.NArg() != 0) return usage(o, "no file argument with -x or -raw");
  if (!sym->empty()) return usage(o, "-s applies to object files only");
  if (arch->empty()) return usage(o, "raw code needs -arch");
  uint64_t pc = 0;
  if (!pcText->empty() && !parseAddr(*pcText, &pc))
    return usage(o, fmt::Sprintf("invalid address \"%s\"", pcText->c_str()));

  if (haveX) {
    std::vector<uint8_t> code;
    if (std::string why = parseHex(*hex, &code); !why.empty()) return usage(o, "-x: " + why);
    return finish(o, listRaw(*arch, pc, code, *plain, o));
  }
  errors::Result<std::string> data =
      *raw == "-" ? os::ReadAll(stdin, "standard input") : os::ReadFile(*raw);
  if (data.err) {
    o.err += "disasm: " + data.err.message() + "\n";
    return 1;
  }
  // The file's bytes are decoded where they were read to.
  std::span<const uint8_t> code(reinterpret_cast<const uint8_t*>(data.value.data()), data.value.size());
  return finish(o, listRaw(*arch, pc, code, *plain, o));
}

}  // namespace disasm

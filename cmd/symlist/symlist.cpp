#include "cmd/symlist/symlist.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "lib/flag/flag.h"
#include "lib/fmt/fmt.h"
#include "lib/log/log.h"

namespace symlist {

namespace {

const char kUsage[] = "usage: ka tool symlist [-n] [-size] [-sort order] [-type] file...\n";

std::string* sortOrder;
bool* printSize;
bool* printType;
int exitCode = 0;

[[noreturn]] void usage() {
  std::fputs(kUsage, stderr);
  std::fflush(stderr);
  std::exit(2);
}

void errorf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void errorf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string msg = fmt::Vsprintf(format, args);
  va_end(args);
  logger::Print(msg);
  exitCode = 1;
}

// nflag is -n: given bare or as "true" it selects the address order, and
// any other value leaves the order alone.
class nflag : public flag::Value {
 public:
  errors::Error Set(const std::string& value) override {
    if (value == "true") *sortOrder = "address";
    return {};
  }
  std::string String() const override { return *sortOrder == "address" ? "true" : "false"; }
  bool IsBoolFlag() const override { return true; }
};

// bufWriter holds up to 4096 bytes of listing for standard output and
// passes them on whenever it fills; write errors are ignored.
class bufWriter {
 public:
  static constexpr size_t kSize = 4096;
  bufWriter() { buf_.reserve(kSize); }

  void Write(std::string_view p) {
    while (p.size() > kSize - buf_.size()) {
      if (buf_.empty()) {  // a piece larger than the buffer goes out directly
        out(p);
        return;
      }
      size_t n = kSize - buf_.size();
      buf_.append(p.substr(0, n));
      p.remove_prefix(n);
      Flush();
    }
    buf_.append(p);
  }

  void Flush() {
    if (buf_.empty()) return;
    out(buf_);
    buf_.clear();
  }

 private:
  static void out(std::string_view p) {
    std::fwrite(p.data(), 1, p.size(), stdout);
    std::fflush(stdout);
  }
  std::string buf_;
};

void listFile(const std::string& name, const lineOptions& opts, Order order) {
  auto opened = objfile::Open(name);
  if (opened.err) {
    errorf("%s", opened.err.message().c_str());
    return;
  }
  std::unique_ptr<objfile::File> f = std::move(opened.value);
  auto syms = f->Symbols();
  if (syms.err) errorf("reading %s: %s", name.c_str(), syms.err.message().c_str());
  if (syms.value.empty()) errorf("reading %s: no symbols", name.c_str());
  sortSyms(syms.value, order);

  bufWriter w;
  std::string line;
  for (const objfile::Sym& s : syms.value) {
    line.clear();
    appendLine(line, s, opts);
    w.Write(line);
  }
  w.Flush();
  f->Close();
}

// Applies the order perm gives (new position i holds old perm[i]) in
// place, moving each symbol once along the permutation's cycles.
void permute(std::vector<objfile::Sym>& syms, std::vector<uint32_t>& perm) {
  for (size_t i = 0; i < perm.size(); i++) {
    if (perm[i] == i) continue;
    objfile::Sym tmp = std::move(syms[i]);
    size_t j = i;
    while (perm[j] != i) {
      size_t next = perm[j];
      syms[j] = std::move(syms[next]);
      perm[j] = static_cast<uint32_t>(j);
      j = next;
    }
    syms[j] = std::move(tmp);
    perm[j] = static_cast<uint32_t>(j);
  }
}

}  // namespace

void defineFlags() {
  sortOrder = flag::String("sort", "name", "");
  printSize = flag::Bool("size", false, "");
  printType = flag::Bool("type", false, "");
  // -n reads the sort order, so it comes after -sort.
  static nflag n;
  flag::Var(&n, "n", "");
}

bool parseOrder(std::string_view text, Order* order) {
  if (text == "address") *order = Order::Address;
  else if (text == "name") *order = Order::Name;
  else if (text == "none") *order = Order::None;
  else if (text == "size") *order = Order::Size;
  else return false;
  return true;
}

void sortSyms(std::vector<objfile::Sym>& syms, Order order) {
  if (order == Order::None || syms.size() < 2) return;
  if (syms.size() > UINT32_MAX) std::abort();
  // Sort positions rather than the records themselves, then move each
  // record once.
  std::vector<uint32_t> perm(syms.size());
  std::iota(perm.begin(), perm.end(), 0);
  const objfile::Sym* s = syms.data();
  switch (order) {
    case Order::Address:
      std::sort(perm.begin(), perm.end(), [s](uint32_t a, uint32_t b) { return s[a].Addr < s[b].Addr; });
      break;
    case Order::Name:
      std::sort(perm.begin(), perm.end(), [s](uint32_t a, uint32_t b) { return s[a].Name < s[b].Name; });
      break;
    case Order::Size:
      std::sort(perm.begin(), perm.end(), [s](uint32_t a, uint32_t b) { return s[a].Size > s[b].Size; });
      break;
    case Order::None:
      break;
  }
  permute(syms, perm);
}

void appendLine(std::string& out, const objfile::Sym& s, const lineOptions& opts) {
  out += opts.prefix;
  if (s.Code == U'U') fmt::AppendPadded(out, "", 8);
  else fmt::AppendHex(out, s.Addr, 8);
  if (opts.printSize) {
    out.push_back(' ');
    fmt::AppendInt(out, s.Size, 10);
  }
  out.push_back(' ');
  fmt::AppendRune(out, s.Code);
  out.push_back(' ');
  out += s.Name;
  if (opts.printType && !s.Type.empty()) {
    out.push_back(' ');
    out += s.Type;
  }
  out.push_back('\n');
}

int Main(int argc, char** argv) {
  logger::SetFlags(0);
  flag::Usage = [] { usage(); };
  flag::Parse(argc, argv);

  Order order;
  if (!parseOrder(*sortOrder, &order)) {
    std::fprintf(stderr, "symlist: unknown sort order %s\n", fmt::Quote(*sortOrder).c_str());
    std::fflush(stderr);
    std::exit(2);
  }
  const std::vector<std::string>& files = flag::Args();
  if (files.empty()) usage();

  for (const std::string& name : files) {
    lineOptions opts;
    if (files.size() > 1) opts.prefix = name + ":\t";
    opts.printSize = *printSize;
    opts.printType = *printType;
    listFile(name, opts, order);
  }
  return exitCode;
}

}  // namespace symlist

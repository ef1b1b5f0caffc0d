#include "cmd/symlist/symlist.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "lib/flag/flag.h"
#include "lib/fmt/fmt.h"
#include "lib/log/log.h"
#include "lib/os/args.h"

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
    errno = 0;
    size_t n = std::fwrite(p.data(), 1, p.size(), stdout);
    if ((n != p.size() || std::fflush(stdout) != 0) && outputError.empty()) {
      outputError = std::strerror(errno != 0 ? errno : EIO);
      if (outputError[0] >= 'A' && outputError[0] <= 'Z') outputError[0] = char(outputError[0] - 'A' + 'a');
    }
  }

 public:
  // The first failure to write standard output, empty while there is none.
  static inline std::string outputError;

 private:
  std::string buf_;
};

void listOne(const std::string& name, const lineOptions& opts, Order order) {
  auto opened = objfile::Open(name);
  if (opened.err) {
    errorf("%s", opened.err.message().c_str());
    return;
  }
  std::unique_ptr<objfile::File> f = std::move(opened.value);
  auto syms = f->Symbols();
  if (syms.err) errorf("reading %s: %s", name.c_str(), syms.err.message().c_str());
  if (syms.value.empty()) errorf("reading %s: no symbols", name.c_str());
  // The listing follows the sorted positions; the records stay put.
  std::vector<uint32_t> sorted = orderSyms(syms.value, order);

  bufWriter w;
  std::string line;
  for (uint32_t i : sorted) {
    line.clear();
    appendLine(line, syms.value[i], opts);
    w.Write(line);
  }
  w.Flush();
  f->Close();
  // A listing that did not reach its reader is a failure, reported once.
  static bool reported = false;
  if (!bufWriter::outputError.empty() && !reported) {
    reported = true;
    errorf("writing standard output: %s", bufWriter::outputError.c_str());
  }
}

// listFile lists one file; a file too large for the memory there is has
// failed like any other, and the next one is listed.
void listFile(const std::string& name, const lineOptions& opts, Order order) {
  try {
    listOne(name, opts, order);
  } catch (const std::bad_alloc&) {
    errorf("reading %s: out of memory", name.c_str());
  } catch (const std::length_error&) {
    errorf("reading %s: too large for this program", name.c_str());
  }
}

// Name order by eight-byte chunks: sort by the chunk at one depth, then
// sort each run that shares the chunk (and goes on beyond it) by the next
// chunk. Comparisons are then mostly of integers, and every name is read
// once per level rather than once per comparison.
struct nameKey {
  uint64_t chunk;    // bytes depth..depth+8 as a big-endian number, zero padded
  const char* name;
  uint32_t len;
  uint32_t index;    // position in the symbol list
  uint8_t rest;      // bytes of the name from depth on, at most 9 (meaning more than 8)
};

void loadChunk(nameKey& k, size_t depth) {
  uint64_t v = 0;
  size_t left = k.len > depth ? k.len - depth : 0;
  size_t n = left < 8 ? left : 8;
  for (size_t i = 0; i < n; i++) v |= uint64_t(static_cast<unsigned char>(k.name[depth + i])) << (56 - 8 * i);
  k.chunk = v;
  k.rest = static_cast<uint8_t>(left > 8 ? 9 : left);
}

bool chunkLess(const nameKey& a, const nameKey& b) {
  if (a.chunk != b.chunk) return a.chunk < b.chunk;
  return a.rest < b.rest;  // a name that ends sorts before one it begins
}

void sortNames(nameKey* first, nameKey* last, size_t depth) {
  while (last - first > 1) {
    for (nameKey* k = first; k != last; k++) loadChunk(*k, depth);
    if (last - first < 16) {
      // Few names: compare what is left of them directly.
      std::sort(first, last, [depth](const nameKey& a, const nameKey& b) {
        return std::string_view(a.name + depth, a.len - depth) < std::string_view(b.name + depth, b.len - depth);
      });
      return;
    }
    std::sort(first, last, chunkLess);
    // Recurse into each run of names that share the chunk and go on; the
    // largest such run is handled by the loop, bounding the depth of calls.
    nameKey* bigFirst = nullptr;
    nameKey* bigLast = nullptr;
    for (nameKey* run = first; run != last;) {
      nameKey* end = run + 1;
      while (end != last && end->chunk == run->chunk && end->rest == run->rest) end++;
      if (run->rest == 9 && end - run > 1) {
        if (end - run > bigLast - bigFirst) {
          if (bigFirst) sortNames(bigFirst, bigLast, depth + 8);
          bigFirst = run;
          bigLast = end;
        } else {
          sortNames(run, end, depth + 8);
        }
      }
      run = end;
    }
    if (!bigFirst) return;
    first = bigFirst;
    last = bigLast;
    depth += 8;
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

std::vector<uint32_t> orderSyms(const std::vector<objfile::Sym>& syms, Order order) {
  if (syms.size() > UINT32_MAX) std::abort();
  std::vector<uint32_t> perm(syms.size());
  // Sort small keys rather than the records themselves.
  switch (order) {
    case Order::None:
      for (size_t i = 0; i < perm.size(); i++) perm[i] = static_cast<uint32_t>(i);
      break;
    case Order::Address: {
      std::vector<std::pair<uint64_t, uint32_t>> keys(syms.size());
      for (size_t i = 0; i < syms.size(); i++) keys[i] = {syms[i].Addr, static_cast<uint32_t>(i)};
      std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (size_t i = 0; i < keys.size(); i++) perm[i] = keys[i].second;
      break;
    }
    case Order::Name: {
      std::vector<nameKey> keys(syms.size());
      for (size_t i = 0; i < syms.size(); i++) {
        const std::string& n = syms[i].Name;
        if (n.size() > UINT32_MAX) std::abort();
        keys[i] = nameKey{0, n.data(), static_cast<uint32_t>(n.size()), static_cast<uint32_t>(i), 0};
      }
      sortNames(keys.data(), keys.data() + keys.size(), 0);
      for (size_t i = 0; i < keys.size(); i++) perm[i] = keys[i].index;
      break;
    }
    case Order::Size: {
      std::vector<std::pair<int64_t, uint32_t>> keys(syms.size());
      for (size_t i = 0; i < syms.size(); i++) keys[i] = {syms[i].Size, static_cast<uint32_t>(i)};
      std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      for (size_t i = 0; i < keys.size(); i++) perm[i] = keys[i].second;
      break;
    }
  }
  return perm;
}

void sortSyms(std::vector<objfile::Sym>& syms, Order order) {
  if (order == Order::None) return;
  std::vector<uint32_t> perm = orderSyms(syms, order);
  objfile::reorder(syms, perm);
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
  flag::Parse(os::Args(argc, argv));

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

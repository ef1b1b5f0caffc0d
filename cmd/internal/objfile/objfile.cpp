#include "cmd/internal/objfile/objfile.h"

#include <algorithm>
#include <cstdlib>

#include "cmd/internal/objfile/archive.h"
#include "cmd/internal/objfile/openers.h"

namespace objfile {

const errors::Error errUnknownLoadAddress = errors::New("unknown load address");
const errors::Error ErrClosed = errors::New("file already closed");

errors::Result<std::unique_ptr<File>> Open(const std::string& name) {
  auto opened = io::File::Open(name);
  if (opened.err) return opened.err;
  std::unique_ptr<io::File> r = std::move(opened.value);
  for (openerFunc open : openers) {
    auto raw = open(*r);
    if (!raw.err && raw.value) return std::make_unique<File>(std::move(r), std::move(raw.value));
  }
  // Archives of native objects come last, so that no file any format
  // opener takes is read as one.
  if (auto raw = openNativeArchive(*r); !raw.err && raw.value)
    return std::make_unique<File>(std::move(r), std::move(raw.value));
  r->Close();
  return errors::New("open " + name + ": unrecognized object file");
}

errors::Error File::Close() {
  raw_.reset();
  if (!r_) return {};
  errors::Error err = r_->Close();
  r_.reset();
  return err;
}

void reorder(std::vector<Sym>& syms, std::vector<uint32_t>& perm) {
  // Follow each cycle of the permutation, moving every symbol once.
  for (size_t i = 0; i < perm.size(); i++) {
    if (perm[i] == i) continue;
    Sym tmp = std::move(syms[i]);
    size_t j = i;
    while (perm[j] != i) {
      size_t next = perm[j];
      // The cycle's next stop is known a step ahead: fetch it early.
      __builtin_prefetch(&syms[perm[next]]);
      syms[j] = std::move(syms[next]);
      perm[j] = static_cast<uint32_t>(j);
      j = next;
    }
    syms[j] = std::move(tmp);
    perm[j] = static_cast<uint32_t>(j);
  }
}

void sortByAddr(std::vector<Sym>& syms) {
  if (syms.size() < 2) return;
  if (syms.size() > UINT32_MAX) std::abort();
  // Adapters that read their symbols in address order need no sort; any
  // order of equal addresses is allowed, so keeping theirs is one.
  if (std::is_sorted(syms.begin(), syms.end(),
                     [](const Sym& a, const Sym& b) { return a.Addr < b.Addr; }))
    return;
  // Sort (address, position) pairs, which are small, then move the
  // records into place once.
  std::vector<std::pair<uint64_t, uint32_t>> keys(syms.size());
  for (size_t i = 0; i < syms.size(); i++) keys[i] = {syms[i].Addr, static_cast<uint32_t>(i)};
  std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<uint32_t> perm(keys.size());
  for (size_t i = 0; i < keys.size(); i++) perm[i] = keys[i].second;
  keys = {};
  reorder(syms, perm);
}

errors::Result<std::vector<Sym>> File::Symbols() {
  if (!raw_) return ErrClosed;
  auto syms = raw_->symbols();
  if (syms.err) return syms.err;
  sortByAddr(syms.value);
  return syms;
}

errors::Result<CodeListing> rawFile::codeSections() {
  auto got = text();
  if (got.err) return got.err;
  TextSegment& t = got.value;
  auto syms = symbols();
  if (syms.err) return syms.err;
  CodeListing c;
  uint64_t start = t.textStart, size = t.text.size();
  c.Sections.push_back(CodeSection{"", start, std::move(t.text)});
  for (Sym& s : syms.value) {
    // Undefined symbols have no place; unclassified ones (file names,
    // absolute values) hold no bytes.
    if (s.Code == U'U' || s.Code == localCode(U'U') || s.Code == U'?' || s.Code == localCode(U'?'))
      continue;
    bool inText = s.Addr >= start && s.Addr - start < size;
    bool code = inText && (s.Code == U'T' || s.Code == localCode(U'T'));
    bool global = s.Code < U'a';
    c.Syms.push_back(CodeSym{std::move(s.Name), s.Addr, s.Size, code, global, inText ? 0 : -1});
  }
  return c;
}

uint64s::uint64s(std::vector<uint64_t> addrs) : addrs_(std::move(addrs)) {
  std::sort(addrs_.begin(), addrs_.end());
}

int64_t uint64s::sizeAt(uint64_t a) const {
  auto next = std::upper_bound(addrs_.begin(), addrs_.end(), a);
  if (next == addrs_.end()) return 0;
  return static_cast<int64_t>(*next - a);
}

}  // namespace objfile

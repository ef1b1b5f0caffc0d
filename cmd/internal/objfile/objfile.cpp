#include "cmd/internal/objfile/objfile.h"

#include <algorithm>

#include "cmd/internal/objfile/openers.h"

namespace objfile {

const errors::Error errUnknownLoadAddress = errors::New("unknown load address");

errors::Result<std::unique_ptr<File>> Open(const std::string& name) {
  auto opened = io::File::Open(name);
  if (opened.err) return opened.err;
  std::unique_ptr<io::File> r = std::move(opened.value);
  for (openerFunc open : openers) {
    auto raw = open(*r);
    if (!raw.err && raw.value) return std::make_unique<File>(std::move(r), std::move(raw.value));
  }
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

void sortByAddr(std::vector<Sym>& syms) {
  std::sort(syms.begin(), syms.end(), [](const Sym& a, const Sym& b) { return a.Addr < b.Addr; });
}

errors::Result<std::vector<Sym>> File::Symbols() {
  auto syms = raw_->symbols();
  if (syms.err) return syms.err;
  sortByAddr(syms.value);
  return syms;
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

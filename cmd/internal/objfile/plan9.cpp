// The Plan 9 adapter: symbol tables carry a type letter per entry, so the
// adapter keeps the code, data and bss symbols with their own letters and
// gives each the distance to the next kept address as its size. The line
// tables lie in the text section between pairs of marker symbols.
#include "cmd/internal/objfile/plan9.h"

#include <array>

#include "cmd/internal/objfile/adapter.h"
#include "cmd/internal/objfile/openers.h"
#include "lib/fmt/fmt.h"

namespace objfile {

const std::map<char, bool> validSymType = {
    {'T', true}, {'t', true}, {'D', true}, {'d', true}, {'B', true}, {'b', true},
};

namespace {

bool kept(char type) {
  auto it = validSymType.find(type);
  return it != validSymType.end() && it->second;
}

uint64_t textStart(const plan9obj::File& f) { return f.Header().LoadAddress + f.Header().HdrSize; }

class plan9File : public rawFile {
 public:
  plan9File(std::unique_ptr<io::ReaderAt> r, std::unique_ptr<plan9obj::File> f)
      : r_(std::move(r)), plan9_(std::move(f)) {}

  errors::Result<std::vector<Sym>> symbols() override {
    // The kept entries become symbols as the table is read; their sizes
    // follow once every kept address is known.
    struct toSyms : plan9obj::File::SymbolVisitor {
      std::vector<Sym> out;
      void Visit(plan9obj::Sym& s) override {
        if (!kept(s.Type)) return;
        Sym& sym = out.emplace_back();
        sym.Name = std::move(s.Name);
        sym.Addr = s.Value;
        sym.Code = static_cast<unsigned char>(s.Type);
      }
    } v;
    if (auto err = plan9_->VisitSymbols(v)) return err;
    sizeToNextAddress(v.out);
    return std::move(v.out);
  }

  errors::Result<PclnTables> pcln() override {
    PclnTables r;
    r.textStart = textStart(*plan9_);
    for (auto [dst, names] : {std::pair{&r.pclntab, std::array<const char*, 4>{"runtime.pclntab", "runtime.epclntab",
                                                                               "pclntab", "epclntab"}},
                              std::pair{&r.symtab, std::array<const char*, 4>{"runtime.symtab", "runtime.esymtab",
                                                                              "symtab", "esymtab"}}}) {
      auto table = loadPlan9Table(*plan9_, names[0], names[1]);
      if (table.err) {
        auto second = loadPlan9Table(*plan9_, names[2], names[3]);
        if (second.err) return table.err;
        table = std::move(second);
      }
      *dst = std::move(table.value);
    }
    return r;
  }

  errors::Result<TextSegment> text() override {
    const plan9obj::Section* s = plan9_->SectionByName("text");
    if (!s) return errors::New("text section not found");
    auto data = plan9_->Data(*s);
    return {TextSegment{textStart(*plan9_), std::move(data.value)}, data.err};
  }

  std::string kaarch() override {
    switch (plan9_->Header().Magic) {
      case plan9obj::Magic386: return "386";
      case plan9obj::MagicAMD64: return "amd64";
      case plan9obj::MagicARM: return "arm";
    }
    return "";
  }

  errors::Result<uint64_t> loadAddress() override { return errUnknownLoadAddress; }

  errors::Result<::dwarf::Data> dwarf() override { return errors::New("no DWARF data in Plan 9 file"); }

 private:
  std::unique_ptr<io::ReaderAt> r_;
  std::unique_ptr<plan9obj::File> plan9_;
};

}  // namespace

errors::Result<plan9obj::Sym> findPlan9Symbol(const plan9obj::File& f, const std::string& name) {
  auto table = f.Symbols();
  if (table.err) return table.err;
  for (plan9obj::Sym& s : table.value)
    if (s.Name == name) return std::move(s);
  return errors::New(fmt::Sprintf("no %s symbol found", name.c_str()));
}

errors::Result<std::vector<uint8_t>> loadPlan9Table(const plan9obj::File& f, const std::string& sname,
                                                    const std::string& ename) {
  auto start = findPlan9Symbol(f, sname);
  if (start.err) return start.err;
  auto end = findPlan9Symbol(f, ename);
  if (end.err) return end.err;
  const plan9obj::Section* text = f.SectionByName("text");
  if (!text) return errors::New("text section not found");
  auto data = f.Data(*text);
  if (data.err) return data.err;
  // The markers must cut a range out of the text section's bytes.
  uint64_t base = textStart(f), lo = start.value.Value, hi = end.value.Value;
  if (lo < base || lo - base > data.value.size())
    return errors::New(fmt::Sprintf("%s symbol outside the text section", sname.c_str()));
  if (hi < base || hi - base > data.value.size())
    return errors::New(fmt::Sprintf("%s symbol outside the text section", ename.c_str()));
  if (hi < lo) return errors::New(fmt::Sprintf("%s symbol below %s symbol", ename.c_str(), sname.c_str()));
  return std::vector<uint8_t>(data.value.begin() + (lo - base), data.value.begin() + (hi - base));
}

errors::Result<std::unique_ptr<rawFile>> newPlan9File(std::unique_ptr<io::ReaderAt> r, uint64_t size) {
  return adapt<plan9File, plan9obj::File>(std::move(r), size);
}

errors::Result<std::unique_ptr<rawFile>> openPlan9(io::File& f) { return openWhole(f, newPlan9File); }

}  // namespace objfile

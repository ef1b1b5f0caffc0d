// A small writer of toolchain object files and archives for tests: builds
// an object from a description (its reference table and data block are
// derived from the symbols), and packs members into an archive. Raw
// pieces (varint, ...) let a test write malformed input by hand.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kaobjtest {

struct Ref {
  std::string name;
  int version = 0;
};

struct RelocDesc {
  int offset = 0;
  int size = 0;
  int type = 0;
  int add = 0;
  std::optional<Ref> sym;  // none: no target (reference index 0)
};

struct VarDesc {
  Ref name;
  int offset = 0;
  int kind = 0;
  std::optional<Ref> type;
};

struct FuncDesc {
  int args = 0;
  int frame = 0;
  bool leaf = false;
  bool nosplit = false;
  std::vector<VarDesc> vars;
  int pcsp = 0, pcfile = 0, pcline = 0;  // table lengths
  std::vector<int> pcdata;               // table lengths
  std::vector<std::pair<Ref, int>> funcdata;
  std::vector<Ref> files;
};

struct SymDesc {
  int kind = 1;
  Ref id;
  bool dupok = false;
  int size = 0;
  std::optional<Ref> type;
  int dataLen = 0;  // length of the contents in the data block
  std::vector<RelocDesc> relocs;
  std::optional<FuncDesc> fn;  // written when kind is 1
};

struct ObjDesc {
  std::string header = "ka object windows 386\n!\n";
  std::vector<std::string> imports;
  std::vector<SymDesc> syms;
  std::vector<Ref> extraRefs;  // entered in the table without being used
};

// Positions of an encoded object's parts, from its first byte.
struct Encoded {
  std::string bytes;
  size_t dataStart = 0;  // first byte of the data block
  size_t symsStart = 0;  // the first symbol's 0xFE marker
  size_t symsEnd = 0;    // the 0xFF that ends the symbol list
};

inline std::string varint(int64_t v) {
  uint64_t u = (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63);
  std::string out;
  while (u >= 0x80) {
    out.push_back(static_cast<char>((u & 0x7F) | 0x80));
    u >>= 7;
  }
  out.push_back(static_cast<char>(u));
  return out;
}

inline std::string str(const std::string& s) { return varint(static_cast<int64_t>(s.size())) + s; }

class objWriter {
 public:
  explicit objWriter(const ObjDesc& d) : d_(d) {
    for (const Ref& r : d.extraRefs) index(r);
    for (const SymDesc& s : d.syms) {
      index(s.id);
      if (s.type) index(*s.type);
      for (const RelocDesc& r : s.relocs)
        if (r.sym) index(*r.sym);
      if (s.kind == 1 && s.fn) {
        for (const VarDesc& v : s.fn->vars) {
          index(v.name);
          if (v.type) index(*v.type);
        }
        for (const auto& fd : s.fn->funcdata) index(fd.first);
        for (const Ref& f : s.fn->files) index(f);
      }
    }
  }

  Encoded encode() const {
    Encoded e;
    std::string& b = e.bytes;
    b += d_.header;
    b += std::string("\x00\x00ka17ld", 8);
    b.push_back(1);
    for (const std::string& imp : d_.imports) b += str(imp);
    b += str("");
    for (const Ref& r : refs_) {
      b.push_back(static_cast<char>(0xFE));
      b += str(r.name) + varint(r.version);
    }
    b.push_back(static_cast<char>(0xFF));
    int64_t dataLen = 0;
    for (const SymDesc& s : d_.syms) {
      dataLen += s.dataLen;
      if (s.kind == 1 && s.fn) {
        dataLen += s.fn->pcsp + s.fn->pcfile + s.fn->pcline;
        for (int n : s.fn->pcdata) dataLen += n;
      }
    }
    b += varint(dataLen);
    for (int i = 0; i < 5; i++) b += varint(0);
    e.dataStart = b.size();
    // Contents are a recognisable filler, never read by the reader.
    b.append(static_cast<size_t>(dataLen), '\xcc');
    e.symsStart = b.size();
    for (const SymDesc& s : d_.syms) {
      b.push_back(static_cast<char>(0xFE));
      b += varint(s.kind) + varint(find(s.id)) + varint(s.dupok ? 1 : 0) + varint(s.size);
      b += varint(s.type ? find(*s.type) : 0) + varint(s.dataLen);
      b += varint(static_cast<int64_t>(s.relocs.size()));
      for (const RelocDesc& r : s.relocs)
        b += varint(r.offset) + varint(r.size) + varint(r.type) + varint(r.add) +
             varint(r.sym ? find(*r.sym) : 0);
      if (s.kind == 1) b += encodeFunc(s.fn ? *s.fn : FuncDesc());
    }
    e.symsEnd = b.size();
    b.push_back(static_cast<char>(0xFF));
    b += std::string("\xff" "ka17ld", 7);
    return e;
  }

 private:
  std::string encodeFunc(const FuncDesc& f) const {
    std::string b = varint(f.args) + varint(f.frame) + varint(f.leaf ? 1 : 0) + varint(f.nosplit ? 1 : 0);
    b += varint(static_cast<int64_t>(f.vars.size()));
    for (const VarDesc& v : f.vars)
      b += varint(find(v.name)) + varint(v.offset) + varint(v.kind) + varint(v.type ? find(*v.type) : 0);
    b += varint(f.pcsp) + varint(f.pcfile) + varint(f.pcline);
    b += varint(static_cast<int64_t>(f.pcdata.size()));
    for (int n : f.pcdata) b += varint(n);
    b += varint(static_cast<int64_t>(f.funcdata.size()));
    for (const auto& fd : f.funcdata) b += varint(find(fd.first));
    for (const auto& fd : f.funcdata) b += varint(fd.second);
    b += varint(static_cast<int64_t>(f.files.size()));
    for (const Ref& r : f.files) b += varint(find(r));
    return b;
  }

  void index(const Ref& r) {
    if (find(r) == 0) refs_.push_back(r);
  }
  // Index in the reader's table, where entry 0 is the empty reference.
  int64_t find(const Ref& r) const {
    for (size_t i = 0; i < refs_.size(); i++)
      if (refs_[i].name == r.name && refs_[i].version == r.version) return static_cast<int64_t>(i) + 1;
    return 0;
  }

  const ObjDesc& d_;
  std::vector<Ref> refs_;
};

inline Encoded encodeObject(const ObjDesc& d) { return objWriter(d).encode(); }

struct Member {
  Member(std::string n, std::string c) : name(std::move(n)), contents(std::move(c)) {}
  Member(std::string n, std::string c, std::string size)
      : name(std::move(n)), contents(std::move(c)), sizeField(std::move(size)) {}
  std::string name;
  std::string contents;
  std::optional<std::string> sizeField;  // written instead of the real size
};

// An archive member header: name, zero date, owner, group and mode, size.
inline std::string memberHeader(const std::string& name, const std::string& size) {
  auto field = [](std::string s, size_t w) {
    s.resize(w, ' ');
    return s;
  };
  return field(name, 16) + field("0", 12) + field("0", 6) + field("0", 6) + field("644", 8) +
         field(size, 10) + "\x60\x0a";
}

inline std::string encodeArchive(const std::vector<Member>& members) {
  std::string b = "!<arch>\n";
  for (const Member& m : members) {
    b += memberHeader(m.name, m.sizeField ? *m.sizeField : std::to_string(m.contents.size()));
    b += m.contents;
    if (m.contents.size() & 1) b.push_back('\n');
  }
  return b;
}

}  // namespace kaobjtest

// Any bytes parse into a tree or an error list: no crash, no hang, and the
// error list keeps its limits. A tree that parsed prints as text that
// parses again, prints again the same, and keeps the tokens. Parsed a
// declaration at a time, the same bytes give the same declarations and
// errors, and print the same, and resolve their names as the whole tree
// does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/ka/format/fuzz_check.h"
#include "lib/ka/parser/dump_test.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/printer/printer.h"
#include "lib/ka/scanner/errors.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void parseOnce(std::string_view src, unsigned mode) {
  token::FileSet fset;
  parser::FileResult r = parser::ParseFile(fset, "fuzz.ka", src, mode);
  check(r.file != nullptr && r.file->Name != nullptr && r.file->Scope != nullptr);
  // Touch every node: a dangling or half-built child shows here.
  size_t names = 0;
  parser::testing::ForEachIdent(r.file.get(), [&](ast::Ident* id) { names += id->Name.size(); });
  check(names < size_t(1) << 40);
  for (const ast::CommentGroup* g : r.file->Comments) check(!g->List.empty());
  // The import list is exactly the specs of the import declarations.
  size_t imports = 0;
  for (const ast::Decl* d : r.file->Decls) {
    const ast::GenDecl* g = ast::As<ast::GenDecl>(d);
    if (g == nullptr || g->Tok != token::IMPORT) continue;
    for (const ast::Spec* s : g->Specs) check(r.file->Imports.at(imports++) == s);
  }
  check(imports == r.file->Imports.size());
  if (!r.err) return;
  const scanner::ErrorList* list = r.err.as<scanner::ErrorList>();
  check(list != nullptr && !list->Empty());
  if ((mode & parser::AllErrors) == 0) check(list->Len() <= 11);
  for (size_t i = 1; i < list->Len(); i++) {
    const scanner::Error& a = list->List[i - 1];
    const scanner::Error& b = list->List[i];
    check(a.Pos.Line < b.Pos.Line || (a.Pos.Line == b.Pos.Line && a.Pos.Column <= b.Pos.Column) ||
          a.Pos.Filename != b.Pos.Filename);
  }
}

// byDecl parses src a declaration at a time and checks it against the
// whole tree: the declarations handed out are those after the leading
// imports (all of them when the file parses), the errors are the same,
// and a file that parses prints the same.
void byDecl(std::string_view view) {
  const std::string src(view);
  token::FileSet wfset;
  parser::FileResult whole = parser::ParseFile(wfset, "fuzz.ka", src, parser::ParseComments | parser::SkipObjectResolution);
  check(whole.file != nullptr);
  size_t imports = 0;
  const ast::List<ast::Decl*>& decls = whole.file->Decls;
  while (imports < decls.size() && ast::As<ast::GenDecl>(decls[imports]) != nullptr &&
         ast::As<ast::GenDecl>(decls[imports])->Tok == token::IMPORT) {
    imports++;
  }

  token::FileSet fset;
  std::vector<std::string> got;
  std::string printed;
  std::unique_ptr<printer::Stream> stream;
  parser::FileResult r = parser::ParseFileByDecl(fset, "fuzz.ka", src, parser::ParseComments, [&](ast::File& f, ast::Decl* d) {
    got.push_back(parser::testing::Dump(d));
    if (stream == nullptr) stream = std::make_unique<printer::Stream>(printed, fset, f);
    stream->Decl(d);
  });
  check(r.file != nullptr && r.file->Name != nullptr);
  check(scanner::FormatError(r.err) == scanner::FormatError(whole.err));
  check(r.file->Comments.size() == whole.file->Comments.size());
  check(got.size() + imports <= decls.size());
  for (size_t i = 0; i < got.size(); i++) check(got[i] == parser::testing::Dump(decls[imports + i]));
  if (whole.err) return;
  check(r.file->Decls.size() == imports && got.size() + imports == decls.size());
  if (stream == nullptr) stream = std::make_unique<printer::Stream>(printed, fset, *r.file);
  check(!stream->Finish());
  std::string want;
  check(!printer::Fprint(want, wfset, *whole.file));
  check(printed == want);
}

// resolution lists, for each identifier of the declarations after the
// leading imports, its object: none, or its kind, data and number in order
// of meeting. Objects that are not the file's (those of one declaration)
// are forgotten after it, as a declaration at a time frees them.
struct resolution {
  std::map<const ast::Object*, int> ids;
  int next = 0;
  std::vector<std::string> out;

  void add(ast::Decl* d) {
    parser::testing::ForEachIdent(d, [&](ast::Ident* id) {
      if (id->Obj == nullptr) {
        out.push_back("-");
        return;
      }
      int& n = ids[id->Obj];
      if (n == 0) n = ++next;
      out.push_back(std::to_string(static_cast<int>(id->Obj->Kind)) + "/" + std::to_string(id->Obj->Data) + "#" +
                    std::to_string(n));
    });
  }
  void forgetLocals(const ast::Scope& scope) {
    for (auto it = ids.begin(); it != ids.end();) {
      it = scope.Lookup(it->first->Name) == it->first ? std::next(it) : ids.erase(it);
    }
  }
};

// resolvedByDecl checks that a file that parses resolves its names a
// declaration at a time as in the whole tree, and without the first pass
// (soFar) the same but for uses of top-level names declared in a later
// declaration, which get none.
void resolvedByDecl(std::string_view view) {
  const std::string src(view);
  token::FileSet wfset;
  parser::FileResult whole = parser::ParseFile(wfset, "fuzz.ka", src, 0);
  if (whole.err || whole.file == nullptr) return;
  const ast::Scope& scope = *whole.file->Scope;
  // The declaration that declares each top-level object, by index.
  std::map<const ast::Node*, size_t> declaredIn;
  const ast::List<ast::Decl*>& decls = whole.file->Decls;
  for (size_t j = 0; j < decls.size(); j++) {
    declaredIn[decls[j]] = j;
    if (const ast::GenDecl* g = ast::As<ast::GenDecl>(decls[j])) {
      for (const ast::Spec* sp : g->Specs) declaredIn[sp] = j;
    }
  }
  resolution want;
  std::vector<bool> later;  // resolved to a top-level object of a later declaration
  for (size_t k = 0; k < decls.size(); k++) {
    const ast::GenDecl* g = ast::As<ast::GenDecl>(decls[k]);
    if (g != nullptr && g->Tok == token::IMPORT) continue;
    parser::testing::ForEachIdent(decls[k], [&](ast::Ident* id) {
      bool top = id->Obj != nullptr && scope.Lookup(id->Obj->Name) == id->Obj;
      auto it = top ? declaredIn.find(id->Obj->Decl) : declaredIn.end();
      later.push_back(it != declaredIn.end() && it->second > k);
    });
    want.add(decls[k]);
  }
  for (unsigned mode : {0u, unsigned{parser::ResolveSoFar}}) {
    token::FileSet fset;
    resolution got;
    parser::FileResult r = parser::ParseFileByDecl(fset, "fuzz.ka", src, parser::ResolveByDecl | mode,
                                                   [&](ast::File& f, ast::Decl* d) {
                                                     got.add(d);
                                                     if (mode == 0) got.forgetLocals(*f.Scope);
                                                   });
    check(!r.err && r.file->Scope != nullptr && r.file->Unresolved.empty());
    check(r.file->Scope->Objects.size() == whole.file->Scope->Objects.size());
    for (const auto& [name, obj] : whole.file->Scope->Objects) check(r.file->Scope->Lookup(name) != nullptr);
    check(got.out.size() == want.out.size());
    if (mode == 0) {
      check(got.out == want.out);
      continue;
    }
    // Without the names, numbers shift where uses got none: compare kinds
    // and whether there is an object.
    for (size_t i = 0; i < want.out.size(); i++) {
      if (later[i]) {
        check(got.out[i] == "-");
      } else {
        check((got.out[i] == "-") == (want.out[i] == "-"));
        check(got.out[i].substr(0, got.out[i].find('#')) == want.out[i].substr(0, want.out[i].find('#')));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view src(reinterpret_cast<const char*>(data), size);
  parseOnce(src, parser::ParseComments);
  parseOnce(src, parser::ParseComments | parser::AllErrors);
  byDecl(src);
  resolvedByDecl(src);
  format::testing::CheckPrinted(src);
  return 0;
}

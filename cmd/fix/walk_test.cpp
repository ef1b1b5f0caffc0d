#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/fix/fix.h"
#include "cmd/fix/testing_test.h"
#include "lib/ka/parser/parser.h"
#include "lib/os/os.h"
#include "lib/testutil/testutil.h"

namespace fix {
namespace {

// describe names an item for a trace: node kinds (identifiers with their
// name), slots by what they hold, lists by their element class.
std::string describe(const item& x) {
  struct {
    std::string operator()(std::monostate) const { return "nil"; }
    std::string operator()(ast::Node* n) const {
      if (auto* id = ast::As<ast::Ident>(n)) return std::string(id->Name);
      return std::string(ast::KindName(n->kind));
    }
    std::string operator()(ast::Expr**) const { return "&Expr"; }
    std::string operator()(ast::Stmt**) const { return "&Stmt"; }
    std::string operator()(ast::Spec**) const { return "&Spec"; }
    std::string operator()(ast::Decl**) const { return "&Decl"; }
    std::string operator()(ast::BlockStmt**) const { return "&Block"; }
    std::string operator()(ast::CallExpr**) const { return "&Call"; }
    std::string operator()(ast::FieldList**) const { return "&FieldList"; }
    std::string operator()(ast::FuncType**) const { return "&FuncType"; }
    std::string operator()(ast::Ident**) const { return "&Ident"; }
    std::string operator()(ast::BasicLit**) const { return "&BasicLit"; }
    std::string operator()(List<ast::Decl>) const { return "[]Decl"; }
    std::string operator()(List<ast::Expr>) const { return "[]Expr"; }
    std::string operator()(List<ast::Ident>) const { return "[]Ident"; }
    std::string operator()(List<ast::Spec>) const { return "[]Spec"; }
    std::string operator()(List<ast::Stmt>) const { return "[]Stmt"; }
    std::string operator()(ast::List<ast::Decl*>*) const { return "&[]Decl"; }
    std::string operator()(ast::List<ast::Expr*>*) const { return "&[]Expr"; }
    std::string operator()(ast::List<ast::Ident*>*) const { return "&[]Ident"; }
    std::string operator()(ast::List<ast::Spec*>*) const { return "&[]Spec"; }
    std::string operator()(ast::List<ast::Stmt*>*) const { return "&[]Stmt"; }
  } d;
  return std::visit(d, x);
}

// Only the nodes a post-order walk meets, identifiers by name.
std::vector<std::string> nodes(ast::Node* root) {
  std::vector<std::string> seen;
  walk(item(root), [&](const item& x) {
    if (nodeOf(x) != nullptr) seen.push_back(describe(x));
  });
  return seen;
}

struct Tree {
  ast::File file;

  ast::Ident* id(const char* name) { return ast::NewIdent(&file, name); }
  ast::BlockStmt* block(std::vector<ast::Stmt*> list = {}) {
    auto* b = file.New<ast::BlockStmt>();
    b->List.assign(list.begin(), list.end());
    return b;
  }
  ast::ExprStmt* stmt(ast::Expr* x) {
    auto* s = file.New<ast::ExprStmt>();
    s->X = x;
    return s;
  }
  ast::FuncType* sig() {
    auto* t = file.New<ast::FuncType>();
    t->Params = file.New<ast::FieldList>();
    return t;
  }
};

TEST(Walk, IfWithoutElseSeesTheEmptyElseSlot) {
  Tree t;
  auto* s = t.file.New<ast::IfStmt>();
  s->Cond = t.id("c");
  s->Body = t.block();
  std::vector<std::string> trace;
  walkBeforeAfter(
      item(static_cast<ast::Node*>(s)), [&](const item& x) { trace.push_back("+" + describe(x)); },
      [&](const item& x) { trace.push_back("-" + describe(x)); });
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "+IfStmt",    "+&Stmt",   "+nil",      "-nil",    "-&Stmt",     // init
                       "+&Expr",     "+c",       "-c",        "-&Expr",                // condition
                       "+&Block",    "+BlockStmt", "+&[]Stmt", "+[]Stmt", "-[]Stmt", "-&[]Stmt",
                       "-BlockStmt", "-&Block",                                      // body
                       "+&Stmt",     "+nil",     "-nil",      "-&Stmt",               // else
                       "-IfStmt"}));
}

TEST(Walk, ChildrenAndTheirOrder) {
  Tree t;
  // func (r T) m(p P) R { x[lo:hi:max]; pkg.Name }
  auto* recv = t.file.New<ast::Field>();
  recv->Names = {t.id("r")};
  recv->Type = t.id("T");
  auto* method = t.file.New<ast::FuncDecl>();
  method->Recv = t.file.New<ast::FieldList>();
  method->Recv->List = {recv};
  method->Name = t.id("m");
  method->Type = t.sig();
  auto* param = t.file.New<ast::Field>();
  param->Names = {t.id("p")};
  param->Type = t.id("P");
  method->Type->Params->List = {param};
  method->Type->Results = t.file.New<ast::FieldList>();
  auto* result = t.file.New<ast::Field>();
  result->Type = t.id("R");
  method->Type->Results->List = {result};
  auto* slice = t.file.New<ast::SliceExpr>();
  slice->X = t.id("x");
  slice->Low = t.id("lo");
  slice->High = t.id("hi");
  slice->Max = t.id("max");
  slice->Slice3 = true;
  auto* sel = t.file.New<ast::SelectorExpr>();
  sel->X = t.id("pkg");
  sel->Sel = t.id("Name");
  method->Body = t.block({t.stmt(slice), t.stmt(sel)});
  // func f() {}: no receiver, no results, no body.
  auto* plain = t.file.New<ast::FuncDecl>();
  plain->Name = t.id("f");
  plain->Type = t.sig();
  t.file.Name = t.id("main");
  t.file.Decls = {method, plain};

  EXPECT_EQ(nodes(&t.file), (std::vector<std::string>{
                                "r", "T", "Field", "FieldList",                            // receiver
                                "p", "P", "Field", "FieldList", "R", "Field", "FieldList", "FuncType",
                                "x", "lo", "hi", "SliceExpr", "ExprStmt",                  // never max
                                "pkg", "SelectorExpr", "ExprStmt", "BlockStmt", "FuncDecl",  // never Name
                                "FieldList", "FuncType", "FuncDecl", "File"}));
}

TEST(Walk, FieldWithoutTagAndCompositeWithoutType) {
  Tree t;
  auto* f = t.file.New<ast::Field>();
  f->Names = {t.id("a")};
  f->Type = t.id("int");
  std::vector<std::string> trace;
  walk(item(static_cast<ast::Node*>(f)), [&](const item& x) { trace.push_back(describe(x)); });
  EXPECT_EQ(trace, (std::vector<std::string>{"a", "&Ident", "[]Ident", "&[]Ident", "int", "&Expr", "nil",
                                             "&BasicLit", "Field"}));

  auto* lit = t.file.New<ast::CompositeLit>();
  lit->Elts = {t.id("e")};
  trace.clear();
  walk(item(static_cast<ast::Node*>(lit)), [&](const item& x) { trace.push_back(describe(x)); });
  EXPECT_EQ(trace, (std::vector<std::string>{"nil", "&Expr", "e", "&Expr", "[]Expr", "&[]Expr", "CompositeLit"}));
}

TEST(Walk, ReplacementThroughSlots) {
  Tree t;
  auto* call = t.file.New<ast::CallExpr>();
  call->Fun = t.id("old");
  call->Args = {t.id("a1"), t.id("a2")};

  // Replaced before: the new node is walked, the old one is not.
  std::vector<std::string> seen;
  walkBeforeAfter(
      item(static_cast<ast::Node*>(call)),
      [&](const item& x) {
        if (auto* s = std::get_if<ast::Expr**>(&x); s && ast::As<ast::Ident>(**s) && ast::As<ast::Ident>(**s)->Name == "old") {
          auto* p = t.file.New<ast::ParenExpr>();
          p->X = t.id("new");
          **s = p;
        }
      },
      [&](const item& x) {
        if (nodeOf(x)) seen.push_back(describe(x));
      });
  EXPECT_EQ(seen, (std::vector<std::string>{"new", "ParenExpr", "a1", "a2", "CallExpr"}));

  // Replaced after: kept in the tree, not walked. Shrinking a list while it
  // is walked must not reach past its end.
  seen.clear();
  walk(item(static_cast<ast::Node*>(call)), [&](const item& x) {
    if (auto* s = std::get_if<ast::Expr**>(&x); s && ast::As<ast::Ident>(**s) && ast::As<ast::Ident>(**s)->Name == "a1") {
      call->Args.pop_back();
      **s = t.id("b1");
    }
    if (nodeOf(x)) seen.push_back(describe(x));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"new", "ParenExpr", "a1", "CallExpr"}));
  ASSERT_EQ(call->Args.size(), 1u);
  EXPECT_EQ(ast::As<ast::Ident>(call->Args[0])->Name, "b1");
}

// walkNodes, too, stops a list where it ends now when a callback shrinks
// it, and walks no further than its length at the start when one grows it.
TEST(Walk, NodesOfAListThatChangesUnderTheWalk) {
  Tree t;
  auto* call = t.file.New<ast::CallExpr>();
  call->Fun = t.id("f");
  call->Args = {t.id("a1"), t.id("a2"), t.id("a3")};
  std::vector<std::string> seen;
  walkNodes(call, [&](ast::Node* n) {
    seen.push_back(describe(item(n)));
    if (seen.back() == "a1") call->Args.pop_back();
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"f", "a1", "a2", "CallExpr"}));

  seen.clear();
  walkNodes(call, [&](ast::Node* n) {
    seen.push_back(describe(item(n)));
    if (seen.back() == "a1") call->Args.push_back(t.id("late"));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"f", "a1", "a2", "CallExpr"}));
  EXPECT_EQ(call->Args.size(), 3u);
}

// The full trace over a file that holds every kind of node the parser
// makes from valid code, one line per top-level declaration: the walker's
// order, its slots and what it leaves out, kind by kind.
TEST(Walk, TraceOverEveryKind) {
  std::string src = testutil::Slurp(std::string(KA_SOURCE_DIR) + "/lib/ka/ast/testdata/kinds.ka");
  ASSERT_FALSE(src.empty());
  parsedFile f(src);
  ASSERT_NE(f.file, nullptr);
  std::string trace;
  walkBeforeAfter(
      item(static_cast<ast::Node*>(f.file.get())),
      [&](const item& x) {
        if (auto* n = nodeOf(x); n != nullptr && ast::IsDecl(n->kind)) trace += "\n";
        trace += " +" + describe(x);
      },
      [&](const item& x) { trace += " -" + describe(x); });
  trace += "\n";
  std::string golden = std::string(KA_TEST_DIR) + "/testdata/walk_kinds.golden";
  if (std::getenv("KA_UPDATE_FIXTURES") != nullptr) testutil::Spit(golden, trace);
  EXPECT_EQ(trace, testutil::Slurp(golden));
}

// walkNodes hands over exactly the nodes walk does, in the same order:
// over every kind, and over files with empty slots, nested literals and
// function bodies.
TEST(Walk, NodesAreTheNodeItemsOfTheWalk) {
  std::vector<std::string> srcs = {
      testutil::Slurp(std::string(KA_SOURCE_DIR) + "/lib/ka/ast/testdata/kinds.ka"),
      "package p\n\nfunc f() {\n\tif a {\n\t} else if b {\n\t}\n\tfor {\n\t}\n\t_ = s[:]\n}\n",
      "package p\n\nvar x = []T{{1, 2}, {a: func() int { return 3 }()}}\n",
  };
  for (const std::string& src : srcs) {
    ASSERT_FALSE(src.empty());
    parsedFile f(src);
    ASSERT_NE(f.file, nullptr);
    std::vector<ast::Node*> fromWalk, fromNodes;
    walk(item(static_cast<ast::Node*>(f.file.get())), [&](const item& x) {
      if (ast::Node* n = nodeOf(x)) fromWalk.push_back(n);
    });
    walkNodes(f.file.get(), [&](ast::Node* n) { fromNodes.push_back(n); });
    EXPECT_GT(fromWalk.size(), 5u);
    EXPECT_EQ(fromNodes, fromWalk) << src;
  }
}

// fnv folds a trace into a 64-bit FNV-1a hash, so that the sequences over
// whole files fit a golden list.
uint64_t fnv(std::string_view s) {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// Both walkers over realistic files (the fuzz seeds of the fixes and the
// file of every kind): the full walk with its slots and lists as before and
// after marks, and walkNodes' sequence, each as a count and a hash, against
// a golden list. Any change to the order or the set of items visited shows
// up here; walk_kinds.golden shows the full trace of one file.
TEST(Walk, SequencesOverTheSeeds) {
  std::vector<std::string> paths = {std::string(KA_SOURCE_DIR) + "/lib/ka/ast/testdata/kinds.ka"};
  for (const char* dir : {"fix_fuzz", "driver_fuzz"}) {
    std::string d = std::string(KA_TEST_DIR) + "/testdata/" + dir;
    auto names = os::ReadDirNames(d);
    ASSERT_FALSE(names.err) << names.err.message();
    for (const std::string& n : names.value) paths.push_back(d + "/" + n);
  }
  std::string got;
  for (const std::string& path : paths) {
    std::string src = testutil::Slurp(path);
    ASSERT_FALSE(src.empty()) << path;
    std::string name = path.substr(path.rfind('/', path.rfind('/') - 1) + 1);
    token::FileSet fset;
    auto r = parser::ParseFile(fset, name, src, parser::ParseComments);
    if (r.err || !r.file) {
      got += name + ": does not parse\n";
      continue;
    }
    auto* root = static_cast<ast::Node*>(r.file.get());
    std::string full;
    size_t items = 0;
    walkBeforeAfter(
        item(root),
        [&](const item& x) {
          full += " +" + describe(x);
          items++;
        },
        [&](const item& x) { full += " -" + describe(x); });
    std::string onlyNodes;
    size_t count = 0;
    walkNodes(root, [&](ast::Node* n) {
      onlyNodes += " " + describe(item(n));
      count++;
    });
    char line[160];
    std::snprintf(line, sizeof line, ": walk %zu items %016llx, walkNodes %zu nodes %016llx\n", items,
                  static_cast<unsigned long long>(fnv(full)), count, static_cast<unsigned long long>(fnv(onlyNodes)));
    got += name + line;
  }
  std::string golden = std::string(KA_TEST_DIR) + "/testdata/walk_seeds.golden";
  if (std::getenv("KA_UPDATE_FIXTURES") != nullptr) testutil::Spit(golden, got);
  EXPECT_EQ(got, testutil::Slurp(golden)) << "an input changed, or the walkers' order did; if only the input, "
                                             "regenerate with KA_UPDATE_FIXTURES=1";
}

TEST(WalkDeathTest, UnknownKindIsAnInternalError) {
  struct Strange : ast::Expr {
    Strange() : ast::Expr(static_cast<ast::Kind>(200)) {}
  } strange;
  EXPECT_DEATH(walk(item(static_cast<ast::Node*>(&strange)), nop), "unexpected type .* in walkBeforeAfter");
}

}  // namespace
}  // namespace fix

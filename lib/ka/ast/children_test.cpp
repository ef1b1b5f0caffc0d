#include "lib/ka/ast/children.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "lib/ka/parser/parser.h"
#include "lib/ka/scanner/scanner.h"
#include "lib/testutil/testutil.h"

namespace ast {
namespace {

struct Parsed {
  token::FileSet fset;
  parser::FileResult r;
};

std::unique_ptr<Parsed> parse(const std::string& src, unsigned mode = parser::ParseComments) {
  auto p = std::make_unique<Parsed>();
  p->r = parser::ParseFile(p->fset, "x.ka", src, mode);
  return p;
}

// Every node below n, parents before children, as the generic visit meets
// them.
void preorder(Node* n, std::vector<Node*>& out) {
  out.push_back(n);
  ForEachChild(n, [&](Node* c) { preorder(c, out); });
}

// The identifiers and literals of src in source order, from the scanner:
// each of them is one leaf of the tree.
std::vector<std::string> leafTokens(const std::string& src) {
  token::FileSet fset;
  token::File* file = fset.AddFile("x.ka", static_cast<int>(src.size()));
  scanner::Scanner s;
  s.Init(file, src, nullptr, 0);
  std::vector<std::string> out;
  for (;;) {
    scanner::Scanner::Tok t = s.Scan();
    if (t.tok == token::EOF_) break;
    if (t.tok == token::IDENT || t.tok == token::INT || t.tok == token::FLOAT || t.tok == token::IMAG ||
        t.tok == token::CHAR || t.tok == token::STRING) {
      out.emplace_back(t.lit);
    }
  }
  return out;
}

TEST(Children, KindNamesAndClasses) {
  std::set<std::string_view> names;
  std::map<NodeClass, int> perClass;
  for (size_t i = 0; i < kNumKinds; i++) {
    Kind k = static_cast<Kind>(i);
    EXPECT_NE(KindName(k), "unknown") << i;
    EXPECT_TRUE(names.insert(KindName(k)).second) << KindName(k) << " twice";
    EXPECT_EQ(IsExpr(k) + IsStmt(k) + IsSpec(k) + IsDecl(k), ClassOf(k) == NodeClass::Node ? 0 : 1) << KindName(k);
    perClass[ClassOf(k)]++;
  }
  EXPECT_EQ(perClass[NodeClass::Other], 0);
  EXPECT_EQ(perClass[NodeClass::Node], 3);  // Field, FieldList, File

  Kind outside = static_cast<Kind>(kNumKinds);
  EXPECT_EQ(KindName(outside), "unknown");
  EXPECT_EQ(ClassOf(outside), NodeClass::Other);
  EXPECT_FALSE(IsExpr(outside) || IsStmt(outside) || IsSpec(outside) || IsDecl(outside));
}

// A file with every kind the parser makes from valid code: the visit meets
// each node once, reaches every identifier and literal in the order of the
// source, and finds every child inside its parent.
TEST(Children, VisitOfAFileWithEveryKind) {
  std::string src = testutil::Slurp(std::string(KA_TEST_DIR) + "/testdata/kinds.ka");
  ASSERT_FALSE(src.empty());
  auto p = parse(src);
  ASSERT_FALSE(p->r.err) << scanner::FormatError(p->r.err);

  std::vector<Node*> nodes;
  preorder(p->r.file.get(), nodes);

  std::set<Node*> distinct(nodes.begin(), nodes.end());
  EXPECT_EQ(distinct.size(), nodes.size()) << "a node is reached twice";

  std::set<Kind> kinds;
  std::vector<std::string> leaves;
  for (Node* n : nodes) {
    kinds.insert(n->kind);
    if (auto* id = As<Ident>(n)) leaves.emplace_back(id->Name);
    if (auto* lit = As<BasicLit>(n)) leaves.emplace_back(lit->Value);
  }
  EXPECT_EQ(leaves, leafTokens(src));
  for (size_t i = 0; i < kNumKinds; i++) {
    Kind k = static_cast<Kind>(i);
    if (k == Kind::BadExpr || k == Kind::BadStmt || k == Kind::BadDecl) continue;
    EXPECT_TRUE(kinds.count(k)) << "no " << KindName(k) << " in the fixture";
  }

  for (Node* n : nodes) {
    ForEachChild(n, [&](Node* c) {
      EXPECT_TRUE(n->Pos() <= c->Pos() && c->End() <= n->End())
          << KindName(c->kind) << " outside its " << KindName(n->kind);
    });
    // What the description calls a single child, valid code always has.
    VisitKind(
        n,
        [&](auto* x) {
          using T = std::remove_pointer_t<decltype(x)>;
          int field = 0;
          ForEachChildField<T>([&](auto c) {
            using C = decltype(c);
            if constexpr (C::kArity == Arity::One) {
              EXPECT_NE(x->*C::kMember, nullptr) << "child " << field << " of a " << KindName(n->kind);
            }
            field++;
          });
        },
        [] {});
  }
}

// The nodes that stand for what could not be parsed are children too.
TEST(Children, VisitOfBrokenCode) {
  std::string src = "package p\nfunc f() {\n\tx := ]\n\tgo x\n}\nx\n";
  auto p = parse(src, parser::ParseComments | parser::AllErrors);
  ASSERT_TRUE(p->r.err);
  ASSERT_NE(p->r.file, nullptr);
  std::vector<Node*> nodes;
  preorder(p->r.file.get(), nodes);
  std::set<Kind> kinds;
  for (Node* n : nodes) kinds.insert(n->kind);
  EXPECT_TRUE(kinds.count(Kind::BadExpr));
  EXPECT_TRUE(kinds.count(Kind::BadStmt));
  EXPECT_TRUE(kinds.count(Kind::BadDecl));
  EXPECT_EQ(std::set<Node*>(nodes.begin(), nodes.end()).size(), nodes.size());
}

TEST(Children, ConstVisitAndUnknownKind) {
  auto p = parse("package p\nvar x = a + b\n");
  ASSERT_FALSE(p->r.err);
  const Node* spec = As<GenDecl>(p->r.file->Decls.at(0))->Specs.at(0);
  std::vector<std::string> kids;
  EXPECT_TRUE(ForEachChild(spec, [&](const Node* c) { kids.emplace_back(KindName(c->kind)); }));
  EXPECT_EQ(kids, (std::vector<std::string>{"Ident", "BinaryExpr"}));

  struct Strange : Expr {
    Strange() : Expr(static_cast<Kind>(200)) {}
  } strange;
  bool called = false;
  EXPECT_FALSE(ForEachChild(&strange, [&](Node*) { called = true; }));
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace ast

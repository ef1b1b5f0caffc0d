#include "lib/ka/parser/parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "lib/ka/parser/dump_test.h"
#include "lib/ka/scanner/errors.h"

namespace parser {
namespace {

using testing::Dump;
using testing::ForEachIdent;

struct Parsed {
  token::FileSet fset;
  FileResult r;
};

std::unique_ptr<Parsed> parse(const std::string& src, unsigned mode = ParseComments) {
  auto p = std::make_unique<Parsed>();
  p->r = ParseFile(p->fset, "x.ka", src, mode);
  return p;
}

std::string errorsOf(const FileResult& r) { return scanner::FormatError(r.err); }

// exprOf parses src as the value of a top-level variable.
std::string exprOf(const std::string& src) {
  auto p = parse("package p\nvar _ = " + src + "\n");
  EXPECT_FALSE(p->r.err) << src << "\n" << errorsOf(p->r);
  auto* d = ast::As<ast::GenDecl>(p->r.file->Decls.at(0));
  auto* spec = ast::As<ast::ValueSpec>(d->Specs.at(0));
  return Dump(spec->Values.at(0));
}

// stmtsOf parses src as the body of a function.
std::string stmtsOf(const std::string& src) {
  auto p = parse("package p\nfunc f() {\n" + src + "\n}\n");
  EXPECT_FALSE(p->r.err) << src << "\n" << errorsOf(p->r);
  auto* fd = ast::As<ast::FuncDecl>(p->r.file->Decls.at(0));
  std::string out;
  for (ast::Stmt* s : fd->Body->List) {
    if (!out.empty()) out += " | ";
    out += Dump(s);
  }
  return out;
}

// declsOf parses src after the package clause.
std::string declsOf(const std::string& src) {
  auto p = parse("package p\n" + src + "\n");
  EXPECT_FALSE(p->r.err) << src << "\n" << errorsOf(p->r);
  std::string out;
  for (ast::Decl* d : p->r.file->Decls) {
    if (!out.empty()) out += " | ";
    out += Dump(d);
  }
  return out;
}

struct Case {
  const char* src;
  const char* want;
};

TEST(Parser, Expressions) {
  const Case cases[] = {
      {"a + b*c", "(a + (b * c))"},
      {"a*b + c", "((a * b) + c)"},
      {"a - b - c", "((a - b) - c)"},
      {"a || b && c == d", "(a || (b && (c == d)))"},
      {"a*b + c*d*e - f", "(((a * b) + ((c * d) * e)) - f)"},
      {"a + b*c<<d == e && f || g", "((((a + ((b * c) << d)) == e) && f) || g)"},
      {"a || b + c*d", "(a || (b + (c * d)))"},
      {"1 << 2 &^ 3 | 4", "(((1 << 2) &^ 3) | 4)"},
      {"^x + !y", "((^ x) + (! y))"},
      {"-x.y[1](2)", "(- (call x.y[1] 2))"},
      {"*p + <-ch", "((* p) + (<- ch))"},
      {"&T{1, k: 2}", "(& (lit T 1, (k: 2)))"},
      {"x.(T).y", "x.(T).y"},
      {"x.(type)", "x.(type)"},
      {"s[1:2] + s[:] + s[1:2:3] + s[:n]", "(((s[1:2] + s[:]) + s[1:2:3]) + s[:n])"},
      {"f(a, b...)", "(call f a, b ...)"},
      {"f(a, b,)", "(call f a, b)"},
      {"make(chan<- chan int, 1)", "(call make chan<- chan int, 1)"},
      {"(<-chan <-chan int)(nil)", "(call (paren <-chan <-chan int) nil)"},
      {"[]int{1, 2}", "(lit []int 1, 2)"},
      {"[...]string{}", "(lit [...]string)"},
      {"map[string][]int{\"a\": {1}, \"b\": nil}", "(lit map[string][]int (\"a\": (lit _ 1)), (\"b\": nil))"},
      {"[]*T{{}, {x: 1}}", "(lit [](* T) (lit _), (lit _ (x: 1)))"},
      {"struct{ a, b int; c string `tag` }{}", "(lit struct{a, b int; c string `tag`})"},
      {"func(x int) int { return x }", "(funclit func(x int) int {(return x)})"},
      {"func(a, b int, c ...string) (n int, err error) {}",
       "(funclit func(a, b int; c ...string) (n int; err error) {})"},
      {"interface{ M(int) error; io.Reader }(nil)", "(call interface{M func(int) error; io.Reader} nil)"},
      {"(a)", "(paren a)"},
      {"pkg.T{}", "(lit pkg.T)"},
      {"0x1p-2 + 'a' + 1i", "((0x1p-2 + 'a') + 1i)"},
      {"`raw` + \"s\"", "(`raw` + \"s\")"},
  };
  for (const Case& c : cases) EXPECT_EQ(exprOf(c.src), c.want) << c.src;
}

TEST(Parser, Statements) {
  const Case cases[] = {
      {"x := 1", "(x := 1)"},
      {"a, b = b, a", "(a, b = b, a)"},
      {"x.y, z[0] = 1, 2", "(x.y, z[0] = 1, 2)"},
      {"x += 2; x <<= 1", "(x += 2) | (x <<= 1)"},
      {"x++; y--", "(x++) | (y--)"},
      {"ch <- v", "(send ch v)"},
      {"go f(x)", "(go (call f x))"},
      {"defer mu.Unlock()", "(defer (call mu.Unlock))"},
      {"return 1, 2", "(return 1, 2)"},
      {"return", "(return)"},
      {"L:\n\tfor {\n\t\tbreak L\n\t}", "(label L (for ; ;  {(break L)}))"},
      {"goto L\nL:", "(goto L) | (label L (empty implicit))"},
      {"if x := f(); x > 0 {\n} else if y {\n} else {\n}",
       "(if (x := (call f)); (x > 0) {} else (if ; y {} else {}))"},
      {"if (T{}) == x {\n}", "(if ; ((paren (lit T)) == x) {})"},
      {"switch x := v.(type) {\ncase int, string:\ncase nil:\n\tf()\ndefault:\n}",
       "(typeswitch ; (x := v.(type)) {(case int, string:), (case nil: (call f)), (case:)})"},
      {"switch v.(type) {\n}", "(typeswitch ; v.(type) {})"},
      {"switch {\ncase a > b:\n\tfallthrough\n}", "(switch ;  {(case (a > b): (fallthrough))})"},
      {"switch x := 1; x {\n}", "(switch (x := 1); x {})"},
      {"select {\ncase v := <-c:\ncase c <- 1:\ncase <-d:\ndefault:\n}",
       "(select {(comm (v := (<- c)):), (comm (send c 1):), (comm (<- d):), (comm :)})"},
      {"for i := 0; i < n; i++ {\n}", "(for (i := 0); (i < n); (i++) {})"},
      {"for ;; {\n}", "(for ; ;  {})"},
      {"for x < 1 {\n}", "(for ; (x < 1);  {})"},
      {"for k, v := range m {\n}", "(range k v := m {})"},
      {"for x = range s {\n}", "(range x  = s {})"},
      {"for range ch {\n}", "(range   none ch {})"},
      {"var x, y int = 1, 2", "var (x, y int = 1, 2)"},
      {"type T struct{}", "type (T struct{})"},
      {"const c = iota", "const (c  = iota)"},
      {"{\n\t;\n}", "{(empty)}"},
      {"f(); g()", "(call f) | (call g)"},
      {"(<-c)", "(paren (<- c))"},
  };
  for (const Case& c : cases) EXPECT_EQ(stmtsOf(c.src), c.want) << c.src;
}

TEST(Parser, Declarations) {
  const Case cases[] = {
      {"import \"fmt\"", "import \"fmt\""},
      {"import (\n\ta \"x/a\"\n\t. \"y\"\n\t_ \"z\"\n)", "import (a \"x/a\", . \"y\", _ \"z\")"},
      {"import ()", "import ()"},
      {"const (\n\ta = iota\n\tb\n\tc int = 5\n)", "const ((a  = iota), (b  =), (c int = 5))"},
      {"type A = B", "type (A = B)"},
      {"type (\n\tT struct{ *U; pkg.V; x int }\n\tI interface{ M() }\n)",
       "type ((T struct{(* U); pkg.V; x int}), (I interface{M func()}))"},
      {"var (\n\tx int\n\ty = 2\n)", "var ((x int =), (y  = 2))"},
      {"func f(int) bool", "func f func(int) bool"},
      {"func (r *T) M(a, b int, c ...string) (n int, err error) {}",
       "func (r (* T)) M func(a, b int; c ...string) (n int; err error) {}"},
      {"func f(int, string, ...bool)", "func f func(int; string; ...bool)"},
      {"func f() (int, error)", "func f func() (int; error)"},
      {"func f(a, b int,\n) {}", "func f func(a, b int) {}"},
      {"func f(x chan<- int, y <-chan int, z chan int)", "func f func(x chan<- int; y <-chan int; z chan int)"},
      {"var _ = [2][3]map[K]func() []int{}", "var (_  = (lit [2][3]map[K]func() []int))"},
  };
  for (const Case& c : cases) EXPECT_EQ(declsOf(c.src), c.want) << c.src;
}

TEST(Parser, CompositeLiteralInControlClause) {
  // A type name before "{" ends an if/for/switch header; a type literal
  // does not.
  EXPECT_EQ(stmtsOf("for _, x := range []int{1} {\n}"), "(range _ x := (lit []int 1) {})");
  EXPECT_EQ(stmtsOf("if x == (T{}) {\n}"), "(if ; (x == (paren (lit T))) {})");
  EXPECT_EQ(stmtsOf("switch f(T{}) {\n}"), "(switch ; (call f (lit T)) {})");
  auto p = parse("package p\nfunc f() {\n\tif x == T{} {\n\t}\n}\n");
  EXPECT_TRUE(p->r.err);
}

// resolution renders every identifier of the file in source order, with
// "#n" for the n-th distinct object met, nothing for none.
std::string resolution(const std::string& src) {
  auto p = parse("package p\n" + src + "\n");
  EXPECT_FALSE(p->r.err) << src << "\n" << errorsOf(p->r);
  std::map<ast::Object*, int> ids;
  std::string out;
  bool first = true;
  for (ast::Decl* d : p->r.file->Decls) {
    ForEachIdent(d, [&](ast::Ident* id) {
      if (!first) out += " ";
      first = false;
      out += id->Name;
      if (id->Obj != nullptr) {
        auto it = ids.emplace(id->Obj, static_cast<int>(ids.size()) + 1).first;
        out += "#" + std::to_string(it->second);
      }
    });
  }
  return out;
}

// The same a declaration at a time: the objects of each declaration go
// with it (their numbers are not met again), those of top-level names stay.
std::string resolutionByDecl(const std::string& src, unsigned mode = 0) {
  std::string text = "package p\n" + src + "\n";
  token::FileSet fset;
  std::map<ast::Object*, int> ids;
  int next = 0;
  std::vector<std::string> words;
  FileResult r = ParseFileByDecl(fset, "x.ka", text, ParseComments | ResolveByDecl | mode, [&](ast::File& f, ast::Decl* d) {
    ForEachIdent(d, [&](ast::Ident* id) {
      std::string w(id->Name);
      if (id->Obj != nullptr) {
        auto it = ids.emplace(id->Obj, 0).first;
        if (it->second == 0) it->second = ++next;
        w += "#" + std::to_string(it->second);
      }
      words.push_back(w);
    });
    // Without the names known, those declared so far are entered at the
    // end only.
    if ((mode & ResolveSoFar) != 0) return;
    for (auto it = ids.begin(); it != ids.end();) {
      it = f.Scope->Lookup(it->first->Name) == it->first ? std::next(it) : ids.erase(it);
    }
  });
  EXPECT_FALSE(r.err) << src << "\n" << errorsOf(r);
  EXPECT_TRUE(r.file->Unresolved.empty());
  // The leading imports, which name no objects, come first.
  std::string out;
  for (ast::Decl* d : r.file->Decls) {
    ForEachIdent(d, [&](ast::Ident* id) { out += (out.empty() ? "" : " ") + std::string(id->Name); });
  }
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

const std::vector<Case>& resolutionCases() {
  static const std::vector<Case> cases = {
      // parameters share the body's scope: x := redeclares the parameter
      {"func f(x int) { x := 2; _ = x }", "f#1 x#2 int x#2 _ x#2"},
      // a block shadows
      {"func f() { x := 1; { x := 2; _ = x }; _ = x }", "f#1 x#2 x#3 _ x#3 _ x#2"},
      // a local constant is in scope only after its ValueSpec
      {"func f() { const c = c }", "f#1 c#2 c"},
      // uses of top-level names declared further down
      {"func f() { g() }\nfunc g() {}", "f#1 g#2 g#2"},
      {"var x = 1\nfunc f() { _ = x; x := 2; _ = x }", "x#1 f#2 _ x#1 x#3 _ x#3"},
      // labels: forward gotos resolve, nested function literals do not see them
      {"func f() { L: for { break L }; goto M; func() { goto L }() }", "f#1 L#2 L#2 M L"},
      {"func f() { goto L; L: }", "f#1 L#2 L#2"},
      // composite literal keys resolve only to what is in scope at that point
      {"func f(k int) { _ = S{k: k, m: 1} }", "f#1 k#2 int _ S k#2 k#2 m"},
      {"var _ = S{later: 1}\nvar later = 2", "_#1 S later later#2"},
      // the package part of a selector resolves only to a declaration
      {"func f(net int) { _ = net.TCPAddr; _ = pkg.X }", "f#1 net#2 int _ net#2 TCPAddr _ pkg X"},
      // one object for the type switch symbol in all clauses
      {"func f(v any) { switch y := v.(type) { case int: _ = y; case string: _ = y } }",
       "f#1 v#2 any y#3 v#2 int _ y#3 string _ y#3"},
      {"func f(v any) { switch x := 1; x := v.(type) { default: _ = x } }", "f#1 v#2 any x#3 x#4 v#2 _ x#4"},
      // range variables; a range with = declares nothing
      {"func f(s []int) { for i, v := range s { _ = i + v }; for i = range s {} }",
       "f#1 s#2 int i#3 v#4 s#2 _ i#3 v#4 i s#2"},
      // init and methods are not declared; receiver types resolve forward
      {"func init() {}\nfunc (t T) M() { t.M() }\ntype T int", "init t#1 T#2 M t#1 M T#2 int"},
      // field and method names get objects but are never found
      {"type S struct{ a int }\nvar _ = a", "S#1 a#2 int _#3 a"},
      {"type I interface{ M() }\nvar _ = M", "I#1 M#2 _#3 M"},
      {"func f(c chan int) { select { case v, ok := <-c: _, _ = v, ok } }",
       "f#1 c#2 int v#3 ok#4 c#2 _ _ v#3 ok#4"},
      // left sides of plain assignments, increments and sends
      {"var x int\nfunc f(c chan int) { x = 1; x++; x += 2; c <- x }", "x#1 int f#2 c#3 int x#1 x#1 x#1 c#3 x#1"},
      // predeclared names can be shadowed by the file
      {"type string int\nvar s string", "string#1 int s#2 string#1"},
      // every _ has an object of its own
      {"var _, _ = 1, 2", "_#1 _#2"},
      // parameters of a function type without body go nowhere
      {"var f func(x int) int\nvar _ = x", "f#1 x#2 int int _#3 x"},
      // recursive types
      {"type L struct{ next *L }", "L#1 next#2 L#1"},
      // if, for and switch scopes end with the statement
      {"func f() { if x := 1; x > 0 { _ = x } else { _ = x }; _ = x }", "f#1 x#2 x#2 _ x#2 _ x#2 _ x"},
      // a name declared twice at top level: uses find the first
      {"func f() { _ = x }\nvar x = 1\nvar x = 2\nvar _ = x", "f#1 _ x#2 x#2 x#3 _#4 x#2"},
      {"type T int\nfunc T() {}\nvar _ T", "T#1 int T#2 _#3 T#1"},
  };
  return cases;
}

TEST(Parser, NameResolution) {
  for (const Case& c : resolutionCases()) EXPECT_EQ(resolution(c.src), c.want) << c.src;
}

TEST(Parser, FileScopeAndUnresolved) {
  auto p = parse(
      "package main\n"
      "\n"
      "import \"strings\"\n"
      "\n"
      "type T struct{ name string }\n"
      "\n"
      "func (t *T) String() string {\n"
      "\ts := strings.ToUpper(t.name)\n"
      "\treturn s + suffix()\n"
      "}\n"
      "\n"
      "func suffix() string { return \"\" }\n"
      "\n"
      "var _ = T{name: \"x\"}\n");
  ASSERT_FALSE(p->r.err) << errorsOf(p->r);
  const ast::File& f = *p->r.file;
  std::string names;
  for (ast::Ident* id : f.Unresolved) (names += id->Name) += " ";
  EXPECT_EQ(names, "string string strings string ");
  ASSERT_NE(f.Scope, nullptr);
  EXPECT_EQ(f.Scope->Objects.size(), 2u);  // T and suffix; "_" is never entered
  ast::Object* t = f.Scope->Lookup("T");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Kind, ast::ObjKind::Typ);
  EXPECT_EQ(t->Decl->kind, ast::Kind::TypeSpec);
  ast::Object* suffix = f.Scope->Lookup("suffix");
  ASSERT_NE(suffix, nullptr);
  EXPECT_EQ(suffix->Decl, f.Decls[3]);
  EXPECT_EQ(f.Scope->Lookup("String"), nullptr);
  ASSERT_EQ(f.Imports.size(), 1u);
  EXPECT_EQ(f.Imports[0]->Path->Value, "\"strings\"");
  EXPECT_EQ(f.Imports[0]->EndPos, token::NoPos);
  EXPECT_EQ(f.Name->Name, "main");
  EXPECT_EQ(f.Name->Obj, nullptr);
}

// Without resolution the tree is the same, only without objects; it also
// leaves text that a rewritten token had to copy (a raw string holding
// carriage returns) intact after the source is gone.
TEST(Parser, SkippingResolutionKeepsTheSyntax) {
  std::string src =
      "package p\n\nimport \"fmt\"\n\n"
      "type T struct{ n int }\n\n"
      "func (t *T) f(a int) (r int) {\n"
      "\tb := a + t.n // sum\n"
      "\tfmt.Println(`x\r\ny`)\n"
      "L:\n"
      "\tfor {\n\t\tbreak L\n\t}\n"
      "\treturn b\n"
      "}\n";
  auto with = parse(src);
  auto without = parse(std::string(src), ParseComments | SkipObjectResolution);
  src.assign(src.size(), '#');  // the trees must not depend on the caller's text
  ASSERT_FALSE(with->r.err) << errorsOf(with->r);
  ASSERT_FALSE(without->r.err) << errorsOf(without->r);
  EXPECT_EQ(Dump(without->r.file.get()), Dump(with->r.file.get()));

  const ast::File& f = *without->r.file;
  EXPECT_EQ(f.Scope, nullptr);
  EXPECT_TRUE(f.Unresolved.empty());
  int idents = 0;
  ForEachIdent(without->r.file.get(), [&](ast::Ident* id) {
    idents++;
    EXPECT_EQ(id->Obj, nullptr) << id->Name;
  });
  EXPECT_GT(idents, 10);
  ASSERT_EQ(f.Comments.size(), 1u);
  EXPECT_EQ(f.Comments[0]->List[0]->Text, "// sum");
  EXPECT_NE(with->r.file->Scope, nullptr);
}

TEST(Parser, ConstantsCarryTheirIndex) {
  auto p = parse("package p\nconst (\n\ta = iota\n\tb\n\tc, d\n)\n");
  ASSERT_FALSE(p->r.err);
  const ast::Scope& s = *p->r.file->Scope;
  EXPECT_EQ(s.Lookup("a")->Data, 0);
  EXPECT_EQ(s.Lookup("b")->Data, 1);
  EXPECT_EQ(s.Lookup("d")->Data, 2);
  EXPECT_EQ(s.Lookup("d")->Kind, ast::ObjKind::Con);
}

TEST(Parser, ErrorMessages) {
  const Case cases[] = {
      {"", "x.ka:1:1: expected 'package', found 'EOF'\n"},
      {"package 1", "x.ka:1:9: expected 'IDENT', found 1\n"},
      {"@package p\nvar x = )\n", "x.ka:1:1: illegal character U+0040 '@'\n"},
      {"package p; import \"fmt\"; var x = 1; import \"os\"",
       "x.ka:1:37: expected declaration, found 'import'\n"},
      // recovery skips to a token that can start a statement, here the end
      {"package p\nfunc f() {\n\tx := 1 y\n}\n", "x.ka:3:9: expected ';', found y\nx.ka:5:1: expected '}', found 'EOF'\n"},
      {"package p\nfunc f() {\n", "x.ka:3:1: expected '}', found 'EOF'\n"},
      {"package p\nvar x = []int{\n\t1,\n\t2\n}\n", "x.ka:4:3: missing ',' before newline in composite literal\n"},
      {"package p\nvar x = f(a\n)\n", "x.ka:2:12: missing ',' before newline in argument list\n"},
      {"package p\nvar x = f(a b)\n", "x.ka:2:13: missing ',' in argument list\n"},
      {"package p\nfunc f(a int\n)\n", "x.ka:2:13: missing ',' before newline in parameter list\n"},
      {"package p\nfunc f() {\n\tif x := 1 {\n\t}\n}\n",
       "x.ka:3:5: expected boolean expression, found assignment (missing parentheses around composite literal?)\n"},
      {"package p\nfunc f() {\n\tswitch x++ {\n\t}\n}\n",
       "x.ka:3:9: expected switch expression, found simple statement (missing parentheses around composite literal?)\n"},
      {"package p\nfunc f() {\n\tif {\n\t}\n}\n", "x.ka:3:5: missing condition in if statement\n"},
      {"package p\nfunc f() {\n\tgo x\n}\n", "x.ka:3:6: function must be invoked in go statement\n"},
      {"package p\nfunc f() {\n\tdefer (x)\n}\n", "x.ka:3:11: function must be invoked in defer statement\n"},
      {"package p\nfunc f() {\n\tf(x) := 2\n}\n", "x.ka:3:2: expected identifier on left side of :=\n"},
      {"package p\nfunc f() {\n\tx, y\n}\n", "x.ka:3:2: expected 1 expression\n"},
      {"package p\nfunc f() {\n\tfor a, b, c := range x {\n\t}\n}\n", "x.ka:3:12: expected at most 2 expressions\n"},
      {"package p\nvar s = x[1::3]\n", "x.ka:2:12: 2nd index required in 3-index slice\n"},
      {"package p\nvar s = x[1:2:]\n", "x.ka:2:14: 3rd index required in 3-index slice\n"},
      {"package p\nvar s = x[]\n", "x.ka:2:11: expected operand, found ']'\nx.ka:3:1: expected ']', found 'EOF'\n"},
      {"package p\nimport \"a b\"\n", "x.ka:2:8: invalid import path: \"a b\"\n"},
      {"package p\nimport `\\x`\n", "x.ka:2:8: invalid import path: `\\x`\n"},
      {"package p\nimport \"\"\n", "x.ka:2:8: invalid import path: \"\"\n"},
      {"package p\nconst x int\n", "x.ka:2:7: missing constant value\n"},
      {"package p\nconst (\n\tx\n)\n", "x.ka:3:2: missing constant value\n"},
      {"package p\nvar x\n", "x.ka:2:5: missing variable type or initialization\n"},
      {"package p\nfunc f()\n{\n}\n", "x.ka:3:1: unexpected semicolon or newline before {\n"},
      {"package p\nfunc f() {\n\tswitch x = y.(type) {\n\t}\n}\n", "x.ka:3:11: expected ':=', found '='\n"},
      {"package p\nfunc f(a, b.c int)\n", "x.ka:2:11: expected identifier\n"},
      {"package p\ntype S struct{ *[]int }\n", "x.ka:2:16: expected anonymous field\n"},
      {"package p\ntype S struct{ a, b }\n", "x.ka:2:21: expected type, found '}'\n"},
      {"package p\nfunc f(...)\n", "x.ka:2:8: '...' parameter is missing type\n"},
      {"package p\nvar x = a.\n", "x.ka:3:1: expected selector or type assertion, found 'EOF'\n"},
      {"package p\nvar x = a.;\n", "x.ka:2:11: expected selector or type assertion, found ';'\nx.ka:3:1: expected ';', found 'EOF'\n"},
      {"package p\nfunc f() {\n\ta.b: x()\n}\n", "x.ka:3:5: illegal label declaration\nx.ka:5:1: expected '}', found 'EOF'\n"},
      {"package p\nfunc f() {\n\tif x {\n\t} else for {\n\t}\n}\n",
       "x.ka:4:9: expected if statement or block, found 'for'\n"},
      {"package p\nvar x = 1 +\n", "x.ka:3:1: expected operand, found 'EOF'\n"},
      {"package p\nvar x = [...]int(y)\n", "x.ka:2:10: expected array length, not `...`\n"},
      {"package p\nvar x = struct{}\n", "x.ka:2:9: expected expression\n"},
      {"package p\nfunc f() {\n\t)\n}\n", "x.ka:3:2: expected statement, found ')'\nx.ka:5:1: expected '}', found 'EOF'\n"},
      {"package p\nvar x = \"abc\n", "x.ka:2:9: string literal not terminated\n"},
      {"package p\nvar x, y = 1\nvar x = 1, 2\n", ""},  // arity is not the parser's business
      // scanner and parser errors are sorted together by position
      {"package p\nvar s = x[1:\n:\n@3]\n",
       "x.ka:2:12: 2nd index required in 3-index slice\nx.ka:4:1: illegal character U+0040 '@'\n"
       "x.ka:5:1: expected ';', found 'EOF'\nx.ka:5:1: expected ']', found 'EOF'\n"},
      // line directives move the reported positions
      {"package p\n//line other.ka:40:3\nvar x\n", "other.ka:40:7: missing variable type or initialization\n"},
  };
  for (const Case& c : cases) {
    auto p = parse(c.src);
    EXPECT_EQ(errorsOf(p->r), c.want) << c.src;
    ASSERT_NE(p->r.file, nullptr);
    ASSERT_NE(p->r.file->Name, nullptr);
  }
}

TEST(Parser, ErrorListDetail) {
  auto p = parse("package p\nvar x = )\nvar y = )\n");
  ASSERT_TRUE(p->r.err);
  const scanner::ErrorList* list = p->r.err.as<scanner::ErrorList>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Len(), 3u);
  EXPECT_EQ(list->List[0].Pos.Filename, "x.ka");
  EXPECT_EQ(list->List[0].Pos.Line, 2);
  EXPECT_EQ(list->List[0].Pos.Column, 9);
  EXPECT_EQ(p->r.err.message(), "x.ka:2:9: expected operand, found ')' (and 2 more errors)");
}

TEST(Parser, OneErrorPerLineAndElevenInAll) {
  std::string many = "package p\n";
  for (int i = 0; i < 20; i++) many += "var = 1 ) )\n";
  many += "func f() {}\n";

  auto p = parse(many);
  const scanner::ErrorList* list = p->r.err.as<scanner::ErrorList>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->Len(), 11u);
  for (size_t i = 0; i < list->Len(); i++) {
    EXPECT_EQ(list->List[i].Pos.Line, static_cast<int>(i) + 2);
    EXPECT_EQ(list->List[i].Msg, "expected 'IDENT', found '='");
  }
  // The parse stopped at the twelfth error: the declarations completed
  // before it are kept, the function after it is not reached.
  const ast::File& f = *p->r.file;
  EXPECT_EQ(f.Decls.size(), 11u);

  // With all errors asked for, nothing is filtered.
  auto all = parse(many, ParseComments | AllErrors);
  const scanner::ErrorList* full = all->r.err.as<scanner::ErrorList>();
  ASSERT_NE(full, nullptr);
  EXPECT_GT(full->Len(), 20u);  // more than one per line
  EXPECT_EQ(all->r.file->Decls.size(), 20u);
}

std::string readFixture(const std::string& name) {
  std::ifstream in(std::string(KA_TEST_DIR) + "/testdata/" + name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(Parser, EveryConstructOfTheFixture) {
  std::string src = readFixture("constructs.ka");
  ASSERT_FALSE(src.empty());
  auto p = parse(src);
  EXPECT_FALSE(p->r.err) << errorsOf(p->r);
  EXPECT_EQ(p->r.file->Imports.size(), 5u);
}

TEST(Parser, DamagedSourcesFailCleanly) {
  // Every prefix of a file, and the file with any one byte missing, ends
  // in a tree and, unless still valid, an error list.
  std::string src = readFixture("constructs.ka");
  ASSERT_FALSE(src.empty());
  int failed = 0;
  for (size_t n = 0; n < src.size(); n++) {
    for (const std::string& variant : {src.substr(0, n), src.substr(0, n) + src.substr(n + 1)}) {
      auto p = parse(variant);
      ASSERT_NE(p->r.file, nullptr);
      ASSERT_NE(p->r.file->Name, nullptr);
      if (p->r.err) {
        failed++;
        const scanner::ErrorList* list = p->r.err.as<scanner::ErrorList>();
        ASSERT_NE(list, nullptr);
        ASSERT_FALSE(list->Empty());
        ASSERT_LE(list->Len(), 11u);
      }
    }
  }
  EXPECT_GT(failed, static_cast<int>(src.size()));  // most prefixes are broken
}

TEST(Parser, ScannerErrorsStopAtTheLimitToo) {
  // Scanner errors are all kept on their line, but they end the parse once
  // the limit is passed: a file of bad bytes does not pile up errors.
  std::string junk = "// " + std::string(5000, '\xff') + "\npackage p\n";
  auto p = parse(junk);
  const scanner::ErrorList* list = p->r.err.as<scanner::ErrorList>();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->Len(), 11u);
  EXPECT_EQ(list->List[0].Msg, "illegal UTF-8 encoding");
  EXPECT_EQ(p->r.file->Name->Name, "");

  auto all = parse(junk, ParseComments | AllErrors);
  EXPECT_EQ(all->r.err.as<scanner::ErrorList>()->Len(), 5000u);
}

TEST(Parser, DeepNestingIsAnErrorNotACrash) {
  auto nested = [](const std::string& open, const std::string& mid, const std::string& close, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += open;
    s += mid;
    for (int i = 0; i < n; i++) s += close;
    return s;
  };
  const std::string deep[] = {
      "package p\nvar x = " + nested("(", "1", ")", 100000) + "\n",
      "package p\nvar x = " + nested("^", "1", "", 100000) + "\n",
      "package p\nvar x = " + nested("[]", "int", "", 100000) + "{}\n",
      "package p\nvar x = " + nested("T{", "", "}", 100000) + "\n",
      "package p\nvar x = " + nested("f(", "", ")", 100000) + "\n",
      "package p\nfunc f() {\n" + nested("{", "", "}", 100000) + "\n}\n",
      "package p\nvar x " + nested("*", "int", "", 100000) + "\n",
      "package p\nvar x " + nested("func(", "", ")", 100000) + "\n",
      "package p\nvar x " + nested("struct{ a ", "int", "}", 100000) + "\n",
      "package p\nvar x = " + nested("func() {", "", "}", 100000) + "\n",
  };
  for (const std::string& src : deep) {
    auto p = parse(src);
    EXPECT_NE(errorsOf(p->r).find("exceeded max nesting depth"), std::string::npos) << src.substr(0, 40);
  }
  // Nesting of a depth real code has parses.
  auto ok = parse("package p\nvar x = " + nested("(", "1", ")", 200) + "\n");
  EXPECT_FALSE(ok->r.err) << errorsOf(ok->r);
}

// The bound counts each kind of nesting as it always has: the deepest
// nesting that parses, and one more that does not.
TEST(Parser, NestingBoundSitsWhereItWas) {
  auto nested = [](const std::string& open, const std::string& mid, const std::string& close, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += open;
    s += mid;
    for (int i = 0; i < n; i++) s += close;
    return s;
  };
  struct Case {
    const char* head;
    const char* open;
    const char* mid;
    const char* close;
    const char* tail;
    int deepest;
  };
  const Case cases[] = {
      {"var x = ", "(", "1", ")", "", 998},
      {"var x = ", "^", "1", "", "", 998},
      {"var x = ", "f(", "1", ")", "", 499},
      {"var x = ", "T{", "1", "}", "", 332},
      {"var x ", "*", "int", "", "", 999},
      {"func f() {\n", "{", "", "}", "\n}", 1000},
  };
  for (const Case& c : cases) {
    for (int n : {c.deepest, c.deepest + 1}) {
      auto p = parse(std::string("package p\n") + c.head + nested(c.open, c.mid, c.close, n) + c.tail + "\n");
      bool tooDeep = errorsOf(p->r).find("exceeded max nesting depth") != std::string::npos;
      EXPECT_EQ(tooDeep, n > c.deepest) << c.open << " x " << n << ": " << errorsOf(p->r);
      if (n == c.deepest) EXPECT_FALSE(p->r.err) << c.open << " x " << n << ": " << errorsOf(p->r);
    }
  }
}

TEST(Parser, Comments) {
  auto p = parse(
      "// Package doc.\n"
      "package p // not owned by anything\n"
      "\n"
      "// Doc of the import.\n"
      "import \"fmt\" // line of the import\n"
      "\n"
      "// T is documented.\n"
      "type (\n"
      "\t// A doc.\n"
      "\tA int // A line.\n"
      "\tB int\n"
      ")\n"
      "\n"
      "/* general */ // same line\n"
      "func f() {} // after f\n"
      "\n"
      "type S struct {\n"
      "\t// x doc\n"
      "\tx int // x line\n"
      "\ty int\n"
      "}\n"
      "\n"
      "// first group\n"
      "\n"
      "// second group\n"
      "// still second\n"
      "var v = 1\n"
      "/* tail\n"
      "*/\n");
  ASSERT_FALSE(p->r.err) << errorsOf(p->r);
  const ast::File& f = *p->r.file;
  auto text = [](const ast::CommentGroup* g) {
    if (g == nullptr) return std::string("<none>");
    std::string s;
    for (const ast::Comment* c : g->List) (s += c->Text) += "|";
    return s;
  };
  EXPECT_EQ(text(f.Doc), "// Package doc.|");
  auto* imp = ast::As<ast::GenDecl>(f.Decls[0]);
  EXPECT_EQ(text(imp->Doc), "// Doc of the import.|");
  auto* spec = ast::As<ast::ImportSpec>(imp->Specs[0]);
  EXPECT_EQ(text(spec->Doc), "<none>");  // an ungrouped declaration's doc is the GenDecl's
  EXPECT_EQ(text(spec->Comment), "// line of the import|");
  auto* types = ast::As<ast::GenDecl>(f.Decls[1]);
  EXPECT_EQ(text(types->Doc), "// T is documented.|");
  EXPECT_EQ(text(ast::As<ast::TypeSpec>(types->Specs[0])->Doc), "// A doc.|");
  EXPECT_EQ(text(ast::As<ast::TypeSpec>(types->Specs[0])->Comment), "// A line.|");
  EXPECT_EQ(text(ast::As<ast::TypeSpec>(types->Specs[1])->Doc), "<none>");
  EXPECT_EQ(text(ast::As<ast::TypeSpec>(types->Specs[1])->Comment), "<none>");
  auto* fn = ast::As<ast::FuncDecl>(f.Decls[2]);
  EXPECT_EQ(text(fn->Doc), "/* general */|// same line|");
  auto* st = ast::As<ast::StructType>(ast::As<ast::TypeSpec>(ast::As<ast::GenDecl>(f.Decls[3])->Specs[0])->Type);
  EXPECT_EQ(text(st->Fields->List[0]->Doc), "// x doc|");
  EXPECT_EQ(text(st->Fields->List[0]->Comment), "// x line|");
  EXPECT_EQ(text(st->Fields->List[1]->Doc), "<none>");
  auto* v = ast::As<ast::GenDecl>(f.Decls[4]);
  EXPECT_EQ(text(v->Doc), "// second group|// still second|");

  std::vector<std::string> all;
  for (const ast::CommentGroup* g : f.Comments) all.push_back(text(g));
  const std::vector<std::string> want = {
      "// Package doc.|",      "// not owned by anything|", "// Doc of the import.|", "// line of the import|",
      "// T is documented.|",  "// A doc.|",                "// A line.|",            "/* general */|// same line|",
      "// after f|",           "// x doc|",                 "// x line|",             "// first group|",
      "// second group|// still second|", "/* tail\n*/|",
  };
  EXPECT_EQ(all, want);
  for (size_t i = 1; i < f.Comments.size(); i++) EXPECT_LT(f.Comments[i - 1]->End(), f.Comments[i]->Pos());

  // Without ParseComments no comment is kept.
  auto bare = parse("// doc\npackage p // x\n", 0);
  EXPECT_TRUE(bare->r.file->Comments.empty());
  EXPECT_EQ(bare->r.file->Doc, nullptr);
}

// A comment group belongs to the token right after it: tokens read later,
// also the end of input read again after an error, have none.
TEST(Parser, CommentsStayWithTheTokenTheyPrecede) {
  struct Case {
    const char* src;
    const char* doc;   // of the first declaration's first spec, or "<none>"
    const char* line;  // its line comment
    bool ok;
  };
  const Case cases[] = {
      {"package p\nvar v int // last", "<none>", "// last", true},
      {"package p\nvar (\n\t// d\n\tv int /* l */\n)\n", "// d", "/* l */", true},
      {"package p\nvar (\n\tv int\n\tw int // w\n)\n", "<none>", "<none>", true},
      {"package p\nvar v = f(\n// inside\n)\n", "<none>", "<none>", true},
      {"package p\ntype T struct { // c", "<none>", "<none>", false},
      {"package p\nvar v = [ // c", "<none>", "<none>", false},
  };
  for (const Case& c : cases) {
    auto p = parse(c.src);
    EXPECT_EQ(!p->r.err, c.ok) << c.src << "\n" << errorsOf(p->r);
    ASSERT_FALSE(p->r.file->Decls.empty()) << c.src;
    auto* d = ast::As<ast::GenDecl>(p->r.file->Decls[0]);
    ASSERT_NE(d, nullptr) << c.src;
    ast::Spec* spec = d->Specs.at(0);
    ast::CommentGroup* doc = nullptr;
    ast::CommentGroup* line = nullptr;
    if (auto* v = ast::As<ast::ValueSpec>(spec)) {
      doc = v->Doc;
      line = v->Comment;
    } else if (auto* t = ast::As<ast::TypeSpec>(spec)) {
      doc = t->Doc;
      line = t->Comment;
    }
    auto text = [](const ast::CommentGroup* g) {
      return g == nullptr ? std::string("<none>") : std::string(g->List.at(0)->Text);
    };
    EXPECT_EQ(text(doc), c.doc) << c.src;
    EXPECT_EQ(text(line), c.line) << c.src;
  }
}

TEST(Parser, PositionsOfNodes) {
  auto p = parse("package p\n\nfunc (r T) M(a int) (b int) {\n\treturn a\n}\n\nvar x = []int{1}\n");
  ASSERT_FALSE(p->r.err);
  const ast::File& f = *p->r.file;
  auto at = [&](token::Pos pos) { return p->fset.ToPosition(pos).String(); };
  EXPECT_EQ(at(f.Pos()), "x.ka:1:1");
  auto* fn = ast::As<ast::FuncDecl>(f.Decls[0]);
  EXPECT_EQ(at(fn->Pos()), "x.ka:3:1");
  EXPECT_EQ(at(fn->Type->Func), "x.ka:3:1");
  EXPECT_EQ(at(fn->Recv->Opening), "x.ka:3:6");
  EXPECT_EQ(at(fn->Type->Results->Closing), "x.ka:3:27");
  EXPECT_EQ(at(fn->End()), "x.ka:5:2");
  auto* lit = ast::As<ast::CompositeLit>(ast::As<ast::ValueSpec>(ast::As<ast::GenDecl>(f.Decls[1])->Specs[0])->Values[0]);
  EXPECT_EQ(at(lit->Pos()), "x.ka:7:9");
  EXPECT_EQ(at(lit->Lbrace), "x.ka:7:14");
  EXPECT_EQ(at(lit->End()), "x.ka:7:17");
  EXPECT_EQ(at(f.End()), "x.ka:7:17");
}

TEST(Parser, ParseExprFrom) {
  token::FileSet fset;
  ExprResult r = ParseExprFrom(fset, "e", "a + b*f(c)\n", 0);
  ASSERT_FALSE(r.err) << scanner::FormatError(r.err);
  EXPECT_EQ(Dump(r.expr), "(a + (b * (call f c)))");
  ExprResult bad = ParseExprFrom(fset, "e", "a b", 0);
  EXPECT_EQ(scanner::FormatError(bad.err), "e:1:3: expected 'EOF', found b\n");
  ExprResult type = ParseExprFrom(fset, "e", "map[string]int", 0);
  EXPECT_FALSE(type.err);
  EXPECT_EQ(Dump(type.expr), "map[string]int");
}

TEST(Parser, SharedPositionTable) {
  token::FileSet fset;
  FileResult a = ParseFile(fset, "a.ka", "package a\n", 0);
  FileResult b = ParseFile(fset, "b.ka", "package b\nvar x = )\n", 0);
  ASSERT_FALSE(a.err);
  EXPECT_EQ(fset.NumFiles(), 2);
  EXPECT_EQ(fset.ToPosition(b.file->Name->Pos()).String(), "b.ka:1:9");
  EXPECT_EQ(scanner::FormatError(b.err), "b.ka:2:9: expected operand, found ')'\nb.ka:3:1: expected ';', found 'EOF'\n");
}

// What parsing a declaration at a time shows: each declaration after the
// leading imports, then the tree of what stays (the imports, all comments).
struct Streamed {
  std::vector<std::string> decls;  // dumped as they came
  std::string file;                // Dump of the tree that came back
  std::vector<std::string> comments;
  std::string errors;
};

std::vector<std::string> commentsOf(const ast::File& f) {
  std::vector<std::string> out;
  for (const ast::CommentGroup* g : f.Comments) {
    for (const ast::Comment* c : g->List) out.push_back(std::to_string(c->Slash) + std::string(c->Text));
  }
  return out;
}

Streamed streamed(const std::string& src) {
  Streamed s;
  token::FileSet fset;
  FileResult r = ParseFileByDecl(fset, "x.ka", src, ParseComments, [&](ast::File& f, ast::Decl* d) {
    EXPECT_EQ(f.Source().data(), src.data());  // viewed, not copied
    s.decls.push_back(Dump(d));
  });
  EXPECT_NE(r.file, nullptr);
  if (r.file == nullptr) return s;
  s.file = Dump(r.file.get());
  s.comments = commentsOf(*r.file);
  s.errors = errorsOf(r);
  return s;
}

// The same from a whole tree: the declarations after the imports leave
// it, the rest stays.
Streamed whole(const std::string& src) {
  Streamed s;
  auto p = parse(src, ParseComments | SkipObjectResolution);
  ast::File& f = *p->r.file;
  size_t imports = 0;
  while (imports < f.Decls.size() && ast::As<ast::GenDecl>(f.Decls[imports]) != nullptr &&
         ast::As<ast::GenDecl>(f.Decls[imports])->Tok == token::IMPORT) {
    imports++;
  }
  for (size_t i = imports; i < f.Decls.size(); i++) s.decls.push_back(Dump(f.Decls[i]));
  f.Decls.erase(f.Decls.begin() + imports, f.Decls.end());
  s.file = Dump(&f);
  s.comments = commentsOf(f);
  s.errors = errorsOf(p->r);
  return s;
}

TEST(Parser, ByDeclHandsOutTheDeclarationsOfTheWholeTree) {
  const std::string srcs[] = {
      readFixture("constructs.ka"),
      "package p\n",
      "// doc\npackage p // the name\n\nimport \"a\"\n\nimport (\n\t\"b\" // b\n\tc \"d\"\n)\n",
      "package p\n\nimport \"a\"\n\n// T is a type.\ntype T int // of its own\n\n/* between */\n\n"
      "func f() {\n\t// inside\n\tx := `raw\r\nstring`\n}\n\nvar v = []int{1, /* one */ 2}\n// at the end\n",
  };
  for (const std::string& src : srcs) {
    Streamed got = streamed(src), want = whole(src);
    EXPECT_EQ(got.decls, want.decls) << src;
    EXPECT_EQ(got.file, want.file) << src;
    EXPECT_EQ(got.comments, want.comments) << src;
    EXPECT_EQ(got.errors, "") << src;
  }
}

// Once the parse has failed no declaration is handed out, and the errors
// are those of a whole parse; a damaged file never leaves the tree
// pointing into declarations that are gone (the sanitizers would tell).
TEST(Parser, ByDeclStopsAtTheFirstErrorAndReportsLikeAWholeParse) {
  const std::string bad = "package p\n\nfunc a() {}\n\nvar b = )\n\nfunc c() {}\n";
  Streamed s = streamed(bad);
  EXPECT_EQ(s.decls, whole("package p\n\nfunc a() {}\n").decls);
  EXPECT_EQ(s.errors.substr(0, 38), "x.ka:5:9: expected operand, found ')'\n");
  EXPECT_EQ(s.errors, whole(bad).errors);

  std::string src = readFixture("constructs.ka");
  ASSERT_FALSE(src.empty());
  for (size_t n = 0; n < src.size(); n += 7) {
    for (const std::string& variant : {src.substr(0, n), src.substr(0, n) + src.substr(n + 1)}) {
      Streamed got = streamed(variant), want = whole(variant);
      ASSERT_EQ(got.errors, want.errors) << variant;
      if (want.errors.empty()) {
        ASSERT_EQ(got.decls, want.decls) << variant;
      } else {
        ASSERT_LE(got.decls.size(), want.decls.size()) << variant;
      }
      ASSERT_EQ(got.file, want.file) << variant;
      ASSERT_EQ(got.comments, want.comments) << variant;
    }
  }
}

// Names resolve a declaration at a time as in the whole tree (the
// objects of one declaration are not met again, so numbering them in
// order of meeting gives the same text).
TEST(Parser, ByDeclResolvesAsTheWholeTree) {
  for (const Case& c : resolutionCases()) EXPECT_EQ(resolutionByDecl(c.src), c.want) << c.src;
  std::string fixture = readFixture("constructs.ka");
  std::string src = fixture.substr(fixture.find("\npackage ") + 1);
  src = src.substr(src.find('\n') + 1);
  EXPECT_EQ(resolutionByDecl(src), resolution(src));
}

// Without the first pass, only uses of top-level names declared in later
// declarations differ: they get no object. The file scope is complete at
// the end.
TEST(Parser, ByDeclResolvesSoFar) {
  const Case cases[] = {
      {"func f() { g() }\nfunc g() {}", "f#1 g g#2"},
      {"func f() { f() }\nvar x = 1\nfunc g() { _ = x; x := 2; _ = x }", "f#1 f#1 x#2 g#3 _ x#2 x#4 _ x#4"},
      {"var _ = S{later: 1}\nvar later = 2", "_#1 S later later#2"},
      {"type L struct{ next *L }\nvar _ = L{}", "L#1 next#2 L#1 _#3 L#1"},
  };
  for (const Case& c : cases) EXPECT_EQ(resolutionByDecl(c.src, ResolveSoFar), c.want) << c.src;
  token::FileSet fset;
  std::string src = "package p\nfunc f() { g() }\nfunc g() {}\nvar x, _ = 1, 2\n";
  FileResult r = ParseFileByDecl(fset, "x.ka", src, ResolveByDecl | ResolveSoFar, [](ast::File&, ast::Decl*) {});
  ASSERT_FALSE(r.err);
  EXPECT_EQ(r.file->Scope->Objects.size(), 3u);
  for (const char* name : {"f", "g", "x"}) {
    ast::Object* obj = r.file->Scope->Lookup(name);
    ASSERT_NE(obj, nullptr) << name;
    EXPECT_EQ(obj->Decl, nullptr) << name;
  }
}

}  // namespace
}  // namespace parser

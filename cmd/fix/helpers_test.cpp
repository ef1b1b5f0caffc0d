#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/fix/fix.h"
#include "cmd/fix/testing_test.h"

namespace fix {
namespace {

TEST(Helpers, ImportPath) {
  ast::File file;
  auto* spec = file.New<ast::ImportSpec>();
  struct {
    const char* literal;
    const char* want;
  } cases[] = {
      {"\"a/b\"", "a/b"}, {"`a/b`", "a/b"}, {"\"a\\x2fb\"", "a/b"}, {"\"a/b", ""}, {"'a'x", ""}, {"", ""},
  };
  for (const auto& c : cases) {
    spec->Path = ast::NewBasicLit(&file, token::STRING, c.literal);
    EXPECT_EQ(importPath(spec), c.want) << c.literal;
  }
}

TEST(Helpers, ImportsAndRewriteImport) {
  parsedFile p(
      "package p\n\nimport (\n\tx \"old/path\"\n\t\"other\"\n\t`old/path`\n)\n");
  EXPECT_TRUE(imports(p.file.get(), "other"));
  EXPECT_FALSE(imports(p.file.get(), "oth"));
  EXPECT_EQ(importSpec(p.file.get(), "old/path"), p.file->Imports[0]);

  token::Pos end0 = p.file->Imports[0]->Path->End();
  token::Pos end2 = p.file->Imports[2]->Path->End();
  EXPECT_TRUE(rewriteImport(p.file.get(), "old/path", "mid"));
  EXPECT_TRUE(rewriteImport(p.file.get(), "mid", "a/much/longer/path"));
  EXPECT_FALSE(rewriteImport(p.file.get(), "mid", "again"));
  // The end stays where the first path ended; the local name stays.
  EXPECT_EQ(p.file->Imports[0]->EndPos, end0);
  EXPECT_EQ(p.file->Imports[2]->EndPos, end2);
  EXPECT_EQ(p.file->Imports[0]->Name->Name, "x");
  EXPECT_EQ(p.file->Imports[2]->Path->Value, "\"a/much/longer/path\"");
  EXPECT_EQ(p.file->Imports[1]->EndPos, token::NoPos);

  // The new path is quoted with escapes where needed.
  EXPECT_TRUE(rewriteImport(p.file.get(), "other", "q\"\t"));
  EXPECT_EQ(p.file->Imports[1]->Path->Value, "\"q\\\"\\t\"");
}

TEST(Helpers, IsUnresolvedName) {
  parsedFile p("package p\n\nimport \"net\"\n\nvar a = net.X\n\nfunc f() {\n\tnet := 1\n\t_ = net\n}\n");
  std::vector<bool> seen;
  walk(item(static_cast<ast::Node*>(p.file.get())), [&](const item& x) {
    if (auto* id = ast::As<ast::Ident>(nodeOf(x)); id && id->Name == "net") seen.push_back(isUnresolvedName(id, "net"));
  });
  // The package operand, then the local declaration and its use.
  EXPECT_EQ(seen, (std::vector<bool>{true, false, false}));
  ast::File f;
  EXPECT_FALSE(isUnresolvedName(ast::NewIdent(&f, "nett"), "net"));
  EXPECT_FALSE(isUnresolvedName(nullptr, "net"));
}

TEST(Helpers, RenameTop) {
  struct {
    const char* name;
    const char* src;
    const char* old;
    const char* new_;
    bool matched;
    const char* want;
  } cases[] = {
      {"an unnamed import gets the new name, pkg.Sel keeps Sel",
       "package p\n\nimport \"a/exact\"\n\nvar v = exact.exact\n",
       "exact", "constant", true,
       "package p\n\nimport constant \"a/exact\"\n\nvar v = constant.exact\n"},
      {"a rename to the same name still names the import",
       "package p\n\nimport \"a/constant\"\n",
       "constant", "constant", true,
       "package p\n\nimport constant \"a/constant\"\n"},
      {"locals and methods named old keep their names",
       "package p\n\nfunc (t T) exact() {}\n\nfunc f(exact int) int {\n\tx := exact\n\treturn x\n}\n",
       "exact", "constant", false,
       "package p\n\nfunc (t T) exact() {}\n\nfunc f(exact int) int {\n\tx := exact\n\treturn x\n}\n"},
      {"a top-level variable is renamed with its uses",
       "package p\n\nvar exact = 1\n\nfunc g() int {\n\treturn exact + h()\n}\n\nfunc h() int {\n\treturn exact\n}\n",
       "exact", "constant", true,
       "package p\n\nvar constant = 1\n\nfunc g() int {\n\treturn constant + h()\n}\n\nfunc h() int {\n\treturn constant\n}\n"},
      {"top-level functions, types and constants",
       "package p\n\ntype exact int\n\nconst c exact = 1\n",
       "exact", "constant", true,
       "package p\n\ntype constant int\n\nconst c constant = 1\n"},
      {"an explicit local name is renamed",
       "package p\n\nimport exact \"a/b\"\n\nvar _ = exact.A\n",
       "exact", "constant", true,
       "package p\n\nimport constant \"a/b\"\n\nvar _ = constant.A\n"},
      {"nothing of that name",
       "package p\n\nimport \"a/b\"\n\nvar _ = b.exact\n",
       "exact", "constant", false,
       "package p\n\nimport \"a/b\"\n\nvar _ = b.exact\n"},
  };
  for (const auto& c : cases) {
    parsedFile p(c.src);
    EXPECT_EQ(renameTop(p.file.get(), c.old, c.new_), c.matched) << c.name;
    EXPECT_EQ(p.print(), c.want) << c.name;
  }
}

TEST(Walk, ImportSpecsComeInSourceOrderBeforeTheirDeclaration) {
  parsedFile p("package p\n\nimport \"a\"\n\nimport (\n\t\"b\"\n\tc \"c\"\n)\n\nvar v int\n");
  std::vector<std::string> seen;
  walk(item(static_cast<ast::Node*>(p.file.get())), [&](const item& x) {
    ast::Node* n = nodeOf(x);
    if (auto* s = ast::As<ast::ImportSpec>(n)) seen.push_back(importPath(s));
    if (auto* d = ast::As<ast::GenDecl>(n)) seen.push_back(std::string(token::String(d->Tok)));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "import", "b", "c", "import", "var"}));
}

}  // namespace
}  // namespace fix

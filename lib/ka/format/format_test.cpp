#include "lib/ka/format/format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "lib/ka/ast/ast.h"
#include "lib/ka/format/fuzz_check.h"
#include "lib/ka/format/imports.h"
#include "lib/ka/parser/parser.h"
#include "lib/ka/printer/printer.h"
#include "lib/ka/scanner/errors.h"
#include "lib/ka/scanner/scanner.h"
#include "lib/ka/token/token.h"
#include "lib/ka/token/position.h"

namespace format {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::vector<fs::path> testdata(const std::string& ext) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(fs::path(KA_TEST_DIR) / "testdata")) {
    if (e.path().extension() == ext) out.push_back(e.path());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Reports the first differing line, which reads better than two whole files.
std::string firstDiff(const std::string& got, const std::string& want) {
  std::istringstream g(got), w(want);
  std::string gl, wl;
  for (int line = 1;; line++) {
    bool gok = static_cast<bool>(std::getline(g, gl));
    bool wok = static_cast<bool>(std::getline(w, wl));
    if (!gok && !wok) return "identical lines (difference in the final newline)";
    if (gl != wl || gok != wok) {
      return "line " + std::to_string(line) + ":\n got: " + (gok ? gl : "<eof>") + "\nwant: " + (wok ? wl : "<eof>");
    }
  }
}

std::string formatted(const std::string& src, const std::string& name) {
  std::string out;
  errors::Error err = Source(src, out, name);
  EXPECT_FALSE(err) << name << ": " << err.message();
  return out;
}

// A file in standard layout comes out byte for byte, through Source and
// through Node on a parsed tree.
void expectFixedPoint(const fs::path& p, const std::string& name) {
  std::string src = readFile(p);
  std::string out = formatted(src, name);
  EXPECT_EQ(out, src) << name << ": " << firstDiff(out, src);

  token::FileSet fset;
  auto r = parser::ParseFile(fset, name, src, parser::ParseComments);
  ASSERT_FALSE(r.err) << name << ": " << r.err.message();
  std::string viaNode;
  ASSERT_FALSE(Node(viaNode, fset, *r.file));
  EXPECT_EQ(viaNode, src) << name << " via Node: " << firstDiff(viaNode, src);
}

TEST(Format, CorpusIsFixedPoint) {
  auto files = testdata(".ka");
  ASSERT_FALSE(files.empty());
  for (const auto& p : files) expectFixedPoint(p, p.filename().string());
}

// testdata/corpus holds whole files as projects write them (services,
// tools, parsers, tests), grouped in folders like packages; they stay out
// of the top level, from which the benchmark input is built.
TEST(Format, RealWorldCorpusIsFixedPoint) {
  fs::path root = fs::path(KA_TEST_DIR) / "testdata" / "corpus";
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file() && e.path().extension() == ".ka") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  for (const auto& p : files) expectFixedPoint(p, fs::relative(p, root).generic_string());
}

// The file with its layout lost, as a hand edit leaves it: every run of
// blanks and tabs between two tokens or comments of a line becomes one
// blank, and each indentation tab four blanks. Line breaks and the texts
// of comments and literals stay as they are.
std::string withoutAlignment(const std::string& src) {
  token::FileSet fset;
  token::File* file = fset.AddFile("x.ka", static_cast<int>(src.size()));
  scanner::Scanner s;
  s.Init(file, src, nullptr, scanner::ScanComments);
  std::string out;
  size_t end = 0;  // end of the last token copied
  for (;;) {
    scanner::Scanner::Tok t = s.Scan();
    if (t.tok == token::EOF_) break;
    if (t.tok == token::SEMICOLON && t.lit == "\n") continue;  // inserted
    size_t off = static_cast<size_t>(file->Offset(t.pos));
    size_t len = t.lit.empty() ? token::String(t.tok).size() : t.lit.size();
    std::string_view gap(src.data() + end, off - end);
    if (gap.find('\n') != std::string_view::npos || end == 0) {
      for (char c : gap) c == '\t' ? out.append("    ") : out.append(1, c);
    } else if (!gap.empty()) {
      out.push_back(' ');
    }
    out.append(src, off, len);
    end = off + len;
  }
  out.append(src, end, std::string::npos);
  return out;
}

// Columns and indentation come from the layout rules alone: a corpus file
// with its columns collapsed to single blanks and its indentation in
// blanks comes back byte for byte.
TEST(Format, RealWorldCorpusRealignsItself) {
  fs::path root = fs::path(KA_TEST_DIR) / "testdata" / "corpus";
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() != ".ka") continue;
    std::string name = fs::relative(e.path(), root).generic_string();
    std::string src = readFile(e.path());
    std::string collapsed = withoutAlignment(src);
    if (collapsed == src) continue;  // nothing indented or aligned
    std::string out = formatted(collapsed, name);
    EXPECT_EQ(out, src) << name << ": " << firstDiff(out, src);
  }
}

// The file with the blanks between tokens of a line dropped wherever the
// two tokens still scan apart: next to brackets, commas, semicolons and
// dots, but not next to comments, nor between a number and a dot.
std::string withoutBlanks(const std::string& src) {
  token::FileSet fset;
  token::File* file = fset.AddFile("x.ka", static_cast<int>(src.size()));
  scanner::Scanner s;
  s.Init(file, src, nullptr, scanner::ScanComments);
  auto tight = [](token::Token t) {
    switch (t) {
      case token::LPAREN:
      case token::RPAREN:
      case token::LBRACK:
      case token::RBRACK:
      case token::LBRACE:
      case token::RBRACE:
      case token::COMMA:
      case token::SEMICOLON:
      case token::PERIOD: return true;
      default: return false;
    }
  };
  auto number = [](token::Token t) { return t == token::INT || t == token::FLOAT || t == token::IMAG; };
  std::string out;
  size_t end = 0;
  token::Token prev = token::ILLEGAL;
  for (;;) {
    scanner::Scanner::Tok t = s.Scan();
    if (t.tok == token::EOF_) break;
    if (t.tok == token::SEMICOLON && t.lit == "\n") continue;  // inserted
    size_t off = static_cast<size_t>(file->Offset(t.pos));
    size_t len = t.lit.empty() ? token::String(t.tok).size() : t.lit.size();
    std::string_view gap(src.data() + end, off - end);
    bool drop = prev != token::ILLEGAL && gap.find('\n') == std::string_view::npos && (tight(prev) || tight(t.tok)) &&
                prev != token::COMMENT && t.tok != token::COMMENT && !(number(prev) && t.tok == token::PERIOD) &&
                !(prev == token::PERIOD && number(t.tok));
    if (!drop) out.append(gap);
    out.append(src, off, len);
    end = off + len;
    prev = t.tok;
  }
  out.append(src, end, std::string::npos);
  return out;
}

// Blanks inside a line come from the layout rules alone: a corpus file
// whose optional blanks are gone ("f(a, b)" written "f(a,b)", "} else {"
// written "}else{") comes back byte for byte.
TEST(Format, RealWorldCorpusRespacesItself) {
  fs::path root = fs::path(KA_TEST_DIR) / "testdata" / "corpus";
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file() || e.path().extension() != ".ka") continue;
    std::string name = fs::relative(e.path(), root).generic_string();
    std::string src = readFile(e.path());
    std::string tight = withoutBlanks(src);
    if (tight == src) continue;  // no blank to drop
    std::string out = formatted(tight, name);
    EXPECT_EQ(out, src) << name << ": " << firstDiff(out, src);
  }
}

// Files not in standard layout become their golden files, and formatting
// the result again changes nothing.
TEST(Format, GoldenPairs) {
  auto inputs = testdata(".input");
  ASSERT_FALSE(inputs.empty());
  for (const auto& p : inputs) {
    fs::path golden = p;
    golden.replace_extension(".golden");
    std::string want = readFile(golden);
    ASSERT_FALSE(want.empty()) << golden;
    std::string out = formatted(readFile(p), p.filename().string());
    EXPECT_EQ(out, want) << p.filename() << ": " << firstDiff(out, want);
    std::string again = formatted(out, p.filename().string());
    EXPECT_EQ(again, out) << p.filename() << " is not idempotent: " << firstDiff(again, out);
  }
}

// Node sorts imports on a copy: the tree handed in still prints in its
// original order afterwards.
TEST(Format, NodeLeavesTreeUnchanged) {
  const std::string src = "package p\n\nimport (\n\t\"os\"\n\t\"fmt\" // print\n)\n";
  token::FileSet fset;
  auto r = parser::ParseFile(fset, "p.ka", src, parser::ParseComments);
  ASSERT_FALSE(r.err);
  std::string out;
  ASSERT_FALSE(Node(out, fset, *r.file));
  EXPECT_EQ(out, "package p\n\nimport (\n\t\"fmt\" // print\n\t\"os\"\n)\n");
  std::string again;
  ASSERT_FALSE(printer::Fprint(again, fset, *r.file));
  EXPECT_EQ(again, src);
  ASSERT_EQ(r.file->Imports.size(), 2u);
  EXPECT_EQ(r.file->Imports[0]->Path->Value, "\"os\"");
}

// SortKeeps tells callers that parse printed text anyway when they may
// skip the sort: where it holds, sorting leaves the tree printing as it
// did; it is refused wherever sorting moves, drops or rewrites anything.
TEST(Format, SortKeepsOnlyWhereSortingChangesNothing) {
  struct {
    const char* imports;
    bool keeps;
  } cases[] = {
      {"import \"os\"\n", true},
      {"import (\n\t\"fmt\"\n\t\"os\"\n)\n", true},
      {"import (\n\t\"fmt\"\n)\n", true},
      {"import ()\n", true},
      {"import (\n\t\"os\"\n\t\"fmt\"\n)\n", false},
      // Groups apart are sorted apart.
      {"import (\n\t\"os\"\n\n\t\"fmt\"\n)\n", true},
      {"import (\n\t\"os\"\n\t// then\n\t\"fmt\"\n)\n", true},
      {"import (\n\t\"fmt\"\n\t\"fmt\"\n)\n", false},
      {"import (\n\t\"fmt\" // print\n\t\"os\"\n)\n", false},
      {"import (\n\t\"fmt\"\n\t/* c */ \"os\"\n)\n", false},
      {"import (\n\tf \"fmt\"\n\t_ \"os\"\n\t. \"strings\"\n)\n", true},
      {"import (\n\tf \"fmt\"\n\tg \"fmt\"\n)\n", false},
      {"import (\n\t\"os\"\n\tf \"fmt\"\n)\n", false},
      {"import \"os\"\nimport (\n\t\"os\"\n\t\"fmt\"\n)\n", false},
      // Only the leading imports are sorted.
      {"import (\n\t\"fmt\"\n)\n\nvar x = 1\n\nimport (\n\t\"os\"\n\t\"fmt\"\n)\n", true},
  };
  for (const auto& c : cases) {
    const std::string src = std::string("package p\n\n") + c.imports + "\nvar _ = 1 // end\n";
    token::FileSet fset;
    auto r = parser::ParseFile(fset, "p.ka", src, parser::ParseComments);
    ASSERT_NE(r.file, nullptr) << c.imports;
    EXPECT_EQ(SortKeeps(fset, *r.file), c.keeps) << c.imports;
    if (!c.keeps || r.err) continue;
    std::string before, after;
    ASSERT_FALSE(printer::Fprint(before, fset, *r.file));
    SortImports(fset, *r.file);
    ASSERT_FALSE(printer::Fprint(after, fset, *r.file));
    EXPECT_EQ(after, before) << c.imports;
  }
}

// Nodes made by a fix carry no positions; they never cause line breaks.
TEST(Format, NodesWithoutPositions) {
  const std::string src = "package p\n\nvar a = x\n";
  token::FileSet fset;
  auto r = parser::ParseFile(fset, "p.ka", src, parser::ParseComments);
  ASSERT_FALSE(r.err);
  ast::File* f = r.file.get();
  auto* sel = f->New<ast::SelectorExpr>();
  sel->X = ast::NewIdent(f, "net");
  sel->Sel = ast::NewIdent(f, "TCPAddr");
  auto* lit = f->New<ast::CompositeLit>();
  lit->Type = sel;
  for (auto [k, v] : {std::pair{"IP", "ip"}, std::pair{"Port", "port"}}) {
    auto* kv = f->New<ast::KeyValueExpr>();
    kv->Key = ast::NewIdent(f, k);
    kv->Value = ast::NewIdent(f, v);
    lit->Elts.push_back(kv);
  }
  auto* spec = ast::As<ast::ValueSpec>(ast::As<ast::GenDecl>(f->Decls[0])->Specs[0]);
  ASSERT_NE(spec, nullptr);
  spec->Values[0] = lit;
  std::string out;
  ASSERT_FALSE(Node(out, fset, *f));
  EXPECT_EQ(out, "package p\n\nvar a = net.TCPAddr{IP: ip, Port: port}\n");
}

// Chains of operands are no nesting: they parse and print at any length,
// without deep recursion (these would overflow the stack otherwise).
TEST(Format, LongChainsParseAndPrint) {
  auto repeat = [](const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
  };
  const int n = 100000;
  struct Case {
    std::string src, want;
  } cases[] = {
      {"package p\n\nvar x = \"s\"" + repeat(" + \"s\"", n) + "\n", ""},
      {"package p\n\nvar x = a" + repeat(" * b / c", n) + " + d\n", "package p\n\nvar x = a" + repeat("*b/c", n) + " + d\n"},
      {"package p\n\nvar x = a" + repeat(" +\n\tb", n) + "\n", ""},
      {"package p\n\nvar x = a" + repeat(".b(c)", n) + "\n", ""},
      {"package p\n\nvar x = a" + repeat(".\n\tb(c, d)[0]", n) + "\n", ""},
      {"package p\n\nfunc f() {\n\tif x {\n\t}" + repeat(" else if x {\n\t}", n) + "\n}\n", ""},
      {"package p\n\nfunc f() {\n\tfor range (a" + repeat(" + a", n) + ") {\n\t}\n}\n",
       "package p\n\nfunc f() {\n\tfor range a" + repeat(" + a", n) + " {\n\t}\n}\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    errors::Error err = Source(c.src, out, "long.ka");
    ASSERT_FALSE(err) << c.src.substr(0, 60) << ": " << err.message();
    EXPECT_TRUE(out == (c.want.empty() ? c.src : c.want)) << c.src.substr(0, 60) << ": " << firstDiff(out, c.src);
  }
}

// The fuzz targets' token check lets through what printing may change and
// nothing else.
TEST(Format, TokenCheckOfTheFuzzTargets) {
  struct Case {
    const char* src;
    const char* printed;
    bool kept;
  } cases[] = {
      {"package p\nvar x = ((a)) // c\n", "package p\n\nvar x = (a)\n", true},
      {"package p\nfunc f() (int) { if (x) { g(a,) }; }\n", "package p\n\nfunc f() int {\n\tif x {\n\t\tg(a)\n\t}\n}\n", true},
      {"package p\nimport (\"b\"; \"a\"; \"a\")\nvar x = 0X1P-2 + 00i\n", "package p\n\nimport (\n\t\"a\"\n\t\"b\"\n)\n\nvar x = 0x1p-2 + 0i\n", true},
      {"package p\nvar x = a + b\n", "package p\n\nvar x = a\n", false},
      {"package p\nvar x = f(a)\n", "package p\n\nvar x = f(a))\n", false},
      {"package p\nvar x = (a) + b\n", "package p\n\nvar x = (a + b)\n", false},
      {"package p\nimport \"a\"\n", "package p\n\nimport \"b\"\n", false},
      {"package p\nfunc n() { func()t() }\n", "package p\n\nfunc n() { (func() t)() }\n", true},
      {"package p\nvar x = f(a)\n", "package p\n\nvar x = (f)(a)\n", false},
      {"package p\nvar x = func()t(a)\n", "package p\n\nvar x = (func() t(a))\n", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::TokensKept(c.src, c.printed).empty(), c.kept) << c.src;
  }
}

// A header and a body that both hold line-breaking comments are each too
// big for one line; their sizes are compared without overflowing (the
// sanitized build of this test catches the overflow).
TEST(Format, UnprintableHeaderAndBodySizes) {
  std::string src =
      "package p\nfunc h(s int) {\n\tswitch s {\n\t /*\n*/case 2:\n\t}\n}\n"
      "func  //line x.ka:1\n(t T) m() ( //c\nint) { return 0 }\n";
  std::string out = formatted(src, "sizes.ka");
  EXPECT_EQ(formatted(out, "sizes.ka"), out);
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size())) s.replace(i, from.size(), to);
  return s;
}

// Printing a file handed over a declaration at a time, each freed before
// the next is parsed, gives what printing the whole tree gives: also where
// declarations share lines, so that the printer has looked at a line
// whose end the parser had not reached yet.
TEST(Format, PrintingByDeclarationIsPrintingTheWholeTree) {
  std::vector<fs::path> files = testdata(".ka");
  for (const char* ext : {".input", ".golden"}) {
    std::vector<fs::path> more = testdata(ext);
    files.insert(files.end(), more.begin(), more.end());
  }
  ASSERT_FALSE(files.empty());
  std::vector<std::pair<std::string, std::string>> srcs;
  for (const fs::path& p : files) {
    std::string src = readFile(p);
    std::string name = p.filename().string();
    srcs.push_back({name, src});
    srcs.push_back({name + " (joined)", replaced(replaced(src, "}\n\nfunc ", "}; func "), ")\n\n", "); ")});
    srcs.push_back({name + " (no blank lines)", replaced(src, "\n\n", "\n")});
  }
  for (const auto& [name, src] : srcs) {
    token::FileSet fset;
    auto r = parser::ParseFile(fset, name, src, parser::ParseComments | parser::SkipObjectResolution);
    if (r.err) continue;  // inputs of error tests
    std::string want;
    ASSERT_FALSE(printer::Fprint(want, fset, *r.file));

    token::FileSet sfset;
    std::string got;
    std::unique_ptr<printer::Stream> stream;
    int streamed = 0;
    auto s = parser::ParseFileByDecl(sfset, name, src, parser::ParseComments, [&](ast::File& f, ast::Decl* d) {
      if (stream == nullptr) stream = std::make_unique<printer::Stream>(got, sfset, f);
      stream->Decl(d);
      streamed++;
    });
    ASSERT_FALSE(s.err) << name;
    if (stream == nullptr) stream = std::make_unique<printer::Stream>(got, sfset, *s.file);
    ASSERT_FALSE(stream->Finish());
    EXPECT_EQ(got, want) << name << ": " << firstDiff(got, want);
    EXPECT_EQ(streamed + s.file->Decls.size(), r.file->Decls.size()) << name;
  }
}

TEST(Format, SyntaxErrorsComeBackAsTheParserReportsThem) {
  struct Case {
    const char* src;
    const char* first;  // first line of the error list
  } cases[] = {
      {"package p\nfunc f() {\n", "bad.ka:3:1: expected '}', found 'EOF'"},
      {"package p\nvar x = 1 2\n", "bad.ka:2:11: expected ';', found 2"},
      {"func f() {}\n", "bad.ka:1:1: expected 'package', found 'func'"},
      // Sorting drops the duplicate import and joins its line before the
      // error further down is met; the error is still on the file's line.
      {"package p\n\nimport (\n\t\"a\"\n\t\"a\"\n)\n\nfunc f() {}\n\nvar x = )\n", "bad.ka:10:9: expected operand, found ')'"},
      {"package p\n\nimport (\n\t\"b\"\n\t\"a\"\n)\n\nfunc f() {}\n\nvar x = )\n", "bad.ka:10:9: expected operand, found ')'"},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    errors::Error err = Source(c.src, out, "bad.ka");
    ASSERT_TRUE(err) << c.src;
    EXPECT_TRUE(out.empty());
    const auto* list = err.as<scanner::ErrorList>();
    ASSERT_NE(list, nullptr) << c.src;
    EXPECT_EQ(err.message().substr(0, std::string(c.first).size()), c.first) << c.src;
  }
}

}  // namespace
}  // namespace format

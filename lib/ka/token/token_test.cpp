#include "lib/ka/token/token.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/ka/token/position.h"

namespace token {
namespace {

TEST(FileSet, BasesAndResolution) {
  FileSet fset;
  File* a = fset.AddFile("a.ka", 10);
  File* b = fset.AddFile("b.ka", 0);
  File* c = fset.AddFile("", 5);
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(a->Base(), 1);
  EXPECT_EQ(b->Base(), 12);  // previous base + size + 1
  EXPECT_EQ(c->Base(), 13);
  EXPECT_EQ(fset.Base(), 19);
  EXPECT_EQ(fset.FileOf(11), a);  // the end-of-file position belongs to the file
  EXPECT_EQ(fset.FileOf(12), b);
  EXPECT_EQ(fset.FileOf(19), nullptr);
  EXPECT_EQ(fset.FileOf(NoPos), nullptr);

  a->AddLine(4);  // "abc\n" starts line 2
  a->AddLine(4);  // repeated and out-of-order starts are ignored
  a->AddLine(2);
  a->AddLine(11);  // beyond the size
  EXPECT_EQ(a->LineCount(), 2);
  EXPECT_EQ(fset.ToPosition(1).String(), "a.ka:1:1");
  EXPECT_EQ(fset.ToPosition(7).String(), "a.ka:2:3");
  EXPECT_EQ(fset.ToPosition(11).String(), "a.ka:2:7");
  EXPECT_EQ(fset.ToPosition(14).String(), "1:2");  // no file name
  EXPECT_EQ(fset.ToPosition(NoPos).String(), "-");
  EXPECT_EQ(a->LineStart(2), 5);
  EXPECT_EQ(a->LineStart(3), NoPos);
}

TEST(FileSet, RefusesRangesBeyondThePositionType) {
  FileSet fset;
  EXPECT_EQ(fset.AddFile("neg", -1), nullptr);
  EXPECT_NE(fset.AddFile("big", 0x7ffffff0), nullptr);
  EXPECT_EQ(fset.AddFile("more", 0x100), nullptr);
  EXPECT_EQ(fset.NumFiles(), 1);
}

TEST(File, MergeAndSetLines) {
  FileSet fset;
  File* f = fset.AddFile("f", 20);
  for (int off : {5, 10, 15}) f->AddLine(off);
  f->MergeLine(2);  // joins lines 2 and 3
  EXPECT_EQ(f->Lines(), (std::vector<int>{0, 5, 15}));
  f->MergeLine(3);  // the last line has nothing to join
  f->MergeLine(0);
  EXPECT_EQ(f->LineCount(), 3);
  EXPECT_FALSE(f->SetLines({0, 7, 7}));
  EXPECT_FALSE(f->SetLines({1, 7}));
  EXPECT_FALSE(f->SetLines({0, 21}));
  EXPECT_TRUE(f->SetLines({0, 3}));
  EXPECT_EQ(f->Line(f->Base() + 4), 2);
}

TEST(File, LineDirectives) {
  FileSet fset;
  File* f = fset.AddFile("main.ka", 40);
  for (int off : {10, 20, 30}) f->AddLine(off);
  f->AddLineColumnInfo(10, "gen.ka", 100, 0);  // no column: columns unknown
  f->AddLineColumnInfo(25, "", 7, 3);          // column known on its own line only
  f->AddLineColumnInfo(5, "ignored", 1, 1);    // directives must increase
  auto at = [&](int off, bool adjusted) { return f->PositionFor(f->Base() + off, adjusted).String(); };
  EXPECT_EQ(at(2, true), "main.ka:1:3");
  EXPECT_EQ(at(12, true), "gen.ka:100");
  EXPECT_EQ(at(21, true), "gen.ka:101");
  EXPECT_EQ(at(27, true), "7:5");
  EXPECT_EQ(at(31, true), "8:2");
  EXPECT_EQ(at(31, false), "main.ka:4:2");
}

TEST(Token, KeywordsOperatorsAndNames) {
  EXPECT_EQ(Lookup("func"), FUNC);
  EXPECT_EQ(Lookup("fallthrough"), FALLTHROUGH);
  EXPECT_EQ(Lookup("funcs"), IDENT);
  EXPECT_EQ(Lookup("int"), IDENT);
  EXPECT_EQ(String(AND_NOT_ASSIGN), "&^=");
  EXPECT_EQ(String(EOF_), "EOF");
  EXPECT_EQ(String(IDENT), "IDENT");
  EXPECT_EQ(String(SELECT), "select");
  EXPECT_EQ(Precedence(LOR), 1);
  EXPECT_EQ(Precedence(LAND), 2);
  EXPECT_EQ(Precedence(LEQ), 3);
  EXPECT_EQ(Precedence(XOR), 4);
  EXPECT_EQ(Precedence(AND_NOT), 5);
  EXPECT_EQ(Precedence(ARROW), LowestPrec);
  EXPECT_EQ(Precedence(ASSIGN), LowestPrec);
  EXPECT_TRUE(IsIdentifier("ÄÖ_9"));
  EXPECT_FALSE(IsIdentifier("9a"));
  EXPECT_FALSE(IsIdentifier("range"));
  EXPECT_FALSE(IsIdentifier(""));
  EXPECT_FALSE(IsIdentifier("a-b"));
  EXPECT_TRUE(IsExported("Éclair"));
  EXPECT_FALSE(IsExported("_X"));
  for (int t = 0; t < NumTokens; t++) {
    Token tok = static_cast<Token>(t);
    if (IsKeyword(tok)) {
      EXPECT_EQ(Lookup(String(tok)), tok) << String(tok);
    }
  }
}

}  // namespace
}  // namespace token

#include "lib/ka/token/token.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/ka/token/position.h"
#include "lib/ka/token/unicode.h"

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

TEST(Unicode, DecodingAndClasses) {
  struct Case {
    std::string in;
    char32_t r;
    int size;
  };
  const Case cases[] = {
      {"a", U'a', 1},
      {"\xc3\xa9", 0xE9, 2},
      {"\xe6\x9c\xac", 0x672C, 3},
      {"\xf0\x9f\x98\x80", 0x1F600, 4},
      {"\x80", RuneError, 1},           // stray continuation byte
      {"\xc3", RuneError, 1},           // truncated
      {"\xc0\xaf", RuneError, 1},       // overlong
      {"\xe0\x80\xaf", RuneError, 1},   // overlong
      {"\xed\xa0\x80", RuneError, 1},   // surrogate
      {"\xf4\x90\x80\x80", RuneError, 1},  // beyond U+10FFFF
      {"", RuneError, 0},
  };
  for (const Case& c : cases) {
    int size = -1;
    EXPECT_EQ(DecodeRune(c.in, &size), c.r) << c.in;
    EXPECT_EQ(size, c.size) << c.in;
  }
  EXPECT_EQ(RuneCount("a\xffé本"), 4);
  EXPECT_FALSE(ValidUTF8("a\xff"));
  EXPECT_TRUE(ValidUTF8("é本"));
  std::string out;
  AppendRune(out, 0x1F600);
  AppendRune(out, 0xD800);
  EXPECT_EQ(out, "\xf0\x9f\x98\x80\xef\xbf\xbd");

  EXPECT_TRUE(IsLetter(U'本') && IsLetter(U'ǅ') && !IsLetter(U'٣'));
  EXPECT_TRUE(IsDigit(U'٣') && !IsDigit(U'Ⅻ'));
  EXPECT_TRUE(IsPrint(U' ') && IsPrint(U'é') && IsPrint(0xFFFD) && IsPrint(U'€'));
  EXPECT_FALSE(IsPrint(0xA0) || IsPrint(0x2028) || IsPrint(0xFEFF) || IsPrint(0x200B) || IsPrint(0x7F));
  EXPECT_TRUE(IsGraphic(0xA0) && IsGraphic(0x3000) && !IsGraphic(0x2028));
  EXPECT_TRUE(IsSpace(U'\t') && IsSpace(0x85) && IsSpace(0x3000) && !IsSpace(U'x'));
  EXPECT_TRUE(IsUpper(U'É') && !IsUpper(U'é'));
}

}  // namespace
}  // namespace token

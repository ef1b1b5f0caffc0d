#include "lib/ka/printer/printer.h"

#include <gtest/gtest.h>

#include "lib/ka/ast/ast.h"
#include "lib/ka/printer/printer_impl.h"
#include "lib/ka/token/position.h"

namespace printer {
namespace {

// Trees built by hand (as fixes build them) have no positions and may lack
// the parentheses the parser would have made.
class HandBuilt : public ::testing::Test {
 protected:
  ast::Expr* id(const char* name) { return ast::NewIdent(&file, name); }
  ast::Expr* bin(ast::Expr* x, token::Token op, ast::Expr* y) {
    auto* b = file.New<ast::BinaryExpr>();
    b->X = x;
    b->Op = op;
    b->Y = y;
    return b;
  }
  std::string print(const ast::Node* n) {
    std::string out;
    EXPECT_FALSE(FprintNode(out, fset, *n));
    return out;
  }

  token::FileSet fset;
  ast::File file;
};

TEST_F(HandBuilt, BinaryOperandsGetNeededParentheses) {
  struct Case {
    ast::Expr* e;
    const char* want;
  } cases[] = {
      {bin(bin(id("a"), token::ADD, id("b")), token::MUL, id("c")), "(a + b) * c"},
      {bin(id("a"), token::SUB, bin(id("b"), token::SUB, id("c"))), "a - (b - c)"},
      {bin(bin(id("a"), token::MUL, id("b")), token::ADD, id("c")), "a*b + c"},
      {bin(id("x"), token::LAND, bin(id("y"), token::LOR, id("z"))), "x && (y || z)"},
  };
  for (const auto& c : cases) EXPECT_EQ(print(c.e), c.want);
}

TEST_F(HandBuilt, CallWithoutPositionsStaysOnOneLine) {
  auto* call = file.New<ast::CallExpr>();
  auto* sel = file.New<ast::SelectorExpr>();
  sel->X = id("fmt");
  sel->Sel = ast::NewIdent(&file, "Println");
  call->Fun = sel;
  call->Args = {id("a"), bin(id("b"), token::ADD, id("c")), ast::NewBasicLit(&file, token::STRING, "\"x\"")};
  EXPECT_EQ(print(call), "fmt.Println(a, b+c, \"x\")");
}

// The pending marks keep their order past the inline capacity, and
// through removals from the front.
TEST(PendingWS, KeepsOrderWhenItSpills) {
  PendingWS q;
  const WS cycle[] = {blank, newline, indent, vtab, unindent, formfeed};
  std::vector<WS> want;
  for (int i = 0; i < 100; i++) {
    q.push_back(cycle[i % 6]);
    want.push_back(cycle[i % 6]);
    if (i == 50) {
      q.dropFront(7);
      want.erase(want.begin(), want.begin() + 7);
    }
  }
  EXPECT_EQ(std::vector<WS>(q.begin(), q.end()), want);
  q.reset(blank);
  EXPECT_EQ(std::vector<WS>(q.begin(), q.end()), std::vector<WS>{blank});
  q.dropFront(5);
  EXPECT_TRUE(q.empty());
}

// The output buffer keeps every byte across growth, short and long
// writes alike, and removing a prefix keeps the rest.
TEST(OutBuf, KeepsTextAcrossGrowth) {
  OutBuf b;
  std::string want;
  for (int i = 0; i < 3000; i++) {
    std::string piece(static_cast<size_t>(i % 23), static_cast<char>('a' + i % 26));
    b.append(piece);
    b.push_back('\n');
    b.append(static_cast<size_t>(i % 5), '\t');
    want += piece + "\n" + std::string(static_cast<size_t>(i % 5), '\t');
  }
  EXPECT_EQ(std::string_view(b), want);
  b.erasePrefix(1000);
  EXPECT_EQ(std::string_view(b), std::string_view(want).substr(1000));
  b.erasePrefix(b.size() + 1);
  EXPECT_TRUE(b.empty());
}

}  // namespace
}  // namespace printer

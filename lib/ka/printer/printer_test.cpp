#include "lib/ka/printer/printer.h"

#include <gtest/gtest.h>

#include "lib/ka/ast/ast.h"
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

}  // namespace
}  // namespace printer

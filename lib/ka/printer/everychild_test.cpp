// The printer writes every child of every kind: a child it passed over
// would be lost from the file.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "lib/ka/ast/markers_test.h"
#include "lib/ka/printer/printer.h"

namespace printer {
namespace {

template <typename T>
void everyChildPrinted() {
  // A kind without children (names, literals, bad nodes) has nothing to show here.
  if constexpr (ast::ChildrenOf<T>::kSize == 0) return;
  ast::testing::Markers m;
  T* made = ast::testing::EveryChildSet<T>(m);
  const ast::Node* x = made;
  // Fields print as part of the type that holds them.
  if constexpr (std::is_same_v<T, ast::Field> || std::is_same_v<T, ast::FieldList>) {
    auto* st = m.file.New<ast::StructType>();
    if constexpr (std::is_same_v<T, ast::Field>) {
      st->Fields = m.file.New<ast::FieldList>();
      st->Fields->List = {made};
    } else {
      st->Fields = made;
    }
    x = st;
  }
  token::FileSet fset;
  std::string out;
  errors::Error err = FprintNode(out, fset, *x);
  ASSERT_FALSE(err) << ast::KindName(T::kKind) << ": " << err.message();
  EXPECT_EQ(m.Missing(out), std::vector<std::string>{}) << ast::KindName(T::kKind) << ":\n" << out;
}

TEST(Printer, WritesEveryChildOfEveryKind) {
#define KA_PRINT_CHECK(name, cls) everyChildPrinted<ast::name>();
  KA_AST_KINDS(KA_PRINT_CHECK)
#undef KA_PRINT_CHECK
}

}  // namespace
}  // namespace printer

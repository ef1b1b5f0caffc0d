// The tests' text form of a tree shows every child of every kind: a child
// it left out would let a parser test pass while that child is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/ka/ast/markers_test.h"
#include "lib/ka/parser/dump_test.h"

namespace parser::testing {
namespace {

template <typename T>
void everyChildShows() {
  // A kind without children (names, literals, bad nodes) has nothing to show here.
  if constexpr (ast::ChildrenOf<T>::kSize == 0) return;
  ast::testing::Markers m;
  std::string dump = Dump(ast::testing::EveryChildSet<T>(m));
  EXPECT_EQ(m.Missing(dump), std::vector<std::string>{}) << ast::KindName(T::kKind) << ": " << dump;
}

TEST(Dump, ShowsEveryChildOfEveryKind) {
#define KA_DUMP_CHECK(name, cls) everyChildShows<ast::name>();
  KA_AST_KINDS(KA_DUMP_CHECK)
#undef KA_DUMP_CHECK
}

}  // namespace
}  // namespace parser::testing

#include "lib/ka/ast/list.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "lib/ka/ast/ast.h"

namespace ast {
namespace {

std::vector<int> contents(const List<int>& l) { return std::vector<int>(l.begin(), l.end()); }

// A long random run of edits, checked against std::vector after each one:
// growth across reallocations, inserts, appended slots and erases
// anywhere, and copies that must not share their elements with the
// original.
TEST(List, BehavesLikeAVector) {
  Arena arena;
  List<int> l(&arena);
  std::vector<int> want;
  std::mt19937 rng(12);
  for (int step = 0; step < 4000; step++) {
    int v = step;
    switch (rng() % 7) {
      case 0:
      case 1:
        l.push_back(v);
        want.push_back(v);
        break;
      case 2: {
        size_t at = rng() % (want.size() + 1);
        EXPECT_EQ(*l.insert(l.begin() + at, v), v);
        want.insert(want.begin() + static_cast<long>(at), v);
        break;
      }
      case 3: {
        if (want.empty()) break;
        size_t at = rng() % want.size();
        size_t n = rng() % (want.size() - at + 1);
        l.erase(l.begin() + at, l.begin() + at + n);
        want.erase(want.begin() + static_cast<long>(at), want.begin() + static_cast<long>(at + n));
        break;
      }
      case 4: {
        int three[] = {v, v + 1, v + 2};
        size_t at = rng() % (want.size() + 1);
        l.insert(l.begin() + at, three, three + 3);
        want.insert(want.begin() + static_cast<long>(at), three, three + 3);
        break;
      }
      case 6: {
        size_t n = 1 + rng() % 5;
        int* slots = l.appendSlots(n);
        for (size_t i = 0; i < n; i++) slots[i] = v + static_cast<int>(i);
        for (size_t i = 0; i < n; i++) want.push_back(v + static_cast<int>(i));
        break;
      }
      case 5: {
        List<int> copy = l;
        copy.push_back(-1);
        if (!copy.empty()) copy[0] = -2;
        break;
      }
    }
    ASSERT_EQ(contents(l), want) << "after step " << step;
  }
  ASSERT_FALSE(want.empty());
  EXPECT_EQ(l.front(), want.front());
  EXPECT_EQ(l.back(), want.back());

  // Assigning a list its own elements, and moving one, keep them.
  l.assign(l.begin() + 1, l.end());
  want.erase(want.begin());
  EXPECT_EQ(contents(l), want);
  List<int> moved = std::move(l);
  EXPECT_EQ(contents(moved), want);
  EXPECT_TRUE(l.empty());
}

// A list that never held anything has no array: edits that change nothing
// must not touch one (the sanitizers see a null pointer handed on).
TEST(List, EmptyEditsOfAListWithoutArray) {
  Arena arena;
  List<int> l(&arena);
  EXPECT_EQ(l.erase(l.begin(), l.end()), l.end());
  const int none[] = {0};
  l.insert(l.begin(), none, none);
  l.assign(none, none);
  List<int> copy = l;
  EXPECT_TRUE(l.empty());
  EXPECT_TRUE(copy.empty());
}

// Nodes made by a file get its arena for their lists, and the file frees
// them all without a destructor per node.
TEST(List, NodesGrowTheirListsInTheFileArena) {
  auto f = std::make_unique<File>();
  CallExpr* call = f->New<CallExpr>();
  for (int i = 0; i < 1000; i++) call->Args.push_back(NewIdent(f.get(), "x"));
  ASSERT_EQ(call->Args.size(), 1000u);
  EXPECT_EQ(As<Ident>(call->Args[999])->Name, "x");
  f->Decls.push_back(f->New<BadDecl>());
  EXPECT_EQ(f->Decls.size(), 1u);
  f.reset();  // the sanitizers report anything left behind
}

}  // namespace
}  // namespace ast

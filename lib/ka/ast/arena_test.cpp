#include "lib/ka/ast/arena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/ka/ast/ast.h"

namespace ast {
namespace {

struct Counted {
  explicit Counted(int* live) : live_(live) { ++*live_; }
  ~Counted() { --*live_; }
  int* live_;
  std::string text = std::string(100, 'x');  // heap-allocated: a leak shows under the sanitizers
};

struct alignas(64) Aligned {
  std::vector<int> v{1, 2, 3};
};

TEST(Arena, DestroysEveryObjectOfEveryType) {
  int live = 0;
  {
    Arena a;
    std::vector<Aligned*> aligned;
    for (int i = 0; i < 5000; i++) {
      a.New<Counted>(&live);
      aligned.push_back(a.New<Aligned>());
      a.New<int>(i);  // trivially destructible: no bookkeeping
      a.New<std::string>(200, 'y');
    }
    EXPECT_EQ(live, 5000);
    for (Aligned* p : aligned) {
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
      EXPECT_EQ(p->v.size(), 3u);
    }
  }
  EXPECT_EQ(live, 0);
}

TEST(Arena, ClearAllowsReuse) {
  int live = 0;
  Arena a;
  for (int round = 0; round < 3; round++) {
    for (int i = 0; i < 100; i++) a.New<Counted>(&live);
    EXPECT_EQ(live, 100);
    a.Clear();
    EXPECT_EQ(live, 0);
    EXPECT_EQ(a.Footprint(), 0u);
  }
  EXPECT_EQ(a.Copy("abc"), "abc");
}

// Blocks of odd sizes (copied texts), empty ones and over-aligned ones in
// any order leave every block aligned as asked, apart from the others,
// and writable to its end (the sanitizers see an overlap or overrun).
TEST(Arena, MixedSizesStayAlignedAndApart) {
  Arena a;
  struct Block {
    char* p;
    size_t size;
  };
  std::vector<Block> blocks;
  const size_t sizes[] = {1, 0, 3, 8, 13, 4096, 7, 24, 5000, 2};
  const size_t aligns[] = {1, 8, 64, 4, 16};
  for (int round = 0; round < 200; round++) {
    size_t size = sizes[round % 10];
    size_t align = aligns[round % 5];
    char* p = static_cast<char*>(a.Allocate(size, align));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << "round " << round;
    std::memset(p, round & 0xff, size);
    blocks.push_back({p, size == 0 ? 1 : size});
  }
  std::sort(blocks.begin(), blocks.end(), [](const Block& x, const Block& y) { return x.p < y.p; });
  for (size_t i = 1; i < blocks.size(); i++) EXPECT_LE(blocks[i - 1].p + blocks[i - 1].size, blocks[i].p);
  Ident* id = a.New<Ident>();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(id) % alignof(Ident), 0u);
}

// A reservation sizes the next chunk only; the chunks after it grow from
// small again, so one large reservation does not make every chunk large.
TEST(Arena, ReserveSizesOnlyTheNextChunk) {
  Arena a;
  a.Reserve(1 << 20);
  a.Allocate(16, 8);
  EXPECT_EQ(a.Footprint(), size_t(1) << 20);
  while (a.Footprint() == size_t(1) << 20) a.Allocate(4000, 8);
  EXPECT_LT(a.Footprint(), (size_t(1) << 20) + (size_t(1) << 18));
}

// Rewinding destroys what the arena holds and keeps its newest chunk:
// refilled round after round with the same amount, the arena soon stops
// growing and hands out the same memory again.
TEST(Arena, RewindKeepsOneChunkForTheNextRound) {
  int live = 0;
  Arena a;
  a.Rewind();  // nothing to keep yet
  EXPECT_EQ(a.Footprint(), 0u);
  std::vector<size_t> footprints;
  std::vector<void*> starts;
  for (int round = 0; round < 6; round++) {
    starts.push_back(a.Allocate(64, 8));
    for (int i = 0; i < 2000; i++) a.New<Counted>(&live);
    EXPECT_EQ(a.Copy("text"), "text");
    EXPECT_EQ(live, 2000);
    footprints.push_back(a.Footprint());
    a.Rewind();
    EXPECT_EQ(live, 0);
    EXPECT_GT(a.Footprint(), 0u);
    EXPECT_LE(a.Footprint(), footprints.back());
  }
  EXPECT_EQ(footprints[5], footprints[4]);
  EXPECT_EQ(starts[5], starts[4]);
}

TEST(Arena, NodesOfAFileDieWithIt) {
  auto f = std::make_unique<File>();
  Ident* id = NewIdent(f.get(), "a_name_far_longer_than_any_small_string_buffer");
  id->Name = f->Copy(std::string(id->Name) + " and longer still");
  BlockStmt* b = f->New<BlockStmt>();
  for (int i = 0; i < 100; i++) b->List.push_back(f->New<EmptyStmt>());
  EXPECT_EQ(b->List.size(), 100u);
  f.reset();  // the sanitizers report anything left behind
}

}  // namespace
}  // namespace ast

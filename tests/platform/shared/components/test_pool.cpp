#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include "CPool.h"
#include "Debug.h"

namespace {

constexpr u32 kSize = 24;

std::vector<void*> AllocN(CPool& pool, int n) {
  std::vector<void*> out;
  for (int i = 0; i < n; ++i) {
    void* p = pool.Alloc(kSize);
    EXPECT_NE(p, nullptr) << i;
    if (p != nullptr) std::memset(p, 0xA5, kSize);  // the whole block is usable
    out.push_back(p);
  }
  return out;
}

TEST(CPool, ConstructedEmptyOrInitialised) {
  CPool empty;
  EXPECT_EQ(empty.GetClassId(), ClassId_CPool);
  EXPECT_EQ(empty.GetCapacity(), 0u);
  EXPECT_EQ(empty.GetTypeSize(), 0u);
  EXPECT_EQ(empty.GetOverflow(), nullptr);
  EXPECT_EQ(empty.GetParent(), nullptr);

  CPool pool(4, kSize, true);
  EXPECT_EQ(pool.GetClassId(), ClassId_CPool);
  EXPECT_EQ(pool.GetCapacity(), 4u);
  EXPECT_EQ(pool.GetTypeSize(), kSize);
  EXPECT_TRUE(pool.IsGrowable());
}

TEST(CPool, NonGrowableRunsOutAndReusesFreedBlocks) {
  CPool pool;
  ASSERT_TRUE(pool.Init(3, kSize, false));
  std::vector<void*> blocks = AllocN(pool, 3);
  // Distinct blocks that do not overlap.
  std::set<u8*> sorted;
  for (void* p : blocks) sorted.insert(static_cast<u8*>(p));
  ASSERT_EQ(sorted.size(), 3u);
  for (auto it = sorted.begin(); std::next(it) != sorted.end(); ++it) {
    EXPECT_GE(static_cast<size_t>(*std::next(it) - *it), kSize);
  }
  AssertReset();
  EXPECT_EQ(pool.Alloc(kSize), nullptr);
  EXPECT_EQ(pool.GetOverflow(), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);

  pool.Free(blocks[1]);
  pool.Free(blocks[0]);
  EXPECT_EQ(pool.Alloc(kSize), blocks[0]);  // the free stack is last in, first out
  EXPECT_EQ(pool.Alloc(kSize), blocks[1]);
  EXPECT_EQ(pool.Alloc(kSize), nullptr);
}

TEST(CPool, OverflowPoolComesAndGoes) {
  CPool pool(2, kSize, true);
  std::vector<void*> blocks = AllocN(pool, 2);
  EXPECT_EQ(pool.GetOverflow(), nullptr);

  void* third = pool.Alloc(kSize);
  ASSERT_NE(third, nullptr);
  CPool* overflow = pool.GetOverflow();
  ASSERT_NE(overflow, nullptr);
  EXPECT_EQ(overflow->GetParent(), &pool);
  EXPECT_EQ(overflow->GetCapacity(), 2u);
  EXPECT_EQ(overflow->GetTypeSize(), kSize);
  EXPECT_TRUE(overflow->IsGrowable());

  pool.Free(blocks[0]);  // a block of the first pool leaves the chain as it is
  EXPECT_EQ(pool.GetOverflow(), overflow);
  pool.Free(third);  // the overflow pool is empty again and deletes itself
  EXPECT_EQ(pool.GetOverflow(), nullptr);

  // Freed blocks of the first pool are used before a new overflow is made.
  EXPECT_EQ(pool.Alloc(kSize), blocks[0]);
  EXPECT_EQ(pool.GetOverflow(), nullptr);
  pool.Free(blocks[0]);
  pool.Free(blocks[1]);
}

TEST(CPool, ChainEmptiesFromTheEnd) {
  // Pools: first {0, 1}, second {2, 3}, third {4, 5}.
  const struct {
    const char* what;
    std::vector<int> order;  // blocks freed, in this order
    std::vector<int> depthAfter;  // overflow pools left after each free
  } cases[] = {
      {"last pool first", {4, 5, 2, 3}, {2, 1, 1, 0}},
      {"middle pool first", {2, 3, 5, 4}, {2, 2, 2, 0}},
      {"interleaved", {0, 2, 4, 1, 3, 5}, {2, 2, 2, 2, 2, 0}},
  };
  for (const auto& c : cases) {
    CPool pool(2, kSize, true);
    std::vector<void*> blocks = AllocN(pool, 6);
    ASSERT_NE(pool.GetOverflow(), nullptr);
    ASSERT_NE(pool.GetOverflow()->GetOverflow(), nullptr);
    for (size_t i = 0; i < c.order.size(); ++i) {
      pool.Free(blocks[static_cast<size_t>(c.order[i])]);
      int depth = 0;
      for (CPool* p = pool.GetOverflow(); p != nullptr; p = p->GetOverflow()) ++depth;
      EXPECT_EQ(depth, c.depthAfter[i]) << c.what << " after free " << i;
    }
  }
}

TEST(CPool, DestructorDeletesTheChain) {
  // Leaves blocks out and several overflow pools alive; the leak checker
  // sees anything the destructor misses.
  CPool* pool = new CPool(1, kSize, true);
  AllocN(*pool, 50);
  int depth = 0;
  for (CPool* p = pool->GetOverflow(); p != nullptr; p = p->GetOverflow()) ++depth;
  EXPECT_EQ(depth, 49);
  delete pool;
}

TEST(CPool, CallerErrors) {
  CPool pool(2, kSize, true);
  std::vector<void*> blocks = AllocN(pool, 3);  // one in the overflow pool
  int outside = 0;
  const struct {
    const char* what;
    void* block;
  } refused[] = {
      {"block of no pool", &outside},
      {"middle of a block", static_cast<u8*>(blocks[0]) + 1},
      {"middle of an overflow block", static_cast<u8*>(blocks[2]) + 4},
      {"block never handed out", static_cast<u8*>(blocks[2]) + kSize},
  };
  for (const auto& r : refused) {
    AssertReset();
    pool.Free(r.block);
    EXPECT_EQ(AssertGetCount(), 1u) << r.what;
    EXPECT_STREQ(AssertGetLastExpression(), "FALSE") << r.what;
    EXPECT_NE(pool.GetOverflow(), nullptr) << r.what;
  }
  // The pool still works as before: nothing was put on a free stack.
  void* fourth = pool.Alloc(kSize);
  EXPECT_EQ(fourth, static_cast<u8*>(blocks[2]) + kSize);

  AssertReset();
  pool.Free(nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);

  EXPECT_EQ(pool.Alloc(kSize + 1), nullptr);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "size == m_typeSize");

  // A block freed twice, when every block is already back, is refused too.
  CPool single(2, kSize, false);
  void* p = single.Alloc(kSize);
  single.Free(p);
  AssertReset();
  single.Free(p);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_EQ(single.Alloc(kSize), p);
  EXPECT_NE(single.Alloc(kSize), p);
  EXPECT_EQ(single.Alloc(kSize), nullptr);
  AssertReset();
}

TEST(CPool, BlockFreedTwiceWhileOthersAreOutIsRefused) {
  // A non-growable pool: the second free of block 0 is refused and the block
  // is handed out once only.
  {
    CPool pool(3, kSize, false);
    std::vector<void*> blocks = AllocN(pool, 3);
    pool.Free(blocks[0]);
    AssertReset();
    pool.Free(blocks[0]);
    EXPECT_EQ(AssertGetCount(), 1u);
    EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
    EXPECT_EQ(pool.Alloc(kSize), blocks[0]);
    EXPECT_EQ(pool.Alloc(kSize), nullptr);
    // Once handed out again it may be freed again.
    AssertReset();
    pool.Free(blocks[0]);
    EXPECT_EQ(AssertGetCount(), 0u);
    pool.Free(blocks[1]);
    pool.Free(blocks[2]);
    EXPECT_EQ(AssertGetCount(), 0u);
  }
  // In an overflow pool: the second free must not make the pool look empty
  // and delete it while its other block is still out.
  {
    CPool pool(2, kSize, true);
    std::vector<void*> blocks = AllocN(pool, 4);  // blocks 2 and 3 in the overflow pool
    CPool* overflow = pool.GetOverflow();
    ASSERT_NE(overflow, nullptr);
    pool.Free(blocks[2]);
    AssertReset();
    pool.Free(blocks[2]);
    EXPECT_EQ(AssertGetCount(), 1u);
    EXPECT_EQ(pool.GetOverflow(), overflow);
    EXPECT_EQ(pool.Alloc(kSize), blocks[2]);
    std::memset(blocks[3], 0x5A, kSize);  // still the caller's block
    AssertReset();
    for (void* b : blocks) pool.Free(b);
    EXPECT_EQ(AssertGetCount(), 0u);
    EXPECT_EQ(pool.GetOverflow(), nullptr);
  }
  AssertReset();
}

TEST(CPool, UnusableSizesHandOutNothing) {
  const struct {
    u32 capacity, typeSize;
  } cases[] = {{0, kSize}, {4, 0}, {0, 0}};
  for (const auto& c : cases) {
    CPool pool;
    EXPECT_FALSE(pool.Init(c.capacity, c.typeSize, true));
    AssertReset();
    EXPECT_EQ(pool.Alloc(c.typeSize), nullptr);  // and does not grow forever
    EXPECT_EQ(pool.GetOverflow(), nullptr);
    EXPECT_EQ(AssertGetCount(), 0u);
  }
}

}  // namespace

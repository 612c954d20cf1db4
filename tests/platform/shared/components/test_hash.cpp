/*
 * Checks CHash, a hash table that maps u32 keys to uptr values through chains of CHashNode. The
 * bucket count is the next odd prime at or above the requested size, and the nodes come from a
 * pool that may or may not grow. Insert pushes onto the front of a chain, so a newer entry with an
 * equal key hides an older one until Remove takes it out. Find, Remove, RemoveAll, Init and
 * Destroy must agree on what is stored. Assertions are counted with AssertReset and
 * AssertGetCount, so each test resets the counter just before the calls whose assertions it
 * checks.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>

#include "CHash.h"
#include "CStringToKey.h"
#include "Debug.h"

namespace {

// Before Init the table has no buckets. Insert and Find fail, and Remove and RemoveAll do nothing,
// all without an assertion. GetBucket is the only call here that raises one, because index 0 is
// not below a table size of 0.
TEST(CHash, UnusableUntilInit) {
  CHash h;
  EXPECT_EQ(h.GetClassId(), ClassId_CHash);
  EXPECT_EQ(h.GetTableSize(), 0u);
  // The counter starts from zero here, so the count below covers only the calls on the
  // uninitialised table.
  AssertReset();
  EXPECT_FALSE(h.Insert(1u, 2));
  EXPECT_FALSE(h.Find(1, nullptr));
  h.Remove(1);
  h.RemoveAll();
  EXPECT_EQ(AssertGetCount(), 0u);
  EXPECT_EQ(h.GetBucket(0), nullptr);
  EXPECT_EQ(AssertGetCount(), 1u);
  AssertReset();
}

// Each request maps to the smallest odd prime at or above it, and 0 and 1 both give 1. For
// example, 25 passes 27 (3 times 9) and gives 29. 1000 passes 1001, 1003, 1005 and 1007, all
// composite, and gives 1009.
TEST(CHash, TableSizeIsTheNextOddPrime) {
  const struct {
    u32 requested, buckets;
  } cases[] = {{0, 1},     {1, 1},     {2, 3},     {3, 3},     {9, 11},    {16, 17},          {25, 29},
               {100, 101}, {150, 151}, {500, 503}, {1000, 1009}, {0xFFFFFFF0u, 0xFFFFFFFBu}};
  for (const auto& c : cases) {
    EXPECT_EQ(CHash::TableSizeFor(c.requested), c.buckets) << c.requested;
    // Only the small requests are passed to Init, so the large cases check the size arithmetic
    // without allocating a bucket array.
    if (c.requested <= 1000) {
      CHash h;
      ASSERT_TRUE(h.Init(c.requested, 4, true)) << c.requested;
      EXPECT_EQ(h.GetTableSize(), c.buckets) << c.requested;
    }
  }
  // No odd prime of 32 bits lies at or above 0xFFFFFFFC: refused, not wrapped.
  EXPECT_EQ(CHash::TableSizeFor(0xFFFFFFFFu), 0u);
  // A refused Init leaves the table in its uninitialised state: a size of 0, and inserts that
  // fail.
  CHash h;
  EXPECT_FALSE(h.Init(0xFFFFFFFFu, 4, true));
  EXPECT_EQ(h.GetTableSize(), 0u);
  EXPECT_FALSE(h.Insert(1u, 1));
  EXPECT_FALSE(h.Init(10, 0, true));  // a node pool of no blocks
  EXPECT_FALSE(h.Insert(1u, 1));
}

TEST(CHash, InsertFindRemoveWithCollisions) {
  // Table sizes 1 (every key in one chain) and 7 (keys k and k + 7 collide).
  for (u32 size : {0u, 7u}) {
    CHash h;
    // A growable pool of only 3 nodes holding 7 keys forces node allocation beyond the first pool.
    ASSERT_TRUE(h.Init(size, 3, true));
    const u32 keys[] = {0, 7, 14, 1, 8, 0xFFFFFFFFu, 0x80000000u};
    for (u32 k : keys) EXPECT_TRUE(h.Insert(k, static_cast<uptr>(k) * 3 + 1));
    for (u32 k : keys) {
      uptr v = 0;
      EXPECT_TRUE(h.Find(k, &v)) << k;
      EXPECT_EQ(v, static_cast<uptr>(k) * 3 + 1) << k;
      // A null output pointer makes Find report only whether the key is present.
      EXPECT_TRUE(h.Find(k, nullptr)) << k;
    }
    EXPECT_FALSE(h.Find(21, nullptr));
    h.Remove(21);  // absent: nothing
    // Key 7 sits in a chain with 0 and 14, so its removal must relink the chain without losing its
    // neighbours.
    h.Remove(7);
    EXPECT_FALSE(h.Find(7, nullptr));
    for (u32 k : {0u, 14u, 1u, 8u}) EXPECT_TRUE(h.Find(k, nullptr)) << k;
  }
}

// Insert never replaces an entry. Find returns the first match in the chain, and Remove takes out
// the first match. After the three inserts, bucket 5 of 17 holds [5:big, 22:99, 5:1], so the first
// Remove uncovers the value 1.
TEST(CHash, LaterInsertHidesEarlierUntilRemoved) {
  CHash h;
  ASSERT_TRUE(h.Init(16, 4, true));
  const uptr big = static_cast<uptr>(0x123456789ABCDEF0ull);  // a full pointer-sized value
  h.Insert(5u, 1);
  h.Insert(22u, 99);  // same bucket as 5 in a table of 17
  h.Insert(5u, big);
  uptr v = 0;
  EXPECT_TRUE(h.Find(5, &v));
  EXPECT_EQ(v, big);
  h.Remove(5);
  EXPECT_TRUE(h.Find(5, &v));
  EXPECT_EQ(v, 1u);
  h.Remove(5);
  EXPECT_FALSE(h.Find(5, &v));
  EXPECT_TRUE(h.Find(22, &v));
  EXPECT_EQ(v, 99u);
}

TEST(CHash, InsertByName) {
  CHash h;
  ASSERT_TRUE(h.Init(10, 4, true));
  u32 key = 0;
  // Inserting by name hashes the string with StringToKey and can report the key through the last
  // argument. The fixed key values below are pinned results of that hash.
  EXPECT_TRUE(h.Insert("CHash", 42, &key));
  EXPECT_EQ(key, 0x0017E658u);
  EXPECT_TRUE(h.Insert("chash", 43, &key));  // the key is case-sensitive
  EXPECT_EQ(key, StringToKey("chash"));
  EXPECT_TRUE(h.Insert("CVector", 44, nullptr));
  uptr v = 0;
  const struct {
    u32 key;
    uptr value;
  } expected[] = {{0x0017E658u, 42}, {StringToKey("chash"), 43}, {0x36034282u, 44}};
  for (const auto& e : expected) {
    EXPECT_TRUE(h.Find(e.key, &v));
    EXPECT_EQ(v, e.value);
  }
}

TEST(CHash, RemoveAllAndReuse) {
  CHash h;
  // A pool of only 2 blocks backing 100 entries creates and later frees a long chain of overflow
  // pools.
  ASSERT_TRUE(h.Init(5, 2, true));  // small pool growth: overflow pools come and go
  for (u32 k = 0; k < 100; ++k) ASSERT_TRUE(h.Insert(k, k + 1000));
  for (u32 k = 0; k < 100; ++k) {
    uptr v = 0;
    ASSERT_TRUE(h.Find(k, &v));
    EXPECT_EQ(v, k + 1000u);
  }
  h.RemoveAll();
  // RemoveAll leaves every bucket empty while keeping the table size, so Insert works again
  // straight afterwards.
  for (i32 i = 0; i < static_cast<i32>(h.GetTableSize()); ++i) EXPECT_EQ(h.GetBucket(i), nullptr);
  for (u32 k = 0; k < 100; ++k) EXPECT_FALSE(h.Find(k, nullptr));
  EXPECT_TRUE(h.Insert(3u, 4));
  EXPECT_TRUE(h.Find(3, nullptr));

  // Init again on a used table starts over without leaking the old one.
  ASSERT_TRUE(h.Init(3, 2, true));
  // The new Init sets its own size (3) and drops every entry of the earlier table.
  EXPECT_EQ(h.GetTableSize(), 3u);
  EXPECT_FALSE(h.Find(3, nullptr));
  h.Insert(9u, 1);
  h.Destroy();
  EXPECT_EQ(h.GetTableSize(), 0u);
  EXPECT_FALSE(h.Find(9, nullptr));
}

TEST(CHash, GetBucket) {
  CHash h;
  ASSERT_TRUE(h.Init(3, 4, true));
  h.Insert(4u, 40);
  h.Insert(1u, 10);  // 1 and 4 share bucket 1; the newest comes first
  AssertReset();
  // In a table of 3, keys 4 and 1 both land in bucket 1. Since Insert prepends, the later key 1
  // heads the chain and key 4 follows it.
  const CHashNode* n = h.GetBucket(1);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->key, 1u);
  EXPECT_EQ(n->value, 10u);
  ASSERT_NE(n->next, nullptr);
  EXPECT_EQ(n->next->key, 4u);
  EXPECT_EQ(n->next->next, nullptr);
  EXPECT_EQ(h.GetBucket(0), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
  // Each index outside 0 to 2, negative ones included, returns null and raises exactly one
  // assertion with the same expression text.
  for (i32 bad : {3, 4, -1, INT_MIN}) {
    AssertReset();
    EXPECT_EQ(h.GetBucket(bad), nullptr) << bad;
    EXPECT_EQ(AssertGetCount(), 1u) << bad;
    EXPECT_STREQ(AssertGetLastExpression(), "idx < m_tableSize") << bad;
  }
  AssertReset();
}

TEST(CHash, ExhaustedFixedPoolRefusesInsert) {
  CHash h;
  // The third argument false makes the 2-node pool fixed, so once two entries are stored, any
  // further Insert fails quietly, with no assertion.
  ASSERT_TRUE(h.Init(7, 2, false));
  EXPECT_TRUE(h.Insert(1u, 10));
  EXPECT_TRUE(h.Insert(2u, 20));
  AssertReset();
  EXPECT_FALSE(h.Insert(3u, 30));
  EXPECT_FALSE(h.Insert("CHash", 40, nullptr));
  EXPECT_EQ(AssertGetCount(), 0u);
  EXPECT_FALSE(h.Find(3, nullptr));
  std::set<u32> present;
  // Every chain is walked to show that the refused inserts left no partial node behind.
  for (u32 i = 0; i < h.GetTableSize(); ++i) {
    for (const CHashNode* n = h.GetBucket(static_cast<i32>(i)); n != nullptr; n = n->next) present.insert(n->key);
  }
  EXPECT_EQ(present, (std::set<u32>{1, 2}));
  h.Remove(1);  // the freed node makes room again
  EXPECT_TRUE(h.Insert(3u, 30));
  uptr v = 0;
  EXPECT_TRUE(h.Find(3, &v));
  EXPECT_EQ(v, 30u);
}

}  // namespace

/*
 * Exercises CVector, a growable array of pointer-sized items whose calls return status codes.
 * Items reads the whole vector through GetAt, and Fill appends consecutive values starting at 100.
 * The tests pin the growth rule: the first allocation is 10, and after that capacity is twice the
 * count needed. Removals, RemoveAll and smaller Reserve calls keep the capacity, while Compact
 * trims it to the count. Bad indexes and absent values return codes and leave the items untouched.
 * Find and FindLast take start positions. Oversized requests fail with VectorOutOfMemory before
 * any allocation.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "CVector.h"
#include "Debug.h"

namespace {

// Every read must return VectorOk, so a broken GetAt also fails the calling test.
std::vector<uptr> Items(const CVector& v) {
  std::vector<uptr> out;
  for (i32 i = 0; i < v.GetCount(); ++i) {
    uptr x = 0;
    EXPECT_EQ(v.GetAt(i, &x), VectorOk);
    out.push_back(x);
  }
  return out;
}

void Fill(CVector& v, i32 n, uptr first = 100) {
  // In a void helper, ASSERT_EQ returns only from Fill, so the caller keeps running after a
  // failure.
  for (i32 i = 0; i < n; ++i) ASSERT_EQ(v.Add(first + static_cast<uptr>(i)), VectorOk);
}

TEST(CVector, StartsEmptyWithItsClassId) {
  CVector v;
  EXPECT_EQ(v.GetClassId(), ClassId_CVector);
  EXPECT_TRUE(v.IsEmpty());
  EXPECT_EQ(v.GetCapacity(), 0);
  EXPECT_EQ(v.GetData(), nullptr);
}

TEST(CVector, AddGrowsTenThenDouble) {
  const struct {
    i32 adds;
    i32 capacity;
    i32 reallocations;  // how often the item array moved on the way
  } cases[] = {{1, 10, 1}, {6, 10, 1}, {10, 10, 1}, {11, 22, 2}, {22, 22, 2}, {23, 46, 3}, {95, 190, 5}};
  for (const auto& c : cases) {
    CVector v;
    i32 moves = 0;
    for (i32 i = 0; i < c.adds; ++i) {
      const i32 before = v.GetCapacity();
      ASSERT_EQ(v.Add(static_cast<uptr>(i)), VectorOk);
      // A move is detected by a capacity change, since the data pointer is not compared here.
      if (v.GetCapacity() != before) ++moves;
    }
    EXPECT_EQ(v.GetCount(), c.adds);
    EXPECT_EQ(v.GetCapacity(), c.capacity) << c.adds;
    EXPECT_EQ(moves, c.reallocations) << c.adds;
  }
  CVector v;
  Fill(v, 11);
  std::vector<uptr> expected;
  for (uptr i = 0; i < 11; ++i) expected.push_back(100 + i);
  EXPECT_EQ(Items(v), expected);  // items survive the move to bigger storage
  // A full word survives: pointer-sized items, not 32-bit ones.
  const uptr wide = ~static_cast<uptr>(0) - 1;
  EXPECT_EQ(v.Add(wide), VectorOk);
  uptr got = 0;
  EXPECT_EQ(v.GetAt(11, &got), VectorOk);
  EXPECT_EQ(got, wide);
}

TEST(CVector, ReserveAndSetCount) {
  AssertReset();
  CVector v;
  // The minimum allocation of 10 applies even to small requests.
  EXPECT_EQ(v.Reserve(3), VectorOk);
  EXPECT_EQ(v.GetCapacity(), 10);
  EXPECT_EQ(v.GetCount(), 0);
  EXPECT_EQ(v.Reserve(10), VectorOk);  // fits already
  EXPECT_EQ(v.GetCapacity(), 10);
  EXPECT_EQ(v.Reserve(11), VectorOk);  // 2 x 11
  EXPECT_EQ(v.GetCapacity(), 22);
  EXPECT_EQ(v.Reserve(5), VectorOk);  // never shrinks
  EXPECT_EQ(v.GetCapacity(), 22);
  // A negative Reserve returns a code without asserting, as the zero count on the next line shows.
  // A negative SetCount, by contrast, asserts.
  EXPECT_EQ(v.Reserve(-1), VectorBadCapacity);
  EXPECT_EQ(AssertGetCount(), 0u);

  // Fresh storage is zero; shrinking the count and growing it again within
  // the capacity shows the earlier items.
  EXPECT_EQ(v.SetCount(4), VectorOk);
  // Items exposed by growing the count in fresh storage read as zero.
  EXPECT_EQ(Items(v), (std::vector<uptr>{0, 0, 0, 0}));
  for (i32 i = 0; i < 4; ++i) v.SetAt(i, static_cast<uptr>(i + 1));
  EXPECT_EQ(v.SetCount(1), VectorOk);
  EXPECT_EQ(v.SetCount(3), VectorOk);
  // Shrinking the count does not clear items, so 2 and 3 reappear when the count grows again.
  EXPECT_EQ(Items(v), (std::vector<uptr>{1, 2, 3}));

  EXPECT_EQ(v.SetCount(-1), VectorBadCapacity);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "capacity >= 0");
  // A failed SetCount leaves the count as it was.
  EXPECT_EQ(v.GetCount(), 3);
  AssertReset();
}

TEST(CVector, OutOfRangeAndNotFoundCodes) {
  CVector v;
  Fill(v, 3);
  uptr x = 7;
  const struct {
    const char* what;
    i32 result;
    i32 expected;
  } cases[] = {
      {"InsertAt(-1)", v.InsertAt(-1, 1), VectorOutOfRange},
      {"InsertAt(count+1)", v.InsertAt(4, 1), VectorOutOfRange},
      {"RemoveAt(-1)", v.RemoveAt(-1, &x), VectorOutOfRange},
      {"RemoveAt(count)", v.RemoveAt(3, &x), VectorOutOfRange},
      {"GetAt(count)", v.GetAt(3, &x), VectorOutOfRange},
      {"GetAt(INT_MIN)", v.GetAt(INT_MIN, &x), VectorOutOfRange},
      {"SetAt(-1)", v.SetAt(-1, 1), VectorOutOfRange},
      {"SetAt(count)", v.SetAt(3, 1), VectorOutOfRange},
      {"Remove(absent)", v.Remove(999), VectorNotFound},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  // Failed RemoveAt and GetAt calls never write their output.
  EXPECT_EQ(x, 7u);
  EXPECT_EQ(Items(v), (std::vector<uptr>{100, 101, 102}));
}

TEST(CVector, InsertAtKeepsOrder) {
  CVector v;
  EXPECT_EQ(v.InsertAt(0, 2), VectorOk);
  EXPECT_EQ(v.InsertAt(0, 1), VectorOk);
  EXPECT_EQ(v.InsertAt(2, 4), VectorOk);  // at count: appends
  EXPECT_EQ(v.InsertAt(2, 3), VectorOk);
  EXPECT_EQ(Items(v), (std::vector<uptr>{1, 2, 3, 4}));
}

TEST(CVector, ElementAtIsTheItemInPlace) {
  CVector v;
  Fill(v, 3);
  EXPECT_EQ(*v.ElementAt(1), 101u);
  // ElementAt points into the item storage itself, at GetData() plus the index.
  EXPECT_EQ(v.ElementAt(2), v.GetData() + 2);
  *v.ElementAt(0) = 7;
  EXPECT_EQ(Items(v), (std::vector<uptr>{7, 101, 102}));
}

TEST(CVector, RemovalHandsOutAndNeverShrinks) {
  CVector v;
  Fill(v, 11);
  ASSERT_EQ(v.GetCapacity(), 22);
  uptr x = 0;
  EXPECT_EQ(v.RemoveAt(0, &x), VectorOk);
  EXPECT_EQ(x, 100u);
  EXPECT_EQ(v.Remove(105), VectorOk);
  // A null output pointer is accepted, and the removed item is simply dropped.
  EXPECT_EQ(v.RemoveAt(v.GetCount() - 1, nullptr), VectorOk);
  // 100 was removed from the front, 105 by value and 110 from the end.
  EXPECT_EQ(Items(v), (std::vector<uptr>{101, 102, 103, 104, 106, 107, 108, 109}));
  while (!v.IsEmpty()) EXPECT_EQ(v.RemoveAt(0, nullptr), VectorOk);
  EXPECT_EQ(v.GetCapacity(), 22);
  EXPECT_NE(v.GetData(), nullptr);
  v.Add(1);
  v.RemoveAll();
  EXPECT_EQ(v.GetCount(), 0);
  EXPECT_EQ(v.GetCapacity(), 22);
}

TEST(CVector, FindAndFindLast) {
  CVector v;
  // The indexes 0 to 4 hold 5, 7, 5, 9, 5.
  for (uptr x : {5, 7, 5, 9, 5}) v.Add(x);
  const struct {
    const char* what;
    i32 got;
    i32 expected;
  } cases[] = {
      {"Find(5)", v.Find(5), 0},
      {"Find(1, 5)", v.Find(1, 5), 2},
      {"Find(3, 5)", v.Find(3, 5), 4},
      {"Find(5, 5)", v.Find(5, 5), -1},
      {"Find(-3, 7)", v.Find(-3, 7), 1},
      {"Find(absent)", v.Find(42), -1},
      {"FindLast(5)", v.FindLast(5), 4},
      {"FindLast(3, 5)", v.FindLast(3, 5), 2},
      {"FindLast(1, 5)", v.FindLast(1, 5), 0},
      {"FindLast(0, 7)", v.FindLast(0, 7), -1},
      {"FindLast(-1, 5)", v.FindLast(-1, 5), -1},
      {"FindLast(100, 9)", v.FindLast(100, 9), 3},
      {"FindLast(absent)", v.FindLast(42), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
  CVector empty;
  EXPECT_EQ(empty.Find(0), -1);
  EXPECT_EQ(empty.FindLast(0), -1);
}

TEST(CVector, CompactResizesExactly) {
  CVector v;
  Fill(v, 3);
  ASSERT_EQ(v.GetCapacity(), 10);
  EXPECT_EQ(v.Compact(), VectorOk);
  // Compact sets the capacity to exactly the count, 3.
  EXPECT_EQ(v.GetCapacity(), 3);
  EXPECT_EQ(Items(v), (std::vector<uptr>{100, 101, 102}));
  v.RemoveAll();
  EXPECT_EQ(v.Compact(), VectorOk);
  // With no items, Compact frees the storage completely.
  EXPECT_EQ(v.GetCapacity(), 0);
  EXPECT_EQ(v.GetData(), nullptr);
  EXPECT_EQ(v.Add(4), VectorOk);  // usable again afterwards
  // After a compact to zero, growth starts again from 10.
  EXPECT_EQ(v.GetCapacity(), 10);
}

TEST(CVector, HugeSizesFailWithoutLosingItems) {
  // Each of these asks for more than 0x3FFFFFFF items (2n overflows 32 bits
  // for the last two); none may allocate, overflow, or touch the items.
  const struct {
    const char* what;
    // Captureless lambdas convert to this plain function pointer.
    i32 (*op)(CVector&);
  } cases[] = {
      {"Reserve(INT_MAX)", [](CVector& v) { return v.Reserve(INT_MAX); }},
      {"Reserve(0x20000000)", [](CVector& v) { return v.Reserve(0x20000000); }},
      {"SetCount(0x40000000)", [](CVector& v) { return v.SetCount(0x40000000); }},
      {"SetCount(INT_MAX)", [](CVector& v) { return v.SetCount(INT_MAX); }},
  };
  for (const auto& c : cases) {
    CVector v;
    Fill(v, 3);
    uptr* data = v.GetData();
    EXPECT_EQ(c.op(v), VectorOutOfMemory) << c.what;
    EXPECT_EQ(v.GetCount(), 3) << c.what;
    EXPECT_EQ(v.GetCapacity(), 10) << c.what;
    // An unchanged pointer shows that nothing was reallocated, even temporarily.
    EXPECT_EQ(v.GetData(), data) << c.what;
    EXPECT_EQ(Items(v), (std::vector<uptr>{100, 101, 102})) << c.what;
  }
}

}  // namespace

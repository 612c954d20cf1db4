/*
 * Checks CRegistry, a doubly linked list of CRegistryElement kept in priority order, together with
 * its optional handle accelerator and the CRegistryWalker that iterates it while elements are
 * added and removed. Order() walks head to tail and cross-checks each prev link, the owner
 * pointer, the tail and the count, so every test that calls it also checks the list's structure.
 * Owned holds the elements in unique_ptrs, and each test declares it after its registry so the
 * elements are destroyed while the registry still exists. Deleting a registered element takes it
 * out of its registry, which the misuse and walker tests rely on.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "CRegistry.h"
#include "CRegistryAccelerateHandleQuery.h"
#include "Debug.h"

namespace {

// Handles of the elements from head to tail, checking the links both ways.
std::vector<u32> Order(const CRegistry& r) {
  std::vector<u32> handles;
  CRegistryElement* prev = nullptr;
  for (CRegistryElement* e = r.GetHead(); e != nullptr; e = e->GetNext()) {
    // The head's prev must be null, and every later element's prev must be the element visited
    // just before it.
    EXPECT_EQ(e->GetPrev(), prev);
    EXPECT_EQ(e->GetRegistry(), &r);
    handles.push_back(e->GetHandle());
    prev = e;
  }
  // After the loop prev is the last element, or null for an empty list, so an empty registry must
  // also report a null tail.
  EXPECT_EQ(r.GetTail(), prev);
  // The stored count must equal the number of elements actually linked.
  EXPECT_EQ(r.GetCount(), handles.size());
  return handles;
}

// Make only creates the element through the registry and keeps ownership here; registering it is
// left to the caller.
struct Owned {
  std::vector<std::unique_ptr<CRegistryElement>> elements;
  CRegistryElement* Make(CRegistry& r, u32 handle, u32 classKey, i32 priority) {
    elements.emplace_back(r.CreateElement(handle, nullptr, classKey, priority));
    return elements.back().get();
  }
};

TEST(CRegistry, PriorityOrderHighestFirstEqualInRegistrationOrder) {
  // Worked case: priorities 5, 9, 5, 9 put handles 2 and 4 first (priority 9, in registration
  // order), then 1 and 3. In the last case -1 and -5 land below 0, so priorities compare as signed
  // i32.
  const struct {
    std::vector<i32> priorities;  // registered in this order, handles 1, 2, ...
    std::vector<u32> order;       // handles from head to tail
  } cases[] = {
      {{5, 9, 5, 9}, {2, 4, 1, 3}},
      {{1, 2, 3}, {3, 2, 1}},
      {{3, 2, 1}, {1, 2, 3}},
      {{7, 7, 7}, {1, 2, 3}},
      {{-1, 0, -5, 0x7FFFFFFF, 0x3FFFFFFF, 0x73333308}, {4, 6, 5, 2, 1, 3}},  // signed
  };
  for (const auto& c : cases) {
    CRegistry r;
    Owned o;
    // Handles start at 1, so handle i + 1 carries priorities[i] and the expected orders can be
    // read off directly.
    for (size_t i = 0; i < c.priorities.size(); ++i) r.Register(o.Make(r, static_cast<u32>(i + 1), 0, c.priorities[i]));
    EXPECT_EQ(Order(r), c.order);
    // Unregister everything: the registry ends up empty with its ends reset.
    for (auto& e : o.elements) EXPECT_TRUE(r.Unregister(e.get()));
    // IsEmpty alone is not enough: head and tail must also have been reset to null by the last
    // Unregister.
    EXPECT_TRUE(r.IsEmpty());
    EXPECT_EQ(r.GetHead(), nullptr);
    EXPECT_EQ(r.GetTail(), nullptr);
  }
}

TEST(CRegistry, CreateElementFields) {
  CRegistry r;
  // The two-argument form gives an element with no object and class key 0, still carrying the
  // handle and priority it was given.
  std::unique_ptr<CRegistryElement> named(r.CreateElement(0x81234567u, 17));
  EXPECT_EQ(named->GetClassId(), ClassId_CRegistryElement);
  EXPECT_EQ(named->GetHandle(), 0x81234567u);
  EXPECT_EQ(named->GetClassKey(), 0u);
  EXPECT_EQ(named->GetObject(), nullptr);
  EXPECT_EQ(named->GetPriority(), 17);
  EXPECT_FALSE(named->IsSentinel());
  // A created element belongs to no registry until Register is called on it.
  EXPECT_EQ(named->GetRegistry(), nullptr);
  CRegistry held;
  // Any pointer may be held as the object; here it is another registry, with its class id as the
  // class key.
  std::unique_ptr<CRegistryElement> e(r.CreateElement(5, &held, ClassId_CRegistry, -3));
  EXPECT_EQ(e->GetObject(), &held);
  EXPECT_EQ(e->GetClassKey(), ClassId_CRegistry);
  EXPECT_EQ(e->GetPriority(), -3);
}

// The parameter decides whether an accelerator is attached, so the same cases cover the linear
// search and the accelerated one.
class QueryTest : public ::testing::TestWithParam<bool> {};

TEST_P(QueryTest, MatchesHandleClassKeyOrBothInListOrder) {
  CRegistry r;
  // With the accelerator attached, Query must still return exactly what the linear search would.
  if (GetParam()) r.SetAccelerator(new CRegistryAccelerateHandleQuery(7, 4, true));
  Owned o;
  CRegistryElement* a = o.Make(r, 1, 10, 5);
  CRegistryElement* b = o.Make(r, 1, 20, 5);
  CRegistryElement* c = o.Make(r, 2, 10, 9);
  for (CRegistryElement* e : {a, b, c}) r.Register(e);
  // List order: c (9), a, b.
  const struct {
    // A 0 in either field matches anything; the first element in list order matching the non-zero
    // fields wins. For example class key 10 with handle 0 gives c, because c (priority 9) comes
    // before a, while handle 1 with class key 0 gives a, the earlier of a and b.
    u32 classKey, handle;
    CRegistryElement* expected;
  } cases[] = {
      {0, 1, a}, {20, 1, b}, {10, 1, a}, {10, 0, c}, {20, 0, b}, {0, 2, c}, {20, 2, nullptr}, {30, 0, nullptr}, {0, 3, nullptr},
  };
  for (const auto& q : cases) {
    // On a miss Query must write nullptr here for the expectation to hold.
    CRegistryElement* out = a;  // must be overwritten
    EXPECT_EQ(r.Query(q.classKey, q.handle, &out), q.expected != nullptr) << q.classKey << " " << q.handle;
    EXPECT_EQ(out, q.expected) << q.classKey << " " << q.handle;
  }
  // Both 0: false and the out-parameter untouched.
  CRegistryElement* untouched = b;
  EXPECT_FALSE(r.Query(0, 0, &untouched));
  EXPECT_EQ(untouched, b);
  // Unregistered before Owned frees them at scope end.
  for (CRegistryElement* e : {a, b, c}) r.Unregister(e);
}

// Bool() runs the suite twice: false for the plain list, true with the accelerator.
INSTANTIATE_TEST_SUITE_P(LinearAndAccelerated, QueryTest, ::testing::Bool());

TEST(CRegistry, MisuseIsAssertedAndLeavesTheListIntact) {
  CRegistry r, other;
  Owned o;
  CRegistryElement* a = o.Make(r, 1, 0, 0);
  CRegistryElement* b = o.Make(r, 2, 0, 0);
  r.Register(a);
  r.Register(b);
  // Resets the assertion counter so only the misuse calls below are counted.
  AssertReset();
  r.Register(a);  // already registered
  EXPECT_EQ(AssertGetCount(), 1u);
  other.Register(b);  // registered elsewhere
  EXPECT_EQ(AssertGetCount(), 2u);
  EXPECT_FALSE(other.Unregister(a));  // not registered there
  EXPECT_EQ(AssertGetCount(), 3u);
  // Register(nullptr) and Unregister(nullptr) each raise one assertion, taking the count from 3 to
  // 5.
  r.Register(nullptr);
  EXPECT_FALSE(r.Unregister(nullptr));
  EXPECT_EQ(AssertGetCount(), 5u);
  AssertReset();
  // None of the misuse changed the links: r still holds 1 then 2, and other gained nothing.
  EXPECT_EQ(Order(r), (std::vector<u32>{1, 2}));
  EXPECT_TRUE(other.IsEmpty());
  // An element deleted while registered leaves its registry.
  o.elements[0].reset();
  EXPECT_EQ(Order(r), (std::vector<u32>{2}));
  // Clear detaches the remaining element, so its registry pointer is reset, and it raises no
  // assertion.
  r.Clear();
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(b->GetRegistry(), nullptr);
  EXPECT_EQ(AssertGetCount(), 0u);
}

// Differential test: 3000 random steps of registering, unregistering, occasional clearing and
// querying, with each Query compared against QueryLinear on the same registry.
TEST(CRegistry, AcceleratorAgreesWithTheListOnRandomOperations) {
  for (u32 seed = 1; seed <= 4; ++seed) {
    std::mt19937 rng(seed);
    CRegistry r;
    // Attached part-way on odd seeds, so elements already there are taken in.
    if (seed % 2 == 0) r.SetAccelerator(new CRegistryAccelerateHandleQuery(5, 3, true));
    std::vector<std::unique_ptr<CRegistryElement>> live;
    for (int step = 0; step < 3000; ++step) {
      // Odd seeds attach it at step 500, when the registry already holds elements.
      if (step == 500 && r.GetAccelerator() == nullptr) r.SetAccelerator(new CRegistryAccelerateHandleQuery(5, 3, true));
      // Ops 0 to 3 register (about 40%), 4 to 6 unregister a random live element, and 7 clears
      // only on steps divisible by 97; every other case, including 4 to 7 when their condition
      // fails, becomes a query.
      const u32 op = rng() % 10;
      if (op < 4) {
        // Handles from a small range so that several elements share one;
        // class keys never equal the element class id, so no duplicate assert.
        live.emplace_back(r.CreateElement(1 + rng() % 40, nullptr, rng() % 4, static_cast<i32>(rng() % 5)));
        r.Register(live.back().get());
      } else if (op < 7 && !live.empty()) {
        const size_t i = rng() % live.size();
        EXPECT_TRUE(r.Unregister(live[i].get()));
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(i));
      } else if (op == 7 && step % 97 == 0) {
        r.Clear();
        live.clear();
      } else {
        const u32 classKey = rng() % 4;
        // Handles 0 to 41: 0 matches any handle and 41 is never given to an element (those get 1
        // to 40), so both wildcard queries and misses occur.
        const u32 handle = rng() % 42;
        CRegistryElement* fast = nullptr;
        CRegistryElement* slow = nullptr;
        const bool f = r.Query(classKey, handle, &fast);
        const bool s = r.QueryLinear(classKey, handle, &slow);
        ASSERT_EQ(f, s) << "seed " << seed << " step " << step;
        ASSERT_EQ(fast, slow) << "seed " << seed << " step " << step;
      }
      // The count must follow the live vector after every step, Clear included.
      ASSERT_EQ(r.GetCount(), live.size());
    }
    auto* accel = static_cast<CRegistryAccelerateHandleQuery*>(r.GetAccelerator());
    // After all the steps the accelerator must still report its hash as usable and still be tied
    // to this registry.
    EXPECT_TRUE(accel->IsHashUsable());
    EXPECT_EQ(accel->GetRegistry(), &r);
  }
  // No step of any seed may have raised an assertion.
  EXPECT_EQ(AssertGetCount(), 0u);
}

// Each case deletes elements during one visit; the walker must not visit a deleted element and
// must still reach the ones that remain after it.
TEST(CRegistryWalker, UnregisteringDuringAWalkIsSafe) {
  // What the visit of each element does, and the handles visited.
  const struct {
    const char* name;
    u32 at;                      // handle whose visit acts
    std::vector<u32> drop;       // handles unregistered (and deleted) there
    std::vector<u32> visited;
    std::vector<u32> left;
  } cases[] = {
      {"self", 2, {2}, {1, 2, 3, 4}, {1, 3, 4}},
      {"next", 2, {3}, {1, 2, 4}, {1, 2, 4}},
      {"self and next", 2, {2, 3}, {1, 2, 4}, {1, 4}},
      {"next then self", 2, {3, 2}, {1, 2, 4}, {1, 4}},
      {"previous", 3, {2}, {1, 2, 3, 4}, {1, 3, 4}},
      {"everything", 1, {1, 2, 3, 4}, {1}, {}},
      {"tail from tail", 4, {4}, {1, 2, 3, 4}, {1, 2, 3}},
  };
  for (const auto& c : cases) {
    CRegistry r;
    std::vector<std::unique_ptr<CRegistryElement>> els;
    for (u32 h = 1; h <= 4; ++h) {
      els.emplace_back(r.CreateElement(h, nullptr, 0, 0));
      r.Register(els.back().get());
    }
    std::vector<u32> visited;
    {
      // The walker lives in its own block, so the walk has ended before IsWalking is checked after
      // it.
      CRegistryWalker w(r);
      for (CRegistryElement* e = w.First(); e != nullptr; e = w.Next()) {
        visited.push_back(e->GetHandle());
        if (e->GetHandle() != c.at) continue;
        for (u32 h : c.drop) els[h - 1].reset();  // deletes, which unregisters
        // While the walker exists the registry reports a walk in progress, even right after
        // deletions.
        EXPECT_TRUE(r.IsWalking());
      }
    }
    EXPECT_FALSE(r.IsWalking());
    EXPECT_EQ(visited, c.visited) << c.name;
    EXPECT_EQ(Order(r), c.left) << c.name;
  }
}

// Elements registered during a walk are visited only if they land after the current one: 3 (equal
// priority) goes to the tail and is seen, 4 (priority 9) goes to the head and is not.
TEST(CRegistryWalker, ElementsRegisteredBehindTheCurrentOneAreVisited) {
  CRegistry r;
  Owned o;
  r.Register(o.Make(r, 1, 0, 5));
  r.Register(o.Make(r, 2, 0, 5));
  CRegistryElement* behind = o.Make(r, 3, 0, 5);  // same priority: lands at the tail
  CRegistryElement* ahead = o.Make(r, 4, 0, 9);   // higher: lands at the head
  std::vector<u32> visited;
  CRegistryWalker w(r);
  for (CRegistryElement* e = w.First(); e != nullptr; e = w.Next()) {
    visited.push_back(e->GetHandle());
    // Both are registered while the walker stands on 1.
    if (e->GetHandle() == 1) {
      r.Register(behind);
      r.Register(ahead);
    }
  }
  EXPECT_EQ(visited, (std::vector<u32>{1, 2, 3}));
}

TEST(CRegistryWalker, NestedWalksAndClear) {
  CRegistry r;
  Owned o;
  for (u32 h = 1; h <= 3; ++h) r.Register(o.Make(r, h, 0, 0));
  std::vector<u32> outer, inner;
  CRegistryWalker w(r);
  for (CRegistryElement* e = w.First(); e != nullptr; e = w.Next()) {
    outer.push_back(e->GetHandle());
    if (e->GetHandle() != 1) continue;
    // A second walker over the same registry runs while the outer one stands on 1.
    CRegistryWalker in(r);
    for (CRegistryElement* f = in.First(); f != nullptr; f = in.Next()) {
      inner.push_back(f->GetHandle());
      // Element 2 is deleted while the inner walker stands on it and is ahead of the outer one, so
      // the inner walk continues to 3 and the outer walk skips straight from 1 to 3.
      if (f->GetHandle() == 2) o.elements[1].reset();  // seen by both walkers
    }
  }
  EXPECT_EQ(outer, (std::vector<u32>{1, 3}));
  EXPECT_EQ(inner, (std::vector<u32>{1, 2, 3}));
  // Clear while a walker is positioned leaves it with no current element, and Next returns null
  // afterwards.
  CRegistryWalker c(r);
  ASSERT_NE(c.First(), nullptr);
  r.Clear();
  EXPECT_EQ(c.Current(), nullptr);
  EXPECT_EQ(c.Next(), nullptr);
}

}  // namespace

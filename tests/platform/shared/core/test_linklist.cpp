/*
 * Exercises an intrusive doubly linked list whose nodes record their owning list, both neighbours
 * and a data word. A listed object either derives from the node or embeds one and recovers itself
 * through the data word. Walk traverses each list forward and backward and compares both walks
 * with the count, so every test checks link consistency after its inserts, sorted inserts, finds
 * and removals. Misuse cases check the exact assertion expression and that the lists and the
 * rejected node are left unchanged.
 */
#include <gtest/gtest.h>

#include <vector>

#include "CLinkList.h"
#include "Debug.h"

namespace {

// A listed object that is a node (the base-class use).
struct Item : CLinkListNode {
  // The key is read by the comparison and match helpers below through a cast from the node.
  explicit Item(int k = 0) : key(k) {}
  int key;
};

// A listed object that embeds its node.
struct Holder {
  int payload = 0;
  // This node is a member, not a base, so a node pointer does not lead back to its Holder without
  // the data word.
  CLinkListNode node;
};

std::vector<CLinkListNode*> Forward(const CLinkList& l) {
  std::vector<CLinkListNode*> out;
  for (CLinkListNode* n = l.GetHead(); n != nullptr; n = n->GetNext()) {
    // Each visited node must name this list as its owner.
    EXPECT_EQ(n->GetList(), &l);
    out.push_back(n);
  }
  return out;
}

// Checks that the links agree in both directions and with the count.
std::vector<CLinkListNode*> Walk(const CLinkList& l) {
  std::vector<CLinkListNode*> fwd = Forward(l);
  std::vector<CLinkListNode*> back;
  // Inserting at the front turns the backward walk into forward order, so it can be compared with
  // the forward walk directly.
  for (CLinkListNode* n = l.GetTail(); n != nullptr; n = n->GetPrev()) back.insert(back.begin(), n);
  EXPECT_EQ(fwd, back);
  // GetCount returns i32, hence the cast before comparing.
  EXPECT_EQ(static_cast<i32>(fwd.size()), l.GetCount());
  return fwd;
}

void ExpectUnlinked(const CLinkListNode& n) {
  EXPECT_EQ(n.GetList(), nullptr);
  EXPECT_EQ(n.GetNext(), nullptr);
  EXPECT_EQ(n.GetPrev(), nullptr);
}

TEST(CLinkList, NewNodeAndListAreEmpty) {
  Item n;
  ExpectUnlinked(n);
  // A node that was never listed has a data word of zero.
  EXPECT_EQ(n.GetData(), 0u);
  CLinkList l;
  EXPECT_EQ(l.GetHead(), nullptr);
  EXPECT_EQ(l.GetTail(), nullptr);
  EXPECT_EQ(l.GetCount(), 0);
}

TEST(CLinkList, InsertPositions) {
  Item a, b, c, d, e, f;
  CLinkList l;
  l.AddTail(&c);
  l.AddHead(&a);
  l.AddTail(&f);
  // Trace: c; then a c; then a c f; then a b c f, then a b c e f, and finally a b c d e f.
  l.InsertBefore(&c, &b);  // middle
  l.InsertAfter(&c, &e);   // middle
  l.InsertBefore(&e, &d);
  EXPECT_EQ(Walk(l), (std::vector<CLinkListNode*>{&a, &b, &c, &d, &e, &f}));

  Item g, h;
  // A NULL position means the head for InsertBefore and the tail for InsertAfter.
  l.InsertBefore(nullptr, &g);  // NULL position: the head
  l.InsertAfter(nullptr, &h);   // NULL position: the tail
  EXPECT_EQ(l.GetHead(), &g);
  EXPECT_EQ(l.GetTail(), &h);
  EXPECT_EQ(l.GetCount(), 8);
  Walk(l);

  Item i, j;
  l.InsertBefore(&g, &i);  // before the head
  l.InsertAfter(&h, &j);   // after the tail
  EXPECT_EQ(l.GetHead(), &i);
  EXPECT_EQ(l.GetTail(), &j);
  Walk(l);
  // RemoveAll unlinks all ten stack nodes before they go out of scope.
  l.RemoveAll();
}

TEST(CLinkList, DataDefaultsToTheNode) {
  Item a, b;
  Holder h;
  CLinkList l;
  l.AddTail(&a);
  l.AddTail(&b, 0x1234);
  // Storing the holder's address lets a caller get from the embedded node back to its owner.
  l.AddTail(&h.node, reinterpret_cast<uptr>(&h));
  // With the data word left out, it defaults to the node's own address.
  EXPECT_EQ(a.GetData(), reinterpret_cast<uptr>(&a));
  EXPECT_EQ(b.GetData(), 0x1234u);
  EXPECT_EQ(reinterpret_cast<Holder*>(h.node.GetData()), &h);
  l.RemoveAll();
}

// InsertSorted without a data word passes the incoming node's address as the data, so the
// comparison reads that node's key from it. A positive result places the incoming node after the
// existing one.
i32 CompareKeys(CLinkListNode* existing, uptr data) {
  const int incoming = static_cast<Item*>(reinterpret_cast<CLinkListNode*>(data))->key;
  const int have = static_cast<Item*>(existing)->key;
  return incoming > have ? 1 : (incoming < have ? -1 : 0);
}

i32 CompareData(CLinkListNode* existing, uptr data) {
  // Compares the explicit data words directly: a larger incoming word sorts later.
  return data > existing->GetData() ? 1 : (data < existing->GetData() ? -1 : 0);
}

TEST(CLinkList, InsertSortedPutsEqualsBeforeTheFirstEqual) {
  Item n3(3), n1(1), n2(2), n2b(2), n3b(3), n0(0);
  CLinkList l;
  for (Item* p : {&n3, &n1, &n2, &n2b, &n3b, &n0}) l.InsertSorted(CompareKeys, p);
  // Trace: 3; 1 3; 1 2 3; 2b goes before the first 2, giving 1 2b 2 3; 3b goes before 3; and 0
  // goes in front.
  EXPECT_EQ(Walk(l), (std::vector<CLinkListNode*>{&n0, &n1, &n2b, &n2, &n3b, &n3}));
  l.RemoveAll();

  // The same with explicit data words, which the comparison then receives.
  Item a, b, c, d;
  l.InsertSorted(CompareData, &a, 20);
  l.InsertSorted(CompareData, &b, 10);
  l.InsertSorted(CompareData, &c, 20);
  l.InsertSorted(CompareData, &d, 30);
  // 20, then 10 in front, then the second 20 before the first, then 30 at the tail.
  EXPECT_EQ(Walk(l), (std::vector<CLinkListNode*>{&b, &c, &a, &d}));
  l.RemoveAll();

  AssertReset();
  Item e;
  // A NULL comparison fires one assertion and leaves the node unlisted and the list empty.
  l.InsertSorted(nullptr, &e);
  EXPECT_EQ(AssertGetCount(), 1u);
  EXPECT_STREQ(AssertGetLastExpression(), "fCompare != NULL");
  EXPECT_EQ(l.GetCount(), 0);
  ExpectUnlinked(e);
  AssertReset();
}

// The match receives the key word given to Find and compares it with the node's key.
bool KeyIs(CLinkListNode* n, uptr key) { return static_cast<Item*>(n)->key == static_cast<int>(key); }

// Find begins after the given start node, or at the head when the start is NULL. With no match
// function it compares data words; otherwise it passes the word to the match.
TEST(CLinkList, Find) {
  Item a(1), b(2), c(1);
  CLinkList l;
  l.AddTail(&a, 0x10);
  l.AddTail(&b, 0x20);
  l.AddTail(&c, 0x10);
  const struct {
    const char* what;
    CLinkListNode* got;
    CLinkListNode* expected;
  } cases[] = {
      {"data word", l.Find(nullptr, nullptr, 0x10), &a},
      {"data word from b", l.Find(&b, nullptr, 0x10), &c},
      {"absent data word", l.Find(nullptr, nullptr, 0x30), nullptr},
      {"data 0", l.Find(nullptr, nullptr, 0), nullptr},
      {"match", l.Find(nullptr, KeyIs, 2), &b},
      {"match from b", l.Find(&b, KeyIs, 1), &c},
      {"match none", l.Find(nullptr, KeyIs, 7), nullptr},
      {"match, data 0", l.Find(nullptr, KeyIs, 0), nullptr},
  };
  for (const auto& t : cases) EXPECT_EQ(t.got, t.expected) << t.what;
  l.RemoveAll();
}

TEST(CLinkList, RemoveUnlinksAndKeepsData) {
  Item a, b, c, d;
  CLinkList l;
  // Every node gets data word 7, which must survive removal.
  for (Item* p : {&a, &b, &c, &d}) l.AddTail(p, 7);
  l.Remove(&b);  // middle
  EXPECT_EQ(Walk(l), (std::vector<CLinkListNode*>{&a, &c, &d}));
  l.Remove(&a);  // head
  l.Remove(&d);  // tail
  EXPECT_EQ(Walk(l), (std::vector<CLinkListNode*>{&c}));
  for (Item* p : {&a, &b, &d}) {
    ExpectUnlinked(*p);
    EXPECT_EQ(p->GetData(), 7u);
  }
  // Removing an unlisted node or NULL changes nothing.
  l.Remove(&b);  // in no list: nothing
  l.Remove(nullptr);
  EXPECT_EQ(l.GetCount(), 1);
  // Detach takes the node out of its own list without naming the list.
  c.Detach();
  ExpectUnlinked(c);
  EXPECT_EQ(Walk(l), std::vector<CLinkListNode*>{});
  EXPECT_EQ(l.GetHead(), nullptr);
  EXPECT_EQ(l.GetTail(), nullptr);
  c.Detach();  // twice: nothing
}

TEST(CLinkList, RemoveThroughAForeignListRemovesFromItsOwn) {
  Item a, b, x;
  CLinkList own, other;
  own.AddTail(&a);
  own.AddTail(&b);
  other.AddTail(&x);
  // The node's own list pointer decides which list it leaves, so a call through other still takes
  // a out of own.
  other.Remove(&a);
  ExpectUnlinked(a);
  EXPECT_EQ(Walk(own), (std::vector<CLinkListNode*>{&b}));
  EXPECT_EQ(Walk(other), (std::vector<CLinkListNode*>{&x}));
  own.RemoveAll();
  other.RemoveAll();
}

TEST(CLinkList, RefusesListedNodesAndForeignPositions) {
  Item a, b, x, y;
  CLinkList l, other;
  l.AddTail(&a);
  l.AddTail(&b);
  other.AddTail(&x);
  const struct {
    const char* what;
    // Captureless lambdas convert to this function pointer, so every case shares one signature.
    void (*op)(CLinkList& l, CLinkList& other, Item& a, Item& b, Item& x, Item& y);
    const char* assertion;
  } cases[] = {
      {"AddTail of a node of this list", [](CLinkList& l, CLinkList&, Item& a, Item&, Item&, Item&) { l.AddTail(&a); },
       "pNode->m_pList == NULL"},
      {"AddHead of a node of another list",
       [](CLinkList& l, CLinkList&, Item&, Item&, Item& x, Item&) { l.AddHead(&x); }, "pNode->m_pList == NULL"},
      {"InsertAfter of a listed node", [](CLinkList& l, CLinkList&, Item& a, Item& b, Item&, Item&) { l.InsertAfter(&a, &b); },
       "pNode->m_pList == NULL"},
      {"InsertBefore a foreign position",
       [](CLinkList& l, CLinkList&, Item&, Item&, Item& x, Item& y) { l.InsertBefore(&x, &y); },
       "( pPos != NULL ) ? pPos->m_pList == this : TRUE"},
      {"InsertAfter an unlisted position",
       [](CLinkList& l, CLinkList&, Item&, Item&, Item&, Item& y) {
         Item loose;
         // An unlisted node has no list, so it fails the position check like a foreign one.
         l.InsertAfter(&loose, &y);
       },
       "( pPos != NULL ) ? pPos->m_pList == this : TRUE"},
  };
  for (const auto& c : cases) {
    AssertReset();
    c.op(l, other, a, b, x, y);
    EXPECT_EQ(AssertGetCount(), 1u) << c.what;
    EXPECT_STREQ(AssertGetLastExpression(), c.assertion) << c.what;
    // After each rejected call, both lists must be unchanged and y must still be unlisted.
    EXPECT_EQ(Walk(l), (std::vector<CLinkListNode*>{&a, &b})) << c.what;
    EXPECT_EQ(Walk(other), (std::vector<CLinkListNode*>{&x})) << c.what;
    ExpectUnlinked(y);
  }
  AssertReset();
  // A NULL node gives no assertion and no insert.
  l.AddTail(nullptr);  // a NULL node is ignored silently
  EXPECT_EQ(AssertGetCount(), 0u);
  EXPECT_EQ(l.GetCount(), 2);
  l.RemoveAll();
  other.RemoveAll();
}

TEST(CLinkList, RemoveAllUnlinksResetForgets) {
  Item a, b, c;
  CLinkList l;
  for (Item* p : {&a, &b, &c}) l.AddTail(p);
  l.RemoveAll();
  EXPECT_EQ(l.GetCount(), 0);
  for (Item* p : {&a, &b, &c}) ExpectUnlinked(*p);

  for (Item* p : {&a, &b}) l.AddTail(p);
  // Reset only empties the list's own head, tail and count; the nodes keep their links, as the
  // next lines show.
  l.Reset();
  EXPECT_EQ(l.GetCount(), 0);
  EXPECT_EQ(l.GetHead(), nullptr);
  EXPECT_EQ(a.GetList(), &l);  // the nodes were not touched
  EXPECT_EQ(a.GetNext(), &b);
}

TEST(CLinkListNode, DestroyedThroughTheBase) {
  struct Counted : CLinkListNode {
    explicit Counted(int* c) : count(c) {}
    ~Counted() override { ++*count; }
    int* count;
    // The padding makes the derived object larger than its base, so deleting through the base must
    // free the whole object.
    char extra[32] = {};
  };
  int destroyed = 0;
  CLinkList l;
  CLinkListNode* n = new Counted(&destroyed);
  l.AddTail(n);
  l.Remove(n);
  // The node was removed first, so the list never refers to freed memory.
  delete n;  // virtual destructor: the derived part goes too
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(l.GetCount(), 0);
}

}  // namespace

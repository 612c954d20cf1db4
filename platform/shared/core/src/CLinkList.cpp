/*
 * Intrusive doubly linked list. Each node carries its links, a back-pointer to its list and a data
 * key. A node is in at most one list: inserts refuse a node whose list pointer is set, and Remove
 * clears it so the node can be inserted again. A data value of 0 is replaced by the node's own
 * address. The list never allocates or frees nodes.
 */
#include "CLinkList.h"

#include "Debug.h"

void CLinkListNode::Detach() {
  if (m_pList != nullptr) m_pList->Remove(this);
}

// A null pos is allowed and means the front (InsertBefore) or the end (InsertAfter).
bool CLinkList::CanInsert(CLinkListNode* pos, CLinkListNode* node) const {
  if (node == nullptr) return false;
  if (node->m_pList != nullptr) {
    ASSERT_TEXT(false, "pNode->m_pList == NULL");
    return false;
  }
  if (pos != nullptr && pos->m_pList != this) {
    ASSERT_TEXT(false, "( pPos != NULL ) ? pPos->m_pList == this : TRUE");
    return false;
  }
  return true;
}

void CLinkList::InsertBefore(CLinkListNode* pos, CLinkListNode* node, uptr data) {
  if (!CanInsert(pos, node)) return;
  node->m_pList = this;
  node->m_data = data != 0 ? data : reinterpret_cast<uptr>(node);
  // With no pos, the node goes ahead of the current head; on an empty list both neighbours end up
  // null.
  node->m_pNext = pos != nullptr ? pos : m_pHead;
  node->m_pPrev = pos != nullptr ? pos->m_pPrev : nullptr;
  if (node->m_pNext != nullptr) node->m_pNext->m_pPrev = node;
  if (node->m_pPrev != nullptr) node->m_pPrev->m_pNext = node;
  // The first node put into an empty list is both head and tail; the next line sets the tail.
  if (pos == nullptr || pos == m_pHead) m_pHead = node;
  if (m_pTail == nullptr) m_pTail = node;
  ++m_count;
}

void CLinkList::InsertAfter(CLinkListNode* pos, CLinkListNode* node, uptr data) {
  if (!CanInsert(pos, node)) return;
  node->m_pList = this;
  node->m_data = data != 0 ? data : reinterpret_cast<uptr>(node);
  // With no pos, the node is appended after the current tail.
  node->m_pPrev = pos != nullptr ? pos : m_pTail;
  node->m_pNext = pos != nullptr ? pos->m_pNext : nullptr;
  if (node->m_pNext != nullptr) node->m_pNext->m_pPrev = node;
  if (node->m_pPrev != nullptr) node->m_pPrev->m_pNext = node;
  if (pos == nullptr || pos == m_pTail) m_pTail = node;
  if (m_pHead == nullptr) m_pHead = node;
  ++m_count;
}

void CLinkList::InsertSorted(CompareFn fCompare, CLinkListNode* node, uptr data) {
  if (fCompare == nullptr) {
    ASSERT_TEXT(false, "fCompare != NULL");
    return;
  }
  if (node == nullptr) return;
  const uptr key = data != 0 ? data : reinterpret_cast<uptr>(node);
  CLinkListNode* pos = m_pHead;
  while (pos != nullptr && fCompare(pos, key) >= 1) pos = pos->m_pNext;
  if (pos != nullptr) {
    InsertBefore(pos, node, data);
  } else {
    // Reached at the end of the walk or on an empty list; a null tail there appends the node as
    // the only node.
    InsertAfter(m_pTail, node, data);
  }
}

CLinkListNode* CLinkList::Find(CLinkListNode* start, MatchFn fMatch, uptr data) const {
  // No stored key is 0, since 0 is replaced by the node address, so a 0 search finds nothing. The
  // start node is itself tested.
  if (data == 0) return nullptr;
  for (CLinkListNode* n = start != nullptr ? start : m_pHead; n != nullptr; n = n->m_pNext) {
    if (fMatch != nullptr ? fMatch(n, data) : n->m_data == data) return n;
  }
  return nullptr;
}

void CLinkList::Remove(CLinkListNode* node) {
  if (node == nullptr || node->m_pList == nullptr) return;
  if (node->m_pList != this) {
    // A node linked elsewhere is unlinked by its own list, so this list's head, tail and count
    // stay untouched.
    node->m_pList->Remove(node);
    return;
  }
  if (node->m_pPrev != nullptr) {
    node->m_pPrev->m_pNext = node->m_pNext;
  } else {
    m_pHead = node->m_pNext;
  }
  if (node->m_pNext != nullptr) {
    node->m_pNext->m_pPrev = node->m_pPrev;
  } else {
    m_pTail = node->m_pPrev;
  }
  --m_count;
  // Clearing the list pointer is what lets CanInsert accept the node again.
  node->m_pList = nullptr;
  node->m_pNext = nullptr;
  node->m_pPrev = nullptr;
}

void CLinkList::RemoveAll() {
  while (m_pHead != nullptr) Remove(m_pHead);
}

// Drops the list's view only; the nodes keep their links and list pointers.
void CLinkList::Reset() {
  m_pHead = nullptr;
  m_pTail = nullptr;
  m_count = 0;
}

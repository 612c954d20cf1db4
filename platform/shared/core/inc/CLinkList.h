#pragma once
// Intrusive doubly linked list. A CLinkListNode is embedded in, or a base of,
// the objects that are listed; the list never owns its nodes.
#include "SvTypes.h"

class CLinkList;

class CLinkListNode {
 public:
  CLinkListNode() : m_pList(nullptr), m_pNext(nullptr), m_pPrev(nullptr), m_data(0) {}
  // Does not unlink: the list a node was in may already be gone.
  virtual ~CLinkListNode() {}

  CLinkListNode(const CLinkListNode&) = delete;
  CLinkListNode& operator=(const CLinkListNode&) = delete;

  CLinkList* GetList() const { return m_pList; }
  CLinkListNode* GetNext() const { return m_pNext; }
  CLinkListNode* GetPrev() const { return m_pPrev; }
  // The value the node stands for (the node itself when inserted with 0).
  uptr GetData() const { return m_data; }

  // Removes the node from the list that holds it, if any.
  void Detach();

 private:
  friend class CLinkList;
  CLinkList* m_pList;
  CLinkListNode* m_pNext;
  CLinkListNode* m_pPrev;
  uptr m_data;
};

class CLinkList {
 public:
  // Sort order: the walk goes on while fCompare(existing, data) >= 1.
  typedef i32 (*CompareFn)(CLinkListNode* existing, uptr data);
  typedef bool (*MatchFn)(CLinkListNode* node, uptr data);

  CLinkList() : m_pHead(nullptr), m_pTail(nullptr), m_count(0) {}
  // Touches none of the nodes.
  virtual ~CLinkList() {}

  CLinkList(const CLinkList&) = delete;
  CLinkList& operator=(const CLinkList&) = delete;

  CLinkListNode* GetHead() const { return m_pHead; }
  CLinkListNode* GetTail() const { return m_pTail; }
  i32 GetCount() const { return m_count; }

  // data 0 makes the node stand for itself.
  void AddHead(CLinkListNode* node, uptr data = 0) { InsertBefore(m_pHead, node, data); }
  void AddTail(CLinkListNode* node, uptr data = 0) { InsertAfter(m_pTail, node, data); }
  void InsertBefore(CLinkListNode* pos, CLinkListNode* node, uptr data = 0);
  void InsertAfter(CLinkListNode* pos, CLinkListNode* node, uptr data = 0);
  // Inserts before the first node for which fCompare gives <= 0, else at the tail.
  void InsertSorted(CompareFn fCompare, CLinkListNode* node, uptr data = 0);

  // From start (the head when NULL): the first node that fMatch accepts, or
  // without fMatch the first whose data equals data. NULL when data is 0.
  CLinkListNode* Find(CLinkListNode* start, MatchFn fMatch, uptr data) const;

  // Removes the node from the list that holds it (which need not be this one).
  void Remove(CLinkListNode* node);
  void RemoveAll();
  // Forgets every node without touching them.
  void Reset();

 private:
  bool CanInsert(CLinkListNode* pos, CLinkListNode* node) const;

  CLinkListNode* m_pHead;
  CLinkListNode* m_pTail;
  i32 m_count;
};

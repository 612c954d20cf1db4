#pragma once
// An ordered list of registry elements, highest priority first (equal
// priorities in registration order), found by handle and class key. An
// optional accelerator answers handle queries from a hash. The registry does
// not own its elements.
//
// Walks that may run code which unregisters elements (executables, event
// callbacks) go through CRegistryWalker: unregistering an element moves every
// walker standing on or before it to its successor, so the walk never touches
// an element after it left the registry.
#include "CRegistryElement.h"
#include "CSystem.h"

constexpr u32 ClassId_CRegistry = StringToKey("CRegistry");
static_assert(ClassId_CRegistry == 0x431E438F);

class CRegistryAccelerator;
class CRegistryWalker;

class CRegistry : public CSystem {
 public:
  CRegistry();
  ~CRegistry() override;

  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  // A plain registry does nothing when run.
  void Execute() override {}

  // NULL when the allocation fails.
  CRegistryElement* CreateElement(u32 handle, i32 priority) override;
  CRegistryElement* CreateElement(u32 handle, CClass* object, u32 classKey, i32 priority) override;
  // Inserts by priority. An element that is already in a registry (or a
  // sentinel) is refused with an assertion.
  void Register(CRegistryElement* element) override;
  // False (with an assertion) when the element is not in this registry.
  bool Unregister(CRegistryElement* element) override;
  // Forgets every element without deleting it.
  void Clear() override;
  // First element in list order that matches: handle and class key when both
  // are given, else the one given. Both 0: false and out untouched; else out
  // is the element or NULL.
  bool Query(u32 classKey, u32 handle, CRegistryElement** out) override;

  // The list search behind Query, never accelerated.
  bool QueryLinear(u32 classKey, u32 handle, CRegistryElement** out) const;

  // Attaches an accelerator (owned; NULL detaches). The previous one is
  // deleted; the new one is told the registry and takes in every element.
  void SetAccelerator(CRegistryAccelerator* accelerator);
  CRegistryAccelerator* GetAccelerator() const { return m_pAccelerator; }

  // First and last element, NULL when empty.
  CRegistryElement* GetHead() const { return m_pHead == &m_sentinel ? nullptr : m_pHead; }
  CRegistryElement* GetTail() const { return m_pTail == &m_sentinel ? nullptr : m_pTail; }
  u32 GetCount() const { return m_count; }
  bool IsEmpty() const { return m_count == 0; }
  // True while a CRegistryWalker walks this registry.
  bool IsWalking() const { return m_pWalkers != nullptr; }

 protected:
  explicit CRegistry(u32 classId);

 private:
  friend class CRegistryWalker;
  void RegisterDirect(CRegistryElement* element);
  bool UnregisterDirect(CRegistryElement* element);
  void ClearDirect();
  bool UseAccelerator() const;

  CRegistryElement m_sentinel;
  CRegistryElement* m_pHead;
  CRegistryElement* m_pTail;
  CRegistryAccelerator* m_pAccelerator = nullptr;
  CRegistryWalker* m_pWalkers = nullptr;
  u32 m_count = 0;
};

// Removal-safe walk from head to tail:
//   CRegistryWalker w(registry);
//   for (CRegistryElement* e = w.First(); e != nullptr; e = w.Next()) ...
// Current() becomes NULL when the element under the walker is unregistered;
// Next() then goes on with the element that followed it. Elements registered
// behind the current one during the walk are visited in the same walk.
// Walkers nest (innermost first) and must not outlive their registry.
class CRegistryWalker {
 public:
  explicit CRegistryWalker(CRegistry& registry);
  ~CRegistryWalker();

  CRegistryWalker(const CRegistryWalker&) = delete;
  CRegistryWalker& operator=(const CRegistryWalker&) = delete;

  CRegistryElement* First();
  CRegistryElement* Next();
  CRegistryElement* Current() const { return m_pCurrent; }

 private:
  friend class CRegistry;
  CRegistryElement* Land(CRegistryElement* e);

  CRegistry& m_registry;
  CRegistryWalker* m_pOuter;
  CRegistryElement* m_pCurrent = nullptr;
  // Where the walk goes on when the current element was unregistered.
  CRegistryElement* m_pResume = nullptr;
};

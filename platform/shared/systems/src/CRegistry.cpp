/*
 * Keeps registered elements in a doubly linked list sorted by priority, ending at a sentinel
 * embedded in the registry, and finds them by handle and class key. Each element records its owner
 * and leaves it when destroyed; the registry never deletes elements. An optional accelerator takes
 * over Register, Unregister, Clear and Query, calling back into those same methods while busy so
 * they fall through to the Direct versions. Walkers form a stack, innermost first, and are moved
 * along when the element under them is unlinked.
 */
#include "CRegistry.h"

#include <new>

#include "CRegistryAccelerateHandleQuery.h"
#include "Debug.h"

// ---- CRegistryElement ------------------------------------------------------

CRegistryElement::CRegistryElement(u32 handle, CClass* object, u32 classKey, i32 priority)
    : m_handle(handle), m_classKey(classKey), m_pObject(object), m_sentinel(false) {
  SetClassId(ClassId_CRegistryElement);
  m_priority = priority;
}

CRegistryElement::CRegistryElement(SentinelTag) : m_handle(0), m_classKey(0), m_pObject(nullptr), m_sentinel(true) {
  SetClassId(ClassId_CRegistryElement);
}

CRegistryElement::~CRegistryElement() {
  // Goes through Unregister, so a set accelerator that is not busy also drops its index entry.
  if (m_pOwner != nullptr) m_pOwner->Unregister(this);
}

// ---- CRegistry -------------------------------------------------------------

CRegistry::CRegistry() : CRegistry(ClassId_CRegistry) {}

// An empty list has head and tail both at the sentinel; in a filled list the head's previous
// pointer is null and the tail's next pointer is the sentinel.
CRegistry::CRegistry(u32 classId)
    : CSystem(classId), m_sentinel(CRegistryElement::SentinelTag{}), m_pHead(&m_sentinel), m_pTail(&m_sentinel) {}

CRegistry::~CRegistry() {
  ASSERT_TEXT(m_pWalkers == nullptr, "!IsWalking()");
  delete m_pAccelerator;
  m_pAccelerator = nullptr;
  // The elements are not ours: they only forget this registry.
  ClearDirect();
}

CRegistryElement* CRegistry::CreateElement(u32 handle, i32 priority) {
  // Returns null when allocation fails; the caller keeps ownership after registering.
  return new (std::nothrow) CRegistryElement(handle, nullptr, 0, priority);
}

CRegistryElement* CRegistry::CreateElement(u32 handle, CClass* object, u32 classKey, i32 priority) {
  return new (std::nothrow) CRegistryElement(handle, object, classKey, priority);
}

// A busy accelerator is in the middle of calling back into this registry; handing the call to it
// again would recurse, so the direct path is used instead.
bool CRegistry::UseAccelerator() const { return m_pAccelerator != nullptr && !m_pAccelerator->IsBusy(); }

void CRegistry::Register(CRegistryElement* element) {
  if (element == nullptr) {
    ASSERT_TEXT(false, "element");
    return;
  }
  ASSERT_TEXT(element->GetClassId() == ClassId_CRegistryElement, "element.GetClassId() == ClassId_CRegistryElement");
  if (element->m_sentinel || element->m_pOwner != nullptr) {
    // Linking an element twice (or a sentinel) would break the lists.
    ASSERT_TEXT(false, "element is not registered");
    return;
  }
  if (UseAccelerator()) {
    CRegistryElement* ele = nullptr;
    ASSERT_TEXT(!Query(element->GetClassId(), element->GetHandle(), &ele), "!Query( element.GetClassId(), element.GetHandle(), &ele )");
    m_pAccelerator->OnRegister(element);
    return;
  }
  RegisterDirect(element);
}

void CRegistry::RegisterDirect(CRegistryElement* element) {
  // With an accelerator set, the duplicate check was already made by the outer Register call
  // through the accelerator's Query.
  if (m_pAccelerator == nullptr) {
    CRegistryElement* ele = nullptr;
    ASSERT_TEXT(!QueryLinear(element->GetClassId(), element->GetHandle(), &ele),
                "!Query( element.GetClassId(), element.GetHandle(), &ele )");
  }
  element->m_pOwner = this;
  ++m_count;
  if (m_pHead == &m_sentinel) {
    element->m_pPrev = nullptr;
    element->m_pNext = &m_sentinel;
    m_pHead = m_pTail = element;
    return;
  }
  // From the tail towards the head past every element of lower priority.
  CRegistryElement* at = m_pTail;
  while (at != nullptr && at->m_priority < element->m_priority) at = at->m_pPrev;
  if (at == nullptr) {
    element->m_pPrev = nullptr;
    element->m_pNext = m_pHead;
    m_pHead->m_pPrev = element;
    m_pHead = element;
    return;
  }
  element->m_pPrev = at;
  element->m_pNext = at->m_pNext;
  if (at == m_pTail) {
    m_pTail = element;
  } else {
    at->m_pNext->m_pPrev = element;
  }
  at->m_pNext = element;
}

bool CRegistry::Unregister(CRegistryElement* element) {
  if (element == nullptr) {
    ASSERT_TEXT(false, "element");
    return false;
  }
  ASSERT_TEXT(element->GetClassId() == ClassId_CRegistryElement, "element.GetClassId() == ClassId_CRegistryElement");
  if (UseAccelerator()) return m_pAccelerator->OnUnregister(element);
  return UnregisterDirect(element);
}

bool CRegistry::UnregisterDirect(CRegistryElement* element) {
  if (element->m_pOwner != this) {
    ASSERT_TEXT(false, "element is registered here");
    return false;
  }
  // Walkers standing on the element, or about to resume at it, go on with
  // its successor.
  for (CRegistryWalker* w = m_pWalkers; w != nullptr; w = w->m_pOuter) {
    if (w->m_pCurrent == element) {
      w->m_pCurrent = nullptr;
      w->m_pResume = element->m_pNext;
    } else if (w->m_pCurrent == nullptr && w->m_pResume == element) {
      w->m_pResume = element->m_pNext;
    }
  }
  CRegistryElement* next = element->m_pNext;
  CRegistryElement* prev = element->m_pPrev;
  // A null previous pointer marks the head; if next is the sentinel the list becomes empty and the
  // head falls back to it.
  if (prev == nullptr) {
    m_pHead = next;
  } else {
    prev->m_pNext = next;
  }
  // The sentinel keeps no back pointer, so the tail is updated instead.
  if (next == &m_sentinel) {
    m_pTail = prev != nullptr ? prev : &m_sentinel;
  } else {
    next->m_pPrev = prev;
  }
  element->m_pNext = nullptr;
  element->m_pPrev = nullptr;
  element->m_pOwner = nullptr;
  --m_count;
  return true;
}

void CRegistry::Clear() {
  if (UseAccelerator()) {
    m_pAccelerator->OnClear();
    return;
  }
  ClearDirect();
}

// Only unlinks; elements are not deleted and may be registered again.
void CRegistry::ClearDirect() {
  CRegistryElement* e = m_pHead;
  while (e != &m_sentinel) {
    CRegistryElement* next = e->m_pNext;
    e->m_pNext = nullptr;
    e->m_pPrev = nullptr;
    e->m_pOwner = nullptr;
    e = next;
  }
  m_pHead = m_pTail = &m_sentinel;
  m_count = 0;
  // Parked at the sentinel, each walker's next step returns null.
  for (CRegistryWalker* w = m_pWalkers; w != nullptr; w = w->m_pOuter) {
    w->m_pCurrent = nullptr;
    w->m_pResume = &m_sentinel;
  }
}

bool CRegistry::Query(u32 classKey, u32 handle, CRegistryElement** out) {
  // Zero in either key is a wildcard, so both zero would match anything and is refused.
  if (classKey == 0 && handle == 0) return false;
  if (UseAccelerator()) return m_pAccelerator->Query(classKey, handle, out);
  return QueryLinear(classKey, handle, out);
}

bool CRegistry::QueryLinear(u32 classKey, u32 handle, CRegistryElement** out) const {
  if (classKey == 0 && handle == 0) return false;
  CRegistryElement* found = nullptr;
  // The first match in list order wins, which is the highest priority among the matches.
  for (CRegistryElement* e = m_pHead; e != &m_sentinel; e = e->m_pNext) {
    if ((handle == 0 || e->m_handle == handle) && (classKey == 0 || e->m_classKey == classKey)) {
      found = e;
      break;
    }
  }
  if (out != nullptr) *out = found;
  return found != nullptr;
}

void CRegistry::SetAccelerator(CRegistryAccelerator* accelerator) {
  // Passing the current accelerator again must not delete it; the registry owns the accelerator
  // and deletes the one it replaces.
  if (accelerator == m_pAccelerator) return;
  delete m_pAccelerator;
  m_pAccelerator = accelerator;
  if (accelerator != nullptr) accelerator->SetRegistry(this);
}

// ---- CRegistryWalker -------------------------------------------------------

CRegistryWalker::CRegistryWalker(CRegistry& registry) : m_registry(registry), m_pOuter(registry.m_pWalkers) {
  // Pushes the walker on the registry's stack, so the newest walker is the innermost.
  registry.m_pWalkers = this;
}

CRegistryWalker::~CRegistryWalker() {
  ASSERT_TEXT(m_registry.m_pWalkers == this, "walkers end innermost first");
  // Unlink wherever this walker stands in the chain.
  for (CRegistryWalker** link = &m_registry.m_pWalkers; *link != nullptr; link = &(*link)->m_pOuter) {
    if (*link == this) {
      *link = m_pOuter;
      break;
    }
  }
}

// Null or the sentinel ends the walk; resuming at the sentinel keeps later Next calls at the end.
CRegistryElement* CRegistryWalker::Land(CRegistryElement* e) {
  if (e == nullptr || e->m_sentinel) {
    m_pCurrent = nullptr;
    m_pResume = &m_registry.m_sentinel;
    return nullptr;
  }
  m_pCurrent = e;
  m_pResume = nullptr;
  return e;
}

CRegistryElement* CRegistryWalker::First() { return Land(m_registry.m_pHead); }

CRegistryElement* CRegistryWalker::Next() {
  // After its element was unlinked, a walker has no current element and goes on from the resume
  // point set by UnregisterDirect or ClearDirect.
  return Land(m_pCurrent != nullptr ? m_pCurrent->m_pNext : m_pResume);
}

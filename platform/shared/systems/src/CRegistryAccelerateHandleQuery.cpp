/*
 * Indexes a registry's elements by handle in a CHash so that handle queries need not walk the
 * list. Each change first sets m_busy and calls back into the registry, which then does the list
 * work itself. The change is mirrored in the hash only when the registry accepted it. A failed
 * hash insert clears m_complete. Queries with handle 0, several matches, or IsHashUsable false
 * fall back to the registry's list search.
 */
#include "CRegistryAccelerateHandleQuery.h"

#include <new>

#include "CHash.h"
#include "CRegistry.h"
#include "Debug.h"

CRegistryAccelerateHandleQuery::CRegistryAccelerateHandleQuery(u32 tableSize, u32 poolGrowBy, bool growable)
    : CRegistryAccelerator(ClassId_CRegistryAccelerateHandleQuery) {
  ASSERT_TEXT(m_hash == nullptr, "!m_hash");
  m_hash = new (std::nothrow) CHash();
  // When the table cannot be set up the hash is dropped, and Insert and Erase then do nothing.
  if (m_hash != nullptr && !m_hash->Init(tableSize, poolGrowBy, growable)) {
    delete m_hash;
    m_hash = nullptr;
  }
  ASSERT_TEXT(m_hash != nullptr, "m_hash");
}

CRegistryAccelerateHandleQuery::~CRegistryAccelerateHandleQuery() { delete m_hash; }

void CRegistryAccelerateHandleQuery::SetRegistry(CRegistry* registry) {
  ASSERT_TEXT(registry != nullptr, "m_registry");
  m_registry = registry;
  if (m_hash == nullptr) return;
  m_hash->RemoveAll();
  // Rebuilding starts from an empty, complete index; any failed insert marks it incomplete.
  m_complete = true;
  if (registry == nullptr) return;
  for (CRegistryElement* e = registry->GetHead(); e != nullptr; e = e->GetNext()) Insert(e);
}

void CRegistryAccelerateHandleQuery::Insert(CRegistryElement* element) {
  if (m_hash == nullptr) return;
  if (!m_hash->Insert(element->GetHandle(), reinterpret_cast<uptr>(element))) m_complete = false;
}

// Removes the node of this very element. Handles are normally unique in a
// registry; when several elements share one, the other nodes are put back in
// the order they had.
void CRegistryAccelerateHandleQuery::Erase(CRegistryElement* element) {
  if (m_hash == nullptr || m_hash->GetTableSize() == 0) return;
  const u32 handle = element->GetHandle();
  const uptr mine = reinterpret_cast<uptr>(element);
  const i32 bucket = static_cast<i32>(handle % m_hash->GetTableSize());
  u32 same = 0;
  bool found = false;
  for (CHashNode* n = m_hash->GetBucket(bucket); n != nullptr; n = n->next) {
    if (n->key != handle) continue;
    ++same;
    if (n->value == mine) found = true;
  }
  if (!found) return;
  if (same == 1) {
    m_hash->Remove(handle);
    return;
  }
  // Newest first, as the chain holds them.
  uptr* others = new (std::nothrow) uptr[same];
  // Without the copy, the node stays and the index is marked incomplete.
  if (others == nullptr) {
    m_complete = false;
    return;
  }
  u32 count = 0;
  for (CHashNode* n = m_hash->GetBucket(bucket); n != nullptr; n = n->next) {
    if (n->key == handle && n->value != mine) others[count++] = n->value;
  }
  for (u32 i = 0; i < same; ++i) m_hash->Remove(handle);
  // Reinserting from the oldest puts the newest first again. Example: chain A, B (this element),
  // C, all with handle 7, gives same 3 and others A, C; three removals empty the handle, then C
  // and A are inserted back.
  for (u32 i = count; i > 0; --i) {
    if (!m_hash->Insert(handle, others[i - 1])) m_complete = false;
  }
  delete[] others;
}

void CRegistryAccelerateHandleQuery::OnRegister(CRegistryElement* element) {
  ASSERT_TEXT(m_registry != nullptr && m_hash != nullptr, "m_registry && m_hash");
  if (m_registry == nullptr) return;
  m_busy = true;
  m_registry->Register(element);
  m_busy = false;
  // Register may refuse the element (null, a sentinel, or already owned), so the hash follows only
  // what the registry took.
  if (element != nullptr && element->GetRegistry() == m_registry) Insert(element);
}

bool CRegistryAccelerateHandleQuery::OnUnregister(CRegistryElement* element) {
  ASSERT_TEXT(m_registry != nullptr && m_hash != nullptr, "m_registry && m_hash");
  if (m_registry == nullptr) return false;
  m_busy = true;
  const bool removed = m_registry->Unregister(element);
  m_busy = false;
  if (removed) Erase(element);
  return removed;
}

void CRegistryAccelerateHandleQuery::OnClear() {
  ASSERT_TEXT(m_registry != nullptr, "m_registry");
  if (m_registry != nullptr) {
    m_busy = true;
    m_registry->Clear();
    m_busy = false;
  }
  if (m_hash != nullptr) m_hash->RemoveAll();
  m_complete = true;
}

bool CRegistryAccelerateHandleQuery::LinearQuery(u32 classKey, u32 handle, CRegistryElement** out) {
  // Busy makes the registry search its own list instead of calling back here.
  m_busy = true;
  const bool found = m_registry->Query(classKey, handle, out);
  m_busy = false;
  return found;
}

bool CRegistryAccelerateHandleQuery::Query(u32 classKey, u32 handle, CRegistryElement** out) {
  ASSERT_TEXT(m_registry != nullptr, "m_registry");
  if (m_registry == nullptr) return false;
  if (classKey == 0 && handle == 0) return false;
  // A search by class key alone cannot use a handle index.
  if (handle == 0 || !IsHashUsable()) return LinearQuery(classKey, handle, out);

  // The nodes of the handle that also match the class key; with more than
  // one the list order decides, so the list is searched.
  CRegistryElement* match = nullptr;
  u32 matches = 0;
  const i32 bucket = static_cast<i32>(handle % m_hash->GetTableSize());
  for (CHashNode* n = m_hash->GetBucket(bucket); n != nullptr; n = n->next) {
    if (n->key != handle) continue;
    CRegistryElement* e = reinterpret_cast<CRegistryElement*>(n->value);
    if (classKey != 0 && e->GetClassKey() != classKey) continue;
    match = e;
    ++matches;
  }
  // Example: two nodes of handle 7 under class key 0 both match, so the registry's list picks the
  // one with higher priority.
  if (matches > 1) return LinearQuery(classKey, handle, out);
  if (out != nullptr) *out = match;
  return match != nullptr;
}

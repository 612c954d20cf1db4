/*
 * Fetches a keyset resource and then, across several Update calls, fetches every resource the
 * keyset lists, keeping one reference on each. Call Load, then Update repeatedly while the state
 * stays Loading; GetProgress reports a percentage in the meantime. m_loaded counts the keys
 * fetched so far, and Unload gives back the reference on those keys and on the keyset, then
 * returns the bank to Idle. Load calls Unload first, so a second Load never stacks references.
 */
#include "CResBank.h"

#include "CApp.h"
#include "CResource.h"
#include "CResourceKeyList.h"
#include "CResourceKeyset.h"
#include "CResourceManager.h"
#include "Debug.h"

CResBank::CResBank() : m_keysetHandle(0), m_pKeyset(nullptr), m_loaded(0), m_count(0), m_state(ResBank_Idle) {}

CResBank::~CResBank() { Unload(); }

void CResBank::Load(u32 keysetHandle) {
  Unload();
  // The state stays Failed unless every check below passes, so an early return leaves Failed
  // rather than Idle.
  m_state = ResBank_Failed;
  CResourceManager* manager = CApp::GetResourceManager();
  if (manager == nullptr) return;
  CResource* resource = nullptr;
  const i32 result = manager->GetResourceByHandle(keysetHandle, &resource);
  // With no resource handed out, no reference was taken, so there is nothing to give back.
  if (resource == nullptr) return;
  // A fetch that failed, or a resource of another kind, still holds a
  // reference: give it back and hold nothing.
  CResourceKeyList* keys = nullptr;
  if (result != ResourceResult_Failed && resource->GetClassId() == ClassId_CResourceKeyset) {
    keys = static_cast<CResourceKeyList*>(resource->GetObject());
  }
  if (keys == nullptr) {
    manager->ReleaseResourceByHandle(keysetHandle);
    return;
  }
  m_keysetHandle = keysetHandle;
  m_pKeyset = keys;
  m_count = keys->GetCount();
  // A keyset without keys has nothing to wait for.
  m_state = m_count > 0 ? ResBank_Loading : ResBank_Done;
}

// Each call works for at most kSliceMs ticks from its own start. The unsigned subtraction still
// measures the right span when the tick counter wraps.
void CResBank::Update() {
  const u32 start = GetSystemTicks();
  CResourceManager* manager = CApp::GetResourceManager();
  while (m_state == ResBank_Loading) {
    if (GetSystemTicks() - start >= kSliceMs) break;
    ASSERT(m_pKeyset != NULL);
    if (m_pKeyset == nullptr || manager == nullptr) {
      m_state = ResBank_Failed;
      break;
    }
    const u32 key = m_pKeyset->GetAt(m_loaded);
    // The key is counted before it is fetched, and Unload releases exactly the first m_loaded
    // keys.
    ++m_loaded;
    CResource* resource = nullptr;
    const i32 result = manager->GetResourceByHandle(key, &resource);
    if (resource == nullptr || result == ResourceResult_Failed) {
      m_state = ResBank_Failed;
    } else if (m_loaded >= m_count) {
      m_state = ResBank_Done;
    }
  }
}

void CResBank::Unload() {
  if (m_keysetHandle != 0) {
    if (CResourceManager* manager = CApp::GetResourceManager()) {
      // References are given back only when a manager exists, but the fields below are reset in
      // every case.
      for (u32 i = 0; i < m_loaded; ++i) manager->ReleaseResourceByHandle(m_pKeyset->GetAt(i));
      manager->ReleaseResourceByHandle(m_keysetHandle);
    }
  }
  m_keysetHandle = 0;
  m_pKeyset = nullptr;
  m_loaded = 0;
  m_count = 0;
  m_state = ResBank_Idle;
}

u32 CResBank::GetProgress() const {
  if (m_state != ResBank_Loading) return 100;
  ASSERT(m_count > 0);
  // This is integer division: 3 of 8 keys loaded gives 300 / 8 = 37. Idle, Done and Failed all
  // report 100.
  return m_count > 0 ? m_loaded * 100 / m_count : 100;
}

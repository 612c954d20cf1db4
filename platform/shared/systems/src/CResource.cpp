/*
 * Base of loaded resources: holds a handle, a reference count and a priority, loads through a
 * subclass's Create, enters the application's resource manager and leaves that manager when
 * destroyed.
 */
#include "CResource.h"

#include "CApp.h"
#include "CResourceManager.h"

CResource::CResource(u32 classId) : CRegistrable(classId) { CResource::Reset(); }

CResource::~CResource() {
  if (m_pManager != nullptr) m_pManager->RemoveResource(this);
}

void CResource::Reset() {
  m_handle = 0;
  m_refCount = 0;
  m_priority = kPriorityDefault;
}

i32 CResource::CreateAndRegister(u32 handle, CInputStream* stream, u32 dataClassId) {
  const i32 result = Create(handle, stream, dataClassId);
  if (result == ResourceResult_Failed) return result;
  CResourceManager* manager = CApp::GetResourceManager();
  // A resource the manager cannot hold is unloaded again.
  if (manager == nullptr || !manager->AddResource(this)) {
    Unload();
    return ResourceResult_Failed;
  }
  return result;
}

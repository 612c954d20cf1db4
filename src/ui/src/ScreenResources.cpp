/*
 * Looks up a resource by handle through the application's resource manager and hands out its text
 * or render-surface object when the resource's class id matches the requested kind.
 * ReleaseScreenResource passes the same handle back to the manager.
 */
#include "ScreenResources.h"

#include "CApp.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CResourceRenderSurface.h"
#include "CResourceStrWChar.h"

bool AcquireScreenObject(u32 id, u32 kind, void** out) {
  *out = nullptr;
  CResourceManager* manager = CApp::GetResourceManager();
  if (manager == nullptr || id == 0) return false;
  CResource* resource = nullptr;
  manager->GetResourceByHandle(id, &resource);
  if (resource == nullptr) return false;
  // A resource of another class still returns true with *out left null, so callers must check the
  // pointer as well as the result.
  if (resource->GetClassId() == kind) *out = resource->GetObject();
  return true;
}

bool AcquireScreenText(u32 id, const CStrWChar** out) {
  void* object = nullptr;
  const bool held = AcquireScreenObject(id, ClassId_CResourceStrWChar, &object);
  *out = static_cast<const CStrWChar*>(object);
  return held;
}

bool AcquireScreenImage(u32 id, ICRenderSurface** out) {
  void* object = nullptr;
  const bool held = AcquireScreenObject(id, ClassId_CResourceRenderSurface, &object);
  *out = static_cast<ICRenderSurface*>(object);
  return held;
}

void ReleaseScreenResource(u32 id) {
  if (CResourceManager* manager = CApp::GetResourceManager()) manager->ReleaseResourceByHandle(id);
}

#include "CExecutableRegistry.h"

#include "CApp.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "Debug.h"

namespace {

// The executable of an element that names a resource by handle: the held
// object of the resource the resource manager finds, or else loads, for it.
// A fetch whose resource could not be created is given back at once, so a
// missing resource does not pile up a new empty one every frame.
bool ExecutableFromResource(u32 handle, CExecutable** exe) {
  *exe = nullptr;
  CResourceManager* manager = CApp::GetResourceManager();
  if (manager == nullptr) return false;
  CResource* r = nullptr;
  if (!manager->FindResource(handle, &r) || r == nullptr) {
    r = nullptr;
    if (manager->GetResourceByHandle(handle, &r) == ResourceResult_Failed && r != nullptr) {
      manager->ReleaseResource(&r);
      return false;
    }
  }
  if (r == nullptr) return false;
  *exe = static_cast<CExecutable*>(r->GetObject());
  return true;
}

}  // namespace

CExecutableRegistry::CExecutableRegistry() : CRegistry(ClassId_CExecutableRegistry) {}

CExecutableRegistry::CExecutableRegistry(u32 classId) : CRegistry(classId) {}

void CExecutableRegistry::Run() {
  CRegistryWalker w(*this);
  for (CRegistryElement* e = w.First(); e != nullptr; e = w.Next()) {
    CExecutable* exe = static_cast<CExecutable*>(e->GetObject());
    bool fromResMgr = false;
    if (exe == nullptr) {
      if (!ExecutableFromResource(e->GetHandle(), &exe)) continue;
      fromResMgr = true;
    }
    if (exe == nullptr) {
      ASSERT_TEXT(false, "exe");
      continue;
    }
    if (CExecutable::Update(exe) != 2) continue;
    ASSERT_TEXT(!fromResMgr, "!fromResMgr");
    // The executable deleted itself; its element goes too unless something
    // already took it out during the update.
    if (w.Current() == e) {
      Unregister(e);
      delete e;
    }
  }
}

CExecutableSubRegistry::CExecutableSubRegistry() : CExecutableRegistry(ClassId_CExecutableSubRegistry) {}

CExecutableSubRegistry::~CExecutableSubRegistry() {
  CRegistryWalker w(*this);
  for (CRegistryElement* e = w.First(); e != nullptr; e = w.Next()) {
    CClass* object = e->GetObject();
    // Out of the list before the object goes, so nothing its destructor does
    // can reach the element.
    Unregister(e);
    delete object;
    delete e;
  }
}

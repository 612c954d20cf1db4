#include "CExecutableRegistry.h"

#include "Debug.h"

namespace {

// The executable of an element that names a resource by handle: the held
// object of the resource the resource manager finds or loads for it. Until
// the resource manager exists no resource is found and such elements are
// skipped.
bool ExecutableFromResource(u32 handle, CExecutable** exe) {
  (void)handle;
  *exe = nullptr;
  return false;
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

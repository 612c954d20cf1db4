#pragma once
// Interface of a registry: an executable that makes, registers, unregisters
// and finds registry elements.
#include "CExecutable.h"

constexpr u32 ClassId_CSystem = StringToKey("CSystem");
static_assert(ClassId_CSystem == 0x364E423D);

class CRegistryElement;

class CSystem : public CExecutable {
 public:
  explicit CSystem(u32 classId) : CExecutable(classId) {}
  ~CSystem() override {}

  // An element that names a resource by its handle (no object, class key 0).
  virtual CRegistryElement* CreateElement(u32 handle, i32 priority) = 0;
  virtual CRegistryElement* CreateElement(u32 handle, CClass* object, u32 classKey, i32 priority) = 0;
  virtual void Register(CRegistryElement* element) = 0;
  virtual bool Unregister(CRegistryElement* element) = 0;
  virtual void Clear() = 0;
  virtual bool Query(u32 classKey, u32 handle, CRegistryElement** out) = 0;
};

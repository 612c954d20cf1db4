#pragma once
// Handle accelerator of a registry: a hash from handle to element kept next
// to the list, so that queries by handle cost a hash lookup. Queries by class
// key alone still search the list.
#include "CClass.h"
#include "CStringToKey.h"
#include "SvTypes.h"

class CHash;
class CRegistry;
class CRegistryElement;

constexpr u32 ClassId_CRegistryAccelerator = 0x786E96C9;
constexpr u32 ClassId_CRegistryAccelerateHandleQuery = StringToKey("CRegistryAccelerateHandleQuery");
static_assert(ClassId_CRegistryAccelerateHandleQuery == 0x21D748FF);

// What a registry needs of an accelerator. While busy (calling back into its
// registry) the registry does the work itself.
class CRegistryAccelerator : public CClass {
 public:
  CRegistryAccelerator() : CClass(ClassId_CRegistryAccelerator) {}
  explicit CRegistryAccelerator(u32 classId) : CClass(classId) {}
  ~CRegistryAccelerator() override {}

  virtual void OnRegister(CRegistryElement* element) = 0;
  virtual bool OnUnregister(CRegistryElement* element) = 0;
  virtual void OnClear() = 0;
  virtual bool Query(u32 classKey, u32 handle, CRegistryElement** out) = 0;
  virtual void SetRegistry(CRegistry* registry) = 0;

  bool IsBusy() const { return m_busy; }

 protected:
  bool m_busy = false;
};

class CRegistryAccelerateHandleQuery : public CRegistryAccelerator {
 public:
  // The hash is made with CHash::Init(tableSize, poolGrowBy, growable).
  CRegistryAccelerateHandleQuery(u32 tableSize, u32 poolGrowBy, bool growable);
  ~CRegistryAccelerateHandleQuery() override;

  CRegistryAccelerateHandleQuery(const CRegistryAccelerateHandleQuery&) = delete;
  CRegistryAccelerateHandleQuery& operator=(const CRegistryAccelerateHandleQuery&) = delete;

  void OnRegister(CRegistryElement* element) override;
  bool OnUnregister(CRegistryElement* element) override;
  void OnClear() override;
  bool Query(u32 classKey, u32 handle, CRegistryElement** out) override;
  void SetRegistry(CRegistry* registry) override;

  CRegistry* GetRegistry() const { return m_registry; }
  // False when the hash could not be made or lost an entry for want of
  // memory; queries then search the list.
  bool IsHashUsable() const { return m_hash != nullptr && m_complete; }

 private:
  void Insert(CRegistryElement* element);
  void Erase(CRegistryElement* element);
  bool LinearQuery(u32 classKey, u32 handle, CRegistryElement** out);

  CRegistry* m_registry = nullptr;
  CHash* m_hash = nullptr;
  bool m_complete = true;
};

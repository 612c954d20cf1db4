#pragma once
// One entry of a registry: a handle, the class key and pointer of the object
// it holds (no object for an element that names a resource by handle), a
// priority and the list links. An element is in at most one registry.
#include "CRegistrable.h"

constexpr u32 ClassId_CRegistryElementBase = 0x99C757B7;
constexpr u32 ClassId_CRegistryElement = StringToKey("CRegistryElement");
static_assert(ClassId_CRegistryElement == 0xB79257B5);

class CRegistry;

class CRegistryElementBase : public CRegistrable {
 public:
  CRegistryElementBase() : CRegistrable(ClassId_CRegistryElementBase) {}
  ~CRegistryElementBase() override {}
};

class CRegistryElement : public CRegistryElementBase {
 public:
  CRegistryElement(u32 handle, CClass* object, u32 classKey, i32 priority);
  // An element deleted while still registered leaves its registry first.
  ~CRegistryElement() override;

  CRegistryElement(const CRegistryElement&) = delete;
  CRegistryElement& operator=(const CRegistryElement&) = delete;

  u32 GetHandle() const { return m_handle; }
  u32 GetClassKey() const { return m_classKey; }
  CClass* GetObject() const { return m_pObject; }
  bool IsSentinel() const { return m_sentinel; }

  // The registry the element is in, NULL when it is in none.
  CRegistry* GetRegistry() const { return m_pOwner; }
  // Neighbours in list order; NULL past either end.
  CRegistryElement* GetNext() const { return (m_pNext != nullptr && !m_pNext->m_sentinel) ? m_pNext : nullptr; }
  CRegistryElement* GetPrev() const { return m_pPrev; }

 private:
  friend class CRegistry;
  friend class CRegistryWalker;
  struct SentinelTag {};
  explicit CRegistryElement(SentinelTag);

  u32 m_handle;
  u32 m_classKey;
  CClass* m_pObject;
  bool m_sentinel;
  CRegistryElement* m_pNext = nullptr;
  CRegistryElement* m_pPrev = nullptr;
  CRegistry* m_pOwner = nullptr;
};

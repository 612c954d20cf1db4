#pragma once
// An image resource: a Windows BMP held as a CDIB.
#include "CResource.h"

class CDIB;

constexpr u32 ClassId_CResourceDIB = StringToKey("CResourceDIB");
static_assert(ClassId_CResourceDIB == 0x824D74F7);

class CResourceDIB : public CResource {
 public:
  CResourceDIB();
  ~CResourceDIB() override;

  void Unload() override;
  // 88; 0 when nothing is held.
  u32 GetMemorySize() override;
  // The held CDIB (NULL when none).
  void* GetObject() override { return m_dib; }
  // An empty CDIB, loaded from the stream (CDIB::Load) when there is one.
  i32 Create(u32 handle, CInputStream* stream, u32 dataClassId) override;
  // Requires that nothing is held.
  void Reset() override;

  CDIB* GetDIB() const { return m_dib; }

 private:
  CDIB* m_dib = nullptr;
};

#pragma once
// A raw byte block (CBinary), tagged with its data class id.
#include "CResource.h"

class CBinary;

constexpr u32 ClassId_CResourceBinary = StringToKey("CResourceBinary");
static_assert(ClassId_CResourceBinary == 0xE70DDE7D);

class CResourceBinary : public CResource {
 public:
  CResourceBinary();
  ~CResourceBinary() override;

  void Unload() override;
  // Data size + 20; 0 when nothing is held.
  u32 GetMemorySize() override;
  // The held CBinary (NULL when none).
  void* GetObject() override { return m_binary; }
  // Loads every available byte of the stream, tagged with dataClassId.
  i32 Create(u32 handle, CInputStream* stream, u32 dataClassId) override;
  // Requires that nothing is held.
  void Reset() override;

  CBinary* GetBinary() const { return m_binary; }

 private:
  CBinary* m_binary = nullptr;
};

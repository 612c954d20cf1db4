#pragma once
// A wide text (CStrWChar).
#include "CResource.h"

class CStrWChar;

constexpr u32 ClassId_CResourceStrWChar = StringToKey("CResourceStrWChar");
static_assert(ClassId_CResourceStrWChar == 0x012B7B64);

class CResourceStrWChar : public CResource {
 public:
  CResourceStrWChar();
  ~CResourceStrWChar() override;

  void Unload() override;
  // 2 x length + 4; 0 when nothing is held.
  u32 GetMemorySize() override;
  // The held CStrWChar (NULL when none).
  void* GetObject() override { return m_str; }
  // The whole stream is the text: UTF-16 (ClassId_CStrWChar) or UTF-8 (MimeKey_Text).
  i32 Create(u32 handle, CInputStream* stream, u32 dataClassId) override;
  // Requires that nothing is held.
  void Reset() override;

  CStrWChar* GetString() const { return m_str; }

 private:
  CStrWChar* m_str = nullptr;
};

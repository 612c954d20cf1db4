#pragma once
// A sound: its bytes tagged with their audio format. Held as a CBinary until the audio layer supplies the media object.
#include "CResource.h"

class CBinary;

constexpr u32 ClassId_CResourceMedia = StringToKey("CResourceMedia");
static_assert(ClassId_CResourceMedia == 0x4F7F1773);

class CResourceMedia : public CResource {
 public:
  CResourceMedia();
  ~CResourceMedia() override;

  void Unload() override;
  // Data size + 20; 0 when nothing is held.
  u32 GetMemorySize() override;
  // The held CBinary (NULL when none).
  void* GetObject() override { return m_media; }
  // Loads every available byte of the stream, tagged with the audio format (dataClassId).
  i32 Create(u32 handle, CInputStream* stream, u32 dataClassId) override;
  // Requires that nothing is held.
  void Reset() override;

  CBinary* GetMedia() const { return m_media; }

 private:
  CBinary* m_media = nullptr;
};

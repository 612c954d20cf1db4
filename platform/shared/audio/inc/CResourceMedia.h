#pragma once
// The resource kind of sounds: holds a CMedia and loads it with
// CMedia::Load(stream, dataClassId), so WAVE, Vorbis and ADPCM data are held
// as PCM and other audio keys as their bytes.
#include "CResource.h"

class CMedia;

constexpr u32 ClassId_CResourceMedia = StringToKey("CResourceMedia");
static_assert(ClassId_CResourceMedia == 0x4F7F1773);

class CResourceMedia : public CResource {
 public:
  CResourceMedia();
  ~CResourceMedia() override;

  // Deletes the held media (which stops the channels playing it).
  void Unload() override;
  // Data size + 20; 0 when nothing is held.
  u32 GetMemorySize() override;
  // The held CMedia (NULL when none).
  void* GetObject() override { return m_media; }
  // With a stream: CMedia::Load(stream, dataClassId) decides (3 loaded, 0
  // failed and nothing held). Without one: an empty media (1).
  i32 Create(u32 handle, CInputStream* stream, u32 dataClassId) override;
  // Requires that nothing is held.
  void Reset() override;

  CMedia* GetMedia() const { return m_media; }

 private:
  CMedia* m_media = nullptr;
};

// A new, empty media resource; NULL when there is no memory.
CResource* CreateResourceMedia();

// Registers CreateResourceMedia with the resource factory for ClassId_CMedia
// and the audio keys (MimeKey_Audio0, MimeKey_Vorbis, MimeKey_Audio2,
// MimeKey_Audio4, MimeKey_Adpcm, MimeKey_Audio6, MimeKey_Wave, MimeKey_Pcm):
// all or none, false (with the factory's assertion) when one of them already
// has a kind.
bool RegisterMediaResourceKind();
// Removes them again (kinds another library registered stay).
void UnregisterMediaResourceKind();

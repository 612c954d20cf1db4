/*
 * Wraps one CMedia as a loadable resource. Create builds it without throwing and loads it with the
 * data class id as the media type key. The table registers this factory for the media class id and
 * for each audio type key, so a resource of any of these kinds becomes a CResourceMedia. Unload
 * deletes the media, and Reset expects that to have happened already.
 */
#include "CResourceMedia.h"

#include <new>

#include "CMedia.h"
#include "CResourceFactory.h"
#include "ResourceIds.h"

// The class-qualified call runs this class's Reset even inside the constructor.
CResourceMedia::CResourceMedia() : CResource(ClassId_CResourceMedia) { CResourceMedia::Reset(); }

CResourceMedia::~CResourceMedia() { CResourceMedia::Unload(); }

void CResourceMedia::Unload() {
  delete m_media;
  m_media = nullptr;
}

// Reports the media's size plus 20 bytes, or 0 when nothing is loaded.
u32 CResourceMedia::GetMemorySize() { return m_media != nullptr ? m_media->GetSize() + 20 : 0; }

// The lambdas supply the allocation and the load, with the class id passed through as the type
// key.
i32 CResourceMedia::Create(u32 handle, CInputStream* stream, u32 dataClassId) {
  return CreateHeld(
      m_media, "m_media", "!m_media", handle, stream, [] { return new (std::nothrow) CMedia(); },
      [dataClassId](CMedia* object, CInputStream* s) { return object->Load(s, dataClassId); });
}

// Reset requires the media to have been unloaded first.
void CResourceMedia::Reset() {
  ASSERT_TEXT(m_media == nullptr, "m_media == NULL");
  CResource::Reset();
}

CResource* CreateResourceMedia() { return new (std::nothrow) CResourceMedia(); }

namespace {

// Every entry maps to the same factory; only the key differs.
constexpr ResourceKindEntry kMediaKinds[] = {
    {ClassId_CMedia, &CreateResourceMedia}, {MimeKey_Audio0, &CreateResourceMedia},
    {MimeKey_Vorbis, &CreateResourceMedia}, {MimeKey_Audio2, &CreateResourceMedia},
    {MimeKey_Audio4, &CreateResourceMedia}, {MimeKey_Adpcm, &CreateResourceMedia},
    {MimeKey_Audio6, &CreateResourceMedia}, {MimeKey_Wave, &CreateResourceMedia},
    {MimeKey_Pcm, &CreateResourceMedia},
};
constexpr u32 kMediaKindCount = sizeof(kMediaKinds) / sizeof(kMediaKinds[0]);

}  // namespace

// Registration and unregistration pass the same table and count, so they cover the same kinds.
bool RegisterMediaResourceKind() { return RegisterResourceKinds(kMediaKinds, kMediaKindCount); }

void UnregisterMediaResourceKind() { UnregisterResourceKinds(kMediaKinds, kMediaKindCount); }

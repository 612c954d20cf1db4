#include "CResourceFactory.h"

#include <new>

#include "CApp.h"
#include "CResourceAggregate.h"
#include "CResourceBinary.h"
#include "CResourceKeyset.h"
#include "CResourceMedia.h"
#include "CResourceStrWChar.h"
#include "Debug.h"
#include "ResourceIds.h"

namespace {
ResourceKindMaker s_kindMaker = nullptr;
}  // namespace

ResourceKindMaker SetResourceKindMaker(ResourceKindMaker maker) {
  const ResourceKindMaker previous = s_kindMaker;
  s_kindMaker = maker;
  return previous;
}

CResource* CreateResourceObject(u32 dataClassId) {
  switch (dataClassId) {
    case ClassId_CBinary:
    case MimeKey_OctetStream:
      return new (std::nothrow) CResourceBinary();
    case ClassId_CStrWChar:
    case MimeKey_Text:
      return new (std::nothrow) CResourceStrWChar();
    case MimeKey_Keyset:
      return new (std::nothrow) CResourceKeyset();
    case MimeKey_Aggregate:
    case MimeKey_Aggregate2:
      return new (std::nothrow) CResourceAggregate();
    case ClassId_CMedia:
    case MimeKey_Audio0:
    case MimeKey_Vorbis:
    case MimeKey_Audio2:
    case MimeKey_Audio4:
    case MimeKey_Adpcm:
    case MimeKey_Audio6:
    case MimeKey_Wave:
    case MimeKey_Pcm:
      return new (std::nothrow) CResourceMedia();
    default: {
      CResource* made = nullptr;
      if (s_kindMaker != nullptr && s_kindMaker(dataClassId, &made)) return made;
      ASSERT_NOT_REACHED();
      return nullptr;
    }
  }
}

CResourceFactory::CResourceFactory() : CSingleton(ClassId_CResourceFactory) {}

CResourceFactory::~CResourceFactory() {}

CResourceFactory* CResourceFactory::GetInstance() {
  // Without a table a new factory could not be kept, so none is made.
  if (CApp::GetSingletonTable() == nullptr) return nullptr;
  return GetOrCreateSingleton<CResourceFactory>(ClassId_CResourceFactory);
}

bool CResourceFactory::Create(u32 dataClassId, CResource** out) {
  if (out == nullptr) return false;
  *out = CreateResourceObject(dataClassId);
  return *out != nullptr;
}

// The resource manager the application creates: fetching, sharing,
// releasing and deleting resources.
#include <new>

#include "CArrayInputStream.h"
#include "CBigFileReader.h"
#include "CBinary.h"
#include "CInputStream.h"
#include "CPalette.h"
#include "CResource.h"
#include "CResourceFactory.h"
#include "CResourceManager.h"
#include "Debug.h"
#include "ICStdUtil.h"
#include "ResourceIds.h"
#include "SystemHandles.h"

namespace {

// Characters of a placeholder text: "0x" and eight hexadecimal digits, then
// zeros (24 bytes).
constexpr u32 kPlaceholderChars = 12;

}  // namespace

// What a composite fetch builds and frees again when the fetch ends.
struct CResourceManager_v1::CompositeParts {
  CInputStream imageStream;
  CPalette palette;
  ResourceCompositeRecord record{};
  CArrayInputStream recordStream;
};

CResourceManager_v1::CResourceManager_v1() : CResourceManager(ClassId_CResourceManager_v1) {}

CResourceManager_v1::~CResourceManager_v1() {
  const bool live = m_hash.GetTableSize() != 0 || GetUnregisteredCount() != 0;
  ASSERT_TEXT(!live, "m_hash.GetTableSize() == 0");
  if (live) {
    // The reader may be gone by now; only what the manager owns is touched.
    m_pReader = nullptr;
    CResourceManager_v1::Shutdown();
  }
}

bool CResourceManager_v1::Init(CBigFileReader* reader, u32 hashSize, u32 poolGrowBy, bool growable) {
  return CResourceManager::Init(reader, hashSize, poolGrowBy, growable);
}

void CResourceManager_v1::Shutdown() {
  DeleteAllResources();
  CResourceManager::Shutdown();
}

bool CResourceManager_v1::AddResource(CResource* resource) {
  if (resource == nullptr) return false;
  if (resource->GetResourcesManager() == this) return false;
  ASSERT_TEXT(resource->GetResourcesManager() == nullptr, "GetResourcesManager( resource ) == NULL");
  if (resource->GetResourcesManager() != nullptr) return false;
  // Handle 0 names nothing, and a handle names one resource at a time.
  const u32 handle = resource->GetHandle();
  if (handle == 0 || Lookup(handle) != nullptr) return false;
  resource->SetResourcesManager(this);
  resource->AddRef();
  if (!m_hash.Insert(handle, reinterpret_cast<uptr>(resource))) {
    resource->SetResourcesManager(nullptr);
    resource->DecRef();
    return false;
  }
  UntrackUnregistered(resource);
  return true;
}

bool CResourceManager_v1::RemoveResource(CResource* resource) { return CResourceManager::RemoveResource(resource); }

bool CResourceManager_v1::RemoveResourceByHandle(u32 handle) { return CResourceManager::RemoveResourceByHandle(handle); }

bool CResourceManager_v1::PrepareComposite(u32 handle, CompositeParts* parts, u32* dataClassId) {
  const u32 key = ResourceKey(handle);
  if (static_cast<u64>(key) + 2 >= m_metaCount || m_pReader == nullptr) return false;
  const u32 imageHandle = m_pMetaData[key];
  const u32 word = m_pMetaData[key + 1];
  const u32 paletteHandle = m_pMetaData[key + 2];

  // The palette: its bytes whole, then a palette of the form its archive
  // attribute names.
  const u32 paletteClass = m_pReader->GetResourceAttribute(paletteHandle);
  {
    CInputStream paletteStream;
    CBinary paletteBytes;
    if (!m_pReader->Load(paletteHandle, &paletteStream)) return false;
    if (!paletteBytes.Load(&paletteStream, paletteClass)) return false;
    if (!parts->palette.Load(paletteBytes.GetData(), paletteBytes.GetSize(), paletteClass)) return false;
  }

  // The image's attribute chooses the data class (asked before its stream is
  // opened, so nothing reads the archive between the open and the Create).
  switch (m_pReader->GetResourceAttribute(imageHandle)) {
    case ResourceImage_Packed:
      *dataClassId = MimeKey_PackedImage;
      break;
    case MimeKey_Bmp:
    case ResourceImage_Bitmap2:
      *dataClassId = MimeKey_Image;
      break;
    default:
      return false;
  }
  m_pReader->Load(imageHandle, &parts->imageStream);
  parts->record.image = &parts->imageStream;
  parts->record.word = word;
  parts->record.palette = &parts->palette;
  return parts->recordStream.Open(reinterpret_cast<const u8*>(&parts->record), sizeof(parts->record));
}

i32 CResourceManager_v1::GetResource(CResource** out, u32 handle, u32 dataClassId, CInputStream* stream) {
  ASSERT_TEXT(out != nullptr, "resource");
  if (out == nullptr) return ResourceResult_Failed;
  *out = nullptr;
  const u32 h = ResolveHandle(handle);
  if (h == 0) return ResourceResult_Failed;

  CResource* resource = Lookup(h);
  const bool registered = resource != nullptr;
  // A handle whose fetch failed has one unregistered object, shared by all
  // its holders and counted like a registered one; a new fetch tries it again.
  if (!registered) resource = FindUnregistered(h);
  const bool isNew = resource == nullptr;
  if (!isNew) {
    ASSERT_TEXT(resource->GetHandle() == h, "possibleResource->GetHandle() == hnd");
    resource->AddRef();
    if (resource->IsCreated()) {
      *out = resource;
      return ResourceResult_Shared;
    }
  }

  // Everything below lives for this fetch only.
  CInputStream archiveStream;
  CArrayInputStream placeholderStream;
  char16_t placeholder[kPlaceholderChars] = {};
  CompositeParts composite;

  if (!registered) {
    const bool tagged = ResourceIsTagged(h);
    if (tagged) {
      // The caller's data class and stream as given.
    } else if (ResourceType(h) == ResourceType_Indirect && ResourceVariant(h) == ResourceVariant_Composite) {
      if (!PrepareComposite(h, &composite, &dataClassId)) {
        // An object of an earlier failed fetch carries this fetch's
        // reference: it is handed out.
        *out = resource;
        return ResourceResult_Failed;
      }
      stream = &composite.recordStream;
    } else if (!ResourceIsMember(h)) {
      dataClassId = m_pReader != nullptr ? m_pReader->GetResourceAttribute(h) : 0;
    } else if (stream != nullptr) {
      // A member with the caller's stream: the caller's data class.
    } else if (m_placeholderTexts && ResourceType(h) == ResourceType_Text &&
               ResourceVariant(h) == ResourceHandle_LocaleAggregate) {
      ICStdUtil::SNWPrintf(placeholder, kPlaceholderChars, u"0x%8.8x", h);
      placeholderStream.Open(reinterpret_cast<const u8*>(placeholder), sizeof(placeholder));
      stream = &placeholderStream;
      dataClassId = ClassId_CStrWChar;
    } else {
      dataClassId = m_pReader != nullptr ? m_pReader->GetResourceAttribute(h) : 0;
    }

    if (isNew) {
      CResourceFactory* factory = CResourceFactory::GetInstance();
      if (factory != nullptr) {
        factory->Create(dataClassId, &resource);
      } else {
        resource = CreateResourceObject(dataClassId);
      }
      ASSERT_TEXT(resource != nullptr, "possibleResource");
      if (resource == nullptr) return ResourceResult_Failed;
    }
  }

  // Without a stream an archive resource is read from the archive, whether
  // or not it can be opened (a closed stream makes the Create fail).
  if (stream == nullptr && !ResourceIsTagged(h)) {
    if (m_pReader != nullptr) m_pReader->Load(h, &archiveStream);
    stream = &archiveStream;
  }

  i32 result = resource->Create(h, stream, dataClassId);
  if (!registered) {
    if (result == ResourceResult_Failed) {
      if (isNew) {
        // Handed out as it is, with this fetch's reference; kept track of
        // so that the last release or the shutdown frees it.
        TrackUnregistered(resource);
        resource->AddRef();
      }
    } else {
      // Registering takes this fetch's reference (an object of an earlier
      // failed fetch gives back the one it took above first).
      if (!isNew) resource->DecRef();
      if (!AddResource(resource)) {
        if (isNew) {
          // Not kept and not handed out.
          delete resource;
          return ResourceResult_Failed;
        }
        // Its holders still share it, unregistered as before.
        resource->AddRef();
      }
    }
  }
  *out = resource;
  return result;
}

i32 CResourceManager_v1::GetResourceByWideName(const ResourceInfo* info, CResource** out) {
  ASSERT_TEXT(info != nullptr, "info");
  if (info == nullptr || info->GetWideName() == nullptr) {
    if (out != nullptr) *out = nullptr;
    return ResourceResult_Failed;
  }
  return GetResource(out, WideStringToKey(info->GetWideName()) | ResourceHandle_NameBit, info->dataClassId, info->stream);
}

i32 CResourceManager_v1::GetResourceByName(const ResourceInfo* info, CResource** out) {
  ASSERT_TEXT(info != nullptr, "info");
  if (info == nullptr || info->GetName() == nullptr) {
    if (out != nullptr) *out = nullptr;
    return ResourceResult_Failed;
  }
  return GetResource(out, NameToHandle(info->GetName()), info->dataClassId, info->stream);
}

i32 CResourceManager_v1::GetResourceByInfo(const ResourceInfo* info, CResource** out) {
  ASSERT_TEXT(info != nullptr, "info");
  if (info == nullptr) {
    if (out != nullptr) *out = nullptr;
    return ResourceResult_Failed;
  }
  return GetResource(out, info->GetHandle(), info->dataClassId, info->stream);
}

i32 CResourceManager_v1::GetResourceByHandle(u32 handle, CResource** out) { return GetResource(out, handle, 0, nullptr); }

bool CResourceManager_v1::GetResourcesByWideName(const ResourceInfo* list) {
  ASSERT_TEXT(list != nullptr, "info");
  if (list == nullptr) return false;
  bool all = true;
  for (const ResourceInfo* p = list; p->id != 0; ++p) {
    CResource* r = nullptr;
    if (GetResourceByWideName(p, &r) == ResourceResult_Failed) all = false;
  }
  return all;
}

bool CResourceManager_v1::GetResourcesByName(const ResourceInfo* list) {
  ASSERT_TEXT(list != nullptr, "info");
  if (list == nullptr) return false;
  bool all = true;
  for (const ResourceInfo* p = list; p->id != 0; ++p) {
    CResource* r = nullptr;
    if (GetResourceByName(p, &r) == ResourceResult_Failed) all = false;
  }
  return all;
}

bool CResourceManager_v1::GetResourcesByInfo(const ResourceInfo* list) {
  ASSERT_TEXT(list != nullptr, "info");
  if (list == nullptr) return false;
  bool all = true;
  for (const ResourceInfo* p = list; p->id != 0; ++p) {
    CResource* r = nullptr;
    if (GetResourceByInfo(p, &r) == ResourceResult_Failed) all = false;
  }
  return all;
}

bool CResourceManager_v1::GetResourcesByHandle(const u32* handles) {
  ASSERT_TEXT(handles != nullptr, "handles");
  if (handles == nullptr) return false;
  bool all = true;
  for (const u32* p = handles; *p != 0; ++p) {
    CResource* r = nullptr;
    if (GetResourceByHandle(*p, &r) == ResourceResult_Failed) all = false;
  }
  return all;
}

bool CResourceManager_v1::FindResourceByName(const char* name, CResource** out) {
  return FindResource(NameToHandle(name), out);
}

bool CResourceManager_v1::FindResource(u32 handle, CResource** out) {
  ASSERT_TEXT(out != nullptr, "resource");
  if (out == nullptr) return false;
  *out = nullptr;
  CResource* r = Lookup(ResolveHandle(handle));
  if (r == nullptr || !r->IsCreated()) return false;
  *out = r;
  return true;
}

bool CResourceManager_v1::Release(CResource*& resource) {
  if (resource->GetHandle() == 0) return false;
  resource->DecRef();
  if (resource->GetRefCount() == 0) {
    if (resource->GetResourcesManager() == this) RemoveResource(resource);
    UntrackUnregistered(resource);
    delete resource;
    resource = nullptr;
  }
  return true;
}

bool CResourceManager_v1::ReleaseResource(CResource** resource) {
  ASSERT_TEXT(resource != nullptr, "resource");
  if (resource == nullptr) return false;
  ASSERT_TEXT(*resource != nullptr, "*resource");
  if (*resource == nullptr) return false;
  return Release(*resource);
}

bool CResourceManager_v1::ReleaseResourceByName(const char* name) { return ReleaseResourceByHandle(NameToHandle(name)); }

bool CResourceManager_v1::ReleaseResourceByName2(const char* name) { return ReleaseResourceByName(name); }

bool CResourceManager_v1::ReleaseResourceByHandle(u32 handle) {
  const u32 h = ResolveHandle(handle);
  if (h == 0) return false;
  CResource* r = Lookup(h);
  if (r != nullptr) {
    ASSERT_TEXT(r->GetHandle() == h, "possibleResource->GetHandle() == handle");
    return Release(r);
  }
  // A fetched resource whose creation failed is freed by its release too.
  r = FindUnregistered(h);
  return r != nullptr && Release(r);
}

bool CResourceManager_v1::ReleaseResourcesByHandle(const u32* handles) {
  ASSERT_TEXT(handles != nullptr, "handle");
  if (handles == nullptr) return false;
  bool result = ReleaseResourceByHandle(handles[0]);
  if (handles[0] == 0) return result;
  for (const u32* p = handles + 1; *p != 0; ++p) result = ReleaseResourceByHandle(*p);
  return result;
}

bool CResourceManager_v1::DeleteResourceByHandle(u32 handle) {
  ASSERT_TEXT(handle != 0, "handle");
  if (handle == 0) return false;
  const u32 h = ResolveHandle(handle);
  if (h == 0) return true;
  if (CResource* r = Lookup(h)) {
    ASSERT_TEXT(r->GetHandle() == h, "res->GetHandle() == handle");
    if (!RemoveResource(r)) m_hash.Remove(h);
    delete r;
  }
  while (CResource* r = FindUnregistered(h)) {
    UntrackUnregistered(r);
    delete r;
  }
  return true;
}

bool CResourceManager_v1::DeleteAllResources() {
  for (u32 b = 0; b < m_hash.GetTableSize(); ++b) {
    for (;;) {
      CHashNode* node = m_hash.GetBucket(static_cast<i32>(b));
      if (node == nullptr) break;
      const u32 key = node->key;
      CResource* r = reinterpret_cast<CResource*>(node->value);
      ASSERT_TEXT(r != nullptr, "p->m_data");
      // Out of the table first, so each pass takes one node away.
      if (r == nullptr || !RemoveResource(r)) m_hash.Remove(key);
      delete r;
    }
  }
  DeleteUnregistered();
  return true;
}

bool CResourceManager_v1::DeleteResourcesByHandle(const u32* handles) {
  ASSERT_TEXT(handles != nullptr, "handle");
  if (handles == nullptr) return false;
  bool result = DeleteResourceByHandle(handles[0]);
  if (handles[0] == 0) return result;
  for (const u32* p = handles + 1; *p != 0; ++p) result = DeleteResourceByHandle(*p);
  return result;
}

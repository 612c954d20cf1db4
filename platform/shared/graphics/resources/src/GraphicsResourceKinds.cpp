/*
 * Registers the image, palette and render-surface resource kinds with the resource factory. It
 * also installs one static link object through which render surfaces reach the archive reader and
 * resources that are already loaded. On every call the link looks up the registry or the resource
 * manager afresh and checks each object's class id before casting it, so a missing or different
 * object gives false or null rather than a wrong cast. The kinds must register before the link is
 * set.
 */
#include "GraphicsResourceKinds.h"

#include <new>

#include "CApp.h"
#include "CBigFileReader.h"
#include "CPalette.h"
#include "CRegistry.h"
#include "CRegistryElement.h"
#include "CRenderSurface.h"
#include "CRenderSurfaceLinks.h"
#include "CResourceDIB.h"
#include "CResourceFactory.h"
#include "CResourceManager.h"
#include "CResourcePalette.h"
#include "CResourceRenderSurface.h"
#include "ResourceIds.h"

namespace {

// A loaded resource of the handle with the given kind (no reference taken).
CResource* FindLoaded(u32 handle, u32 kindClassId) {
  CResourceManager* manager = CApp::GetResourceManager();
  CResource* resource = nullptr;
  // A failed lookup, an empty result and a resource of another kind all give null.
  if (manager == nullptr || !manager->FindResource(handle, &resource) || resource == nullptr) return nullptr;
  return resource->GetClassId() == kindClassId ? resource : nullptr;
}

// Render surfaces read from the archive reach the archive reader of the
// application registry and the application's resource manager.
class CGraphicsResourceLink : public ICRenderSurfaceResourceLink {
 public:
  bool LoadArchiveResource(u32 handle, CInputStream* out, u32* dataClassId) override {
    CRegistry* registry = CApp::GetRegistry();
    CRegistryElement* element = nullptr;
    if (registry == nullptr || !registry->Query(0, Handle_BigFileReader, &element) || element == nullptr) return false;
    CClass* object = element->GetObject();
    if (object == nullptr || object->GetClassId() != ClassId_CBigFileReader) return false;
    CBigFileReader* reader = static_cast<CBigFileReader*>(object);
    if (!reader->Load(handle, out)) return false;
    // The data class is the reader's attribute for the handle, which tells the caller how the
    // loaded bytes are stored.
    if (dataClassId != nullptr) *dataClassId = reader->GetResourceAttribute(handle);
    return true;
  }

  u32* FindPaletteEntries(u32 handle, u32* count) override {
    CResource* resource = FindLoaded(handle, ClassId_CResourcePalette);
    CPalette* palette = resource != nullptr ? static_cast<CPalette*>(resource->GetObject()) : nullptr;
    u32* entries = palette != nullptr ? palette->m_entries : nullptr;
    // The count is 0 whenever no entries come back, so a caller never gets a count without an
    // array.
    if (count != nullptr) *count = entries != nullptr ? palette->m_count : 0;
    return entries;
  }

  ICRenderSurface* FindRenderSurface(u32 handle) override {
    CResource* resource = FindLoaded(handle, ClassId_CResourceRenderSurface);
    return resource != nullptr ? static_cast<ICRenderSurface*>(resource->GetObject()) : nullptr;
  }
};

// One static link serves every surface, and its address is what UnregisterGraphicsResourceKinds
// compares against.
CGraphicsResourceLink s_link;

template <class T>
CResource* MakeKind() {
  // Allocation uses nothrow, so running out of memory yields null instead of throwing.
  return new (std::nothrow) T();
}

// Eleven ids map to three kinds: two ids give CResourceDIB, three give CResourcePalette and six
// give CResourceRenderSurface.
constexpr ResourceKindEntry kGraphicsKinds[] = {
    {MimeKey_Image, &MakeKind<CResourceDIB>},
    {MimeKey_Bmp, &MakeKind<CResourceDIB>},
    {MimeKey_PngPalette, &MakeKind<CResourcePalette>},
    {MimeKey_RawPalette, &MakeKind<CResourcePalette>},
    {ClassId_CPalette, &MakeKind<CResourcePalette>},
    {MimeKey_Surface1, &MakeKind<CResourceRenderSurface>},
    {MimeKey_Surface2, &MakeKind<CResourceRenderSurface>},
    {MimeKey_Surface3, &MakeKind<CResourceRenderSurface>},
    {MimeKey_Surface4, &MakeKind<CResourceRenderSurface>},
    {MimeKey_Surface5, &MakeKind<CResourceRenderSurface>},
    {MimeKey_Surface6, &MakeKind<CResourceRenderSurface>},
};
constexpr u32 kGraphicsKindCount = sizeof(kGraphicsKinds) / sizeof(kGraphicsKinds[0]);

}  // namespace

bool RegisterGraphicsResourceKinds() {
  if (!RegisterResourceKinds(kGraphicsKinds, kGraphicsKindCount)) return false;
  // The link is set only after every kind has registered, so a failed registration leaves no link
  // behind.
  SetRenderSurfaceResourceLink(&s_link);
  return true;
}

void UnregisterGraphicsResourceKinds() {
  // The link is cleared only when it is still this one, so a link that another library set later
  // stays.
  if (GetRenderSurfaceResourceLink() == &s_link) SetRenderSurfaceResourceLink(nullptr);
  UnregisterResourceKinds(kGraphicsKinds, kGraphicsKindCount);
}

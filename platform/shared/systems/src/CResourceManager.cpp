// The resource manager's base: the table of live resources, the archive's
// metadata (meta table, locales, aggregate ids) and the locale queries.
#include "CResourceManager.h"

#include <new>

#include "CBigFileReader.h"
#include "CInputStream.h"
#include "CResource.h"
#include "Debug.h"
#include "ResourceIds.h"
#include "SystemHandles.h"
#include "Utf8.h"

CResourceManager::CResourceManager() : CResourceManager(ClassId_CResourceManager) {}

CResourceManager::CResourceManager(u32 classId)
    : CRegistrable(classId),
      m_pReader(nullptr),
      m_localeCount(0),
      m_localeNameLength(0),
      m_localeDisplayLength(0),
      m_pLocaleBundleId(nullptr),
      m_pLocaleName(nullptr),
      m_pLocaleDisplayTemp(nullptr),
      m_pLocaleDisplay(nullptr),
      m_aggrCount(0),
      m_pAggrId(nullptr),
      m_metaCount(0),
      m_pMetaData(nullptr),
      m_placeholderTexts(false) {}

CResourceManager::~CResourceManager() {
  // Shutdown must have run before destruction; the metadata arrays are freed either way.
  ASSERT_TEXT(m_hash.GetTableSize() == 0, "m_hash.GetTableSize() == 0");
  FreeMetadata();
}

namespace {

// Reads n u32 words into a new array (NULL for n = 0). False when the stream
// cannot hold them, the array cannot be had (assertion with text) or the read
// fails.
bool ReadWords(CInputStream* s, u32 n, u32** out, const char* text) {
  *out = nullptr;
  // With no words to read, success just reflects the stream's state.
  if (n == 0) return !s->GetFail();
  // Checked before allocating, so a corrupt count cannot ask for a huge array; dividing avoids
  // overflowing n times 4. Example: 10 bytes left allow at most 2 words.
  if (n > s->Available() / 4) return false;
  u32* words = new (std::nothrow) u32[n];
  ASSERT_TEXT(words != nullptr, text);
  if (words == nullptr) return false;
  for (u32 i = 0; i < n; ++i) words[i] = s->ReadUInt32();
  *out = words;
  return !s->GetFail();
}

}  // namespace

// Reads the archive's metadata in order: the meta word count and words, then the locale count,
// name length and display length, followed by the locale bundle ids, names and UTF-8 display
// names, then the aggregate id count and ids. Any failure shuts the manager down and returns
// false.
bool CResourceManager::Init(CBigFileReader* reader, u32 hashSize, u32 poolGrowBy, bool growable) {
  // A second Init starts from nothing.
  if (m_hash.GetTableSize() != 0 || m_pReader != nullptr || m_metaCount != 0 || m_localeCount != 0 || m_aggrCount != 0) {
    Shutdown();
  }
  // Stored before anything can fail, so that Shutdown also clears the reader's tables.
  m_pReader = reader;
  if (!m_hash.Init(hashSize, poolGrowBy, growable)) {
    Shutdown();
    return false;
  }
  CInputStream s;
  if (reader == nullptr || !reader->Load(kResourceMetadataId, &s)) {
    Shutdown();
    return false;
  }
  s.SetByteSwap(false);

  bool ok = true;
  const u32 metaCount = s.ReadUInt32();
  // Once ok is false each later step is skipped; a count is kept only when its words were read.
  ok = ok && !s.GetFail() && ReadWords(&s, metaCount, &m_pMetaData, "m_pMetaData");
  if (ok) m_metaCount = metaCount;

  const u32 localeCount = s.ReadUInt32();
  const u32 nameLength = s.ReadUInt32();
  const u32 displayLength = s.ReadUInt32();
  ok = ok && !s.GetFail();
  // With no locales or empty names, no locale arrays are made and the locale getters return null.
  if (ok && localeCount != 0 && nameLength != 0) {
    // Every byte the locales claim must be in the metadata.
    const u64 need = static_cast<u64>(localeCount) * (4u + static_cast<u64>(nameLength) + displayLength);
    ok = need <= s.Available();
    if (ok) {
      // Each slot is one longer than the stored length, to hold a terminator.
      const std::size_t nameSlot = static_cast<std::size_t>(nameLength) + 1;
      const std::size_t displaySlot = static_cast<std::size_t>(displayLength) + 1;
      m_pLocaleBundleId = new (std::nothrow) u32[localeCount];
      ASSERT_TEXT(m_pLocaleBundleId != nullptr, "m_pLocaleBundleId");
      m_pLocaleName = new (std::nothrow) u8[localeCount * nameSlot];
      ASSERT_TEXT(m_pLocaleName != nullptr, "m_pLocaleName");
      // Holds one display's raw bytes and is reused for every locale while converting.
      m_pLocaleDisplayTemp = new (std::nothrow) u8[displaySlot];
      ASSERT_TEXT(m_pLocaleDisplayTemp != nullptr, "m_pLocaleDisplayTemp");
      m_pLocaleDisplay = new (std::nothrow) char16_t[localeCount * displaySlot];
      ASSERT_TEXT(m_pLocaleDisplay != nullptr, "m_pLocaleDisplay");
      ok = m_pLocaleBundleId != nullptr && m_pLocaleName != nullptr && m_pLocaleDisplayTemp != nullptr &&
           m_pLocaleDisplay != nullptr;
      if (ok) {
        // The counts are set only once every array exists, so they describe only arrays that are
        // there.
        m_localeCount = localeCount;
        m_localeNameLength = nameLength;
        m_localeDisplayLength = displayLength;
        for (u32 i = 0; i < localeCount; ++i) m_pLocaleBundleId[i] = s.ReadUInt32();
        // Names fill their slots; the byte after each slot ends it even
        // when the name has no terminator of its own.
        for (u32 i = 0; i < localeCount; ++i) {
          u8* name = m_pLocaleName + i * nameSlot;
          s.Read(name, nameLength);
          name[nameLength] = 0;
        }
        for (u32 i = 0; i < localeCount; ++i) {
          char16_t* display = m_pLocaleDisplay + i * displaySlot;
          // An empty string is left when the display length is 0.
          display[0] = 0;
          if (displayLength == 0) continue;
          s.Read(m_pLocaleDisplayTemp, displayLength);
          // Converts into the slot, giving the conversion room for displayLength + 1 units.
          WideFromUtf8(m_pLocaleDisplayTemp, displayLength, display, displayLength + 1);
        }
        ok = !s.GetFail();
      }
    }
  }

  if (ok) {
    const u32 aggrCount = s.ReadUInt32();
    ok = !s.GetFail() && ReadWords(&s, aggrCount, &m_pAggrId, "m_pAggrId");
    if (ok) m_aggrCount = aggrCount;
  }
  if (ok) {
    // The reader receives the bundle-id and aggregate-id arrays with their counts; Shutdown takes
    // them back before the arrays are freed.
    reader->SetLocaleAggregateTable(m_pLocaleBundleId, m_localeCount);
    reader->SetAggregateTable(m_pAggrId, m_aggrCount);
  }
  ok = ok && !s.GetFail();
  if (!ok) Shutdown();
  return ok;
}

void CResourceManager::Shutdown() {
  // Can run more than once, since every pointer it frees is nulled.
  m_hash.Destroy();
  // The reader must not keep the lists that are about to be freed.
  if (m_pReader != nullptr) {
    m_pReader->SetLocaleAggregateTable(nullptr, 0);
    m_pReader->SetAggregateTable(nullptr, 0);
    m_pReader = nullptr;
  }
  FreeMetadata();
}

void CResourceManager::FreeMetadata() {
  delete[] m_pLocaleBundleId;
  m_pLocaleBundleId = nullptr;
  delete[] m_pLocaleName;
  m_pLocaleName = nullptr;
  delete[] m_pLocaleDisplayTemp;
  m_pLocaleDisplayTemp = nullptr;
  delete[] m_pLocaleDisplay;
  m_pLocaleDisplay = nullptr;
  delete[] m_pAggrId;
  m_pAggrId = nullptr;
  delete[] m_pMetaData;
  m_pMetaData = nullptr;
  m_localeCount = 0;
  m_localeNameLength = 0;
  m_localeDisplayLength = 0;
  m_aggrCount = 0;
  m_metaCount = 0;
  m_placeholderTexts = false;
}

CResource* CResourceManager::Lookup(u32 handle) const {
  uptr value = 0;
  if (!m_hash.Find(handle, &value)) return nullptr;
  return reinterpret_cast<CResource*>(value);
}

bool CResourceManager::AddResource(CResource* resource) {
  if (resource == nullptr) return false;
  ASSERT_TEXT(resource->GetHandle() != 0, "resource.GetHandle()");
  return m_hash.Insert(resource->GetHandle(), reinterpret_cast<uptr>(resource));
}

bool CResourceManager::RemoveResource(CResource* resource) {
  if (resource == nullptr || resource->GetResourcesManager() != this) return false;
  // Clearing the manager first keeps the resource's destructor from removing it a second time.
  resource->SetResourcesManager(nullptr);
  resource->SetRefCount(0);
  // Only its own entry: another resource of the same handle stays.
  if (Lookup(resource->GetHandle()) == resource) m_hash.Remove(resource->GetHandle());
  return true;
}

bool CResourceManager::RemoveResourceByHandle(u32 handle) {
  CResource* r = Lookup(handle);
  return r != nullptr && RemoveResource(r);
}

i32 CResourceManager::GetResourceByWideName(const ResourceInfo*, CResource**) { return 0; }
i32 CResourceManager::GetResourceByName(const ResourceInfo*, CResource**) { return 0; }
i32 CResourceManager::GetResourceByInfo(const ResourceInfo*, CResource**) { return 0; }
i32 CResourceManager::GetResourceByHandle(u32, CResource**) { return 0; }
bool CResourceManager::GetResourcesByWideName(const ResourceInfo*) { return false; }
bool CResourceManager::GetResourcesByName(const ResourceInfo*) { return false; }
bool CResourceManager::GetResourcesByInfo(const ResourceInfo*) { return false; }
bool CResourceManager::GetResourcesByHandle(const u32*) { return false; }

bool CResourceManager::FindResourceByName(const char* name, CResource** out) {
  return FindResource(NameToHandle(name), out);
}

bool CResourceManager::FindResource(u32 handle, CResource** out) {
  ASSERT_TEXT(out != nullptr, "resource");
  if (out == nullptr) return false;
  *out = Lookup(handle);
  return *out != nullptr;
}

bool CResourceManager::ReleaseResource(CResource**) { return false; }
bool CResourceManager::ReleaseResourceByName(const char*) { return false; }
bool CResourceManager::ReleaseResourceByHandle(u32) { return false; }
bool CResourceManager::ReleaseResourcesByHandle(const u32*) { return false; }
bool CResourceManager::ReleaseResourceByName2(const char*) { return false; }
bool CResourceManager::DeleteResourceByHandle(u32) { return false; }
bool CResourceManager::DeleteAllResources() { return false; }
bool CResourceManager::DeleteResourcesByHandle(const u32*) { return false; }

void CResourceManager::SetLocale(u32 index) {
  // The index is passed on unchecked; without a reader nothing happens.
  if (m_pReader != nullptr) m_pReader->SetLocale(index);
}

const char* CResourceManager::GetLocaleName(u32 index) const {
  if (index >= m_localeCount || m_pLocaleName == nullptr) return nullptr;
  // Slots are nameLength + 1 bytes apart. Example: with names of 5 bytes, index 2 starts at byte
  // 12.
  return reinterpret_cast<const char*>(m_pLocaleName + index * (static_cast<std::size_t>(m_localeNameLength) + 1));
}

const char16_t* CResourceManager::GetLocaleDisplayName(u32 index) const {
  if (index >= m_localeCount || m_pLocaleDisplay == nullptr) return nullptr;
  // Uses the same stride, in 16-bit units, with the display length.
  return m_pLocaleDisplay + index * (static_cast<std::size_t>(m_localeDisplayLength) + 1);
}

u32 CResourceManager::ResolveHandle(u32 handle) const {
  // Only untagged indirect alias handles are mapped; any other handle is its own result.
  if (ResourceIsTagged(handle) || ResourceType(handle) != ResourceType_Indirect ||
      ResourceVariant(handle) != ResourceVariant_Alias) {
    return handle;
  }
  const u32 key = ResourceKey(handle);
  // The key indexes the meta table. Example: with 10 meta words, key 4 gives m_pMetaData[4] and
  // key 12 gives 0.
  return key < m_metaCount ? m_pMetaData[key] : 0;
}

u32 CResourceManager::GetResourceCount() const {
  // Walks every bucket chain, so each entry counts, including entries that share a handle.
  u32 n = 0;
  for (u32 b = 0; b < m_hash.GetTableSize(); ++b) {
    for (const CHashNode* node = m_hash.GetBucket(static_cast<i32>(b)); node != nullptr; node = node->next) ++n;
  }
  return n;
}

void CResourceManager::TrackUnregistered(CResource* resource) {
  // Null and pointers already tracked are ignored, so each resource appears once.
  if (resource == nullptr || m_unregistered.Find(reinterpret_cast<uptr>(resource)) >= 0) return;
  m_unregistered.Add(reinterpret_cast<uptr>(resource));
}

bool CResourceManager::UntrackUnregistered(CResource* resource) {
  // True only when the vector reports VectorOk for the removal.
  return m_unregistered.Remove(reinterpret_cast<uptr>(resource)) == VectorOk;
}

CResource* CResourceManager::FindUnregistered(u32 handle) const {
  // Returns the first tracked resource with the handle, in vector order.
  for (i32 i = 0; i < m_unregistered.GetCount(); ++i) {
    uptr item = 0;
    m_unregistered.GetAt(i, &item);
    CResource* r = reinterpret_cast<CResource*>(item);
    if (r != nullptr && r->GetHandle() == handle) return r;
  }
  return nullptr;
}

void CResourceManager::DeleteUnregistered() {
  while (m_unregistered.GetCount() > 0) {
    uptr item = 0;
    // Taking from the end removes each pointer before its resource is deleted, so no deleted
    // resource stays in the vector.
    m_unregistered.RemoveAt(m_unregistered.GetCount() - 1, &item);
    delete reinterpret_cast<CResource*>(item);
  }
  m_unregistered.Compact();
}

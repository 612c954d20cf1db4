#pragma once
// The resource manager: turns 32-bit resource handles (ResourceIds.h) into
// live, shared, reference-counted resource objects read from the resource
// archive or from a stream the caller supplies. It also owns the archive's
// metadata: the locales with their names, display names and text bundles,
// the aggregate ids and the meta table of indirect and composite handles.
//
// The application creates one CResourceManager_v1, calls Init with the open
// archive reader, reaches it through CApp::GetResourceManager, and calls
// Shutdown before deleting it, while the reader still exists (Shutdown takes
// the metadata lists it handed the reader back). UI thread only.
//
// Fetch results: 0 failed, 1 created without data, 3 created from data,
// 4 already loaded. Every fetch that yields a registered resource takes a
// reference; the caller gives it back with ReleaseResourceByHandle or
// ReleaseResource. A fetch whose resource could not be created still hands
// the (unregistered, empty) resource out. The manager keeps one such object
// per handle: every failed fetch of the handle shares it and takes a
// reference, each release by pointer or by handle gives one back, and the
// last one (or the shutdown) frees it.
#include "CHash.h"
#include "CRegistrable.h"
#include "CVector.h"
#include "SvTypes.h"

class CBigFileReader;
class CInputStream;
class CPalette;
class CResource;

constexpr u32 ClassId_CResourceManager = StringToKey("CResourceManager");
static_assert(ClassId_CResourceManager == 0x7F5DF373);
constexpr u32 ClassId_CResourceManager_v1 = StringToKey("CResourceManager_v1");
static_assert(ClassId_CResourceManager_v1 == 0xDF375FA4);

// One record of the list operations: the data class id, an optional stream
// (NULL: the archive is read) and a third word that is a wide name, a narrow
// name or a handle, depending on the operation. A list ends with a record
// whose third word is 0 (the default record).
struct ResourceInfo {
  u32 dataClassId = 0;
  CInputStream* stream = nullptr;
  uptr id = 0;

  constexpr ResourceInfo() = default;
  ResourceInfo(u32 dataClass, CInputStream* s, const char16_t* wideName)
      : dataClassId(dataClass), stream(s), id(reinterpret_cast<uptr>(wideName)) {}
  ResourceInfo(u32 dataClass, CInputStream* s, const char* name)
      : dataClassId(dataClass), stream(s), id(reinterpret_cast<uptr>(name)) {}
  ResourceInfo(u32 dataClass, CInputStream* s, u32 handle) : dataClassId(dataClass), stream(s), id(handle) {}

  const char16_t* GetWideName() const { return reinterpret_cast<const char16_t*>(id); }
  const char* GetName() const { return reinterpret_cast<const char*>(id); }
  u32 GetHandle() const { return static_cast<u32>(id); }
};

// What the stream of a composite (type 6, variant 0) delivers to the kind
// that builds it: the record itself, in memory order. The image stream and
// the palette live only for that Create.
struct ResourceCompositeRecord {
  CInputStream* image;  // the image's archive bytes
  u32 word;             // passed along from the meta table (entry k + 1)
  CPalette* palette;    // loaded from the palette resource (entry k + 2)
};

class CResourceManager : public CRegistrable {
 public:
  CResourceManager();
  // Shutdown must have run (assertion "m_hash.GetTableSize() == 0").
  ~CResourceManager() override;

  CResourceManager(const CResourceManager&) = delete;
  CResourceManager& operator=(const CResourceManager&) = delete;

  // Keeps the reader, sets up the table of live resources and reads the
  // metadata resource (583). False, after Shutdown, when the table cannot be
  // made or the metadata is missing, damaged or cannot be held.
  virtual bool Init(CBigFileReader* reader, u32 hashSize, u32 poolGrowBy, bool growable);
  // Destroys the table, hands the reader empty locale and aggregate lists,
  // forgets it, frees the metadata and clears every count and the
  // placeholder flag.
  virtual void Shutdown();
  // Registers the resource under its handle (which must not be 0).
  virtual bool AddResource(CResource* resource);
  // False unless this manager holds the resource; otherwise it leaves the
  // table with its manager cleared and its count 0.
  virtual bool RemoveResource(CResource* resource);
  virtual bool RemoveResourceByHandle(u32 handle);
  // Finds or makes the resource of the handle (see CResourceManager_v1).
  virtual i32 GetResource(CResource** out, u32 handle, u32 dataClassId, CInputStream* stream) = 0;
  // Fetches by the tagged handle of a wide name, a narrow name, or the handle
  // in the record, with the record's data class id and stream.
  virtual i32 GetResourceByWideName(const ResourceInfo* info, CResource** out);
  virtual i32 GetResourceByName(const ResourceInfo* info, CResource** out);
  virtual i32 GetResourceByInfo(const ResourceInfo* info, CResource** out);
  // The common fetch: an archive resource by handle.
  virtual i32 GetResourceByHandle(u32 handle, CResource** out);
  // The single fetch for each record (handle) up to the terminating one;
  // true when every fetch gave a non-zero result. The references are kept.
  virtual bool GetResourcesByWideName(const ResourceInfo* list);
  virtual bool GetResourcesByName(const ResourceInfo* list);
  virtual bool GetResourcesByInfo(const ResourceInfo* list);
  virtual bool GetResourcesByHandle(const u32* handles);
  // Look without loading and without taking a reference.
  virtual bool FindResourceByName(const char* name, CResource** out);
  virtual bool FindResource(u32 handle, CResource** out);
  // Gives one reference back; at 0 the resource is deleted and *resource
  // becomes NULL. False for a resource whose handle is 0.
  virtual bool ReleaseResource(CResource** resource);
  virtual bool ReleaseResourceByName(const char* name);
  virtual bool ReleaseResourceByHandle(u32 handle);
  // The first entry, then each following one up to the terminating 0; the
  // result of the last release.
  virtual bool ReleaseResourcesByHandle(const u32* handles);
  // The same operation as ReleaseResourceByName (a second entry of it).
  virtual bool ReleaseResourceByName2(const char* name);
  // Deletes the resource whatever its reference count.
  virtual bool DeleteResourceByHandle(u32 handle);
  virtual bool DeleteAllResources();
  virtual bool DeleteResourcesByHandle(const u32* handles);

  // The reader's current locale (its text bundle is aggregate 255).
  void SetLocale(u32 index);
  u32 GetLocaleCount() const { return m_localeCount; }
  // The locale's short name; NULL when index >= GetLocaleCount().
  const char* GetLocaleName(u32 index) const;
  // The locale's display name (possibly empty); NULL when index >=
  // GetLocaleCount().
  const char16_t* GetLocaleDisplayName(u32 index) const;
  // Test mode of the localisation: texts of the current locale are made as
  // the text of their own handle ("0x%8.8x") instead of being read.
  void SetPlaceholderTexts(bool on) { m_placeholderTexts = on; }
  bool GetPlaceholderTexts() const { return m_placeholderTexts; }
  // A type-6 variant-1 handle names the meta table's entry at its key (0 when
  // the key is not below the meta count); every other handle is itself.
  u32 ResolveHandle(u32 handle) const;

  u32 GetMetaCount() const { return m_metaCount; }
  u32 GetAggregateCount() const { return m_aggrCount; }
  const u32* GetAggregateIds() const { return m_pAggrId; }
  const u32* GetLocaleBundleIds() const { return m_pLocaleBundleId; }
  CBigFileReader* GetReader() const { return m_pReader; }
  // Registered resources, and fetched resources whose creation failed that
  // are still out.
  u32 GetResourceCount() const;
  u32 GetUnregisteredCount() const { return static_cast<u32>(m_unregistered.GetCount()); }

 protected:
  explicit CResourceManager(u32 classId);

  // Frees the metadata arrays and clears the counts and the flag.
  void FreeMetadata();
  // The registered resource of the handle, NULL when none.
  CResource* Lookup(u32 handle) const;
  // Keeps a fetched resource whose creation failed until it is released or
  // the manager shuts down.
  void TrackUnregistered(CResource* resource);
  // Takes it off that list; false when it is not on it.
  bool UntrackUnregistered(CResource* resource);
  // The tracked resource of the handle, NULL when none.
  CResource* FindUnregistered(u32 handle) const;
  // Deletes every tracked resource.
  void DeleteUnregistered();

  CHash m_hash;
  CBigFileReader* m_pReader;
  u32 m_localeCount;
  u32 m_localeNameLength;
  u32 m_localeDisplayLength;
  u32* m_pLocaleBundleId;
  // Each name in a slot of m_localeNameLength + 1 bytes, always terminated.
  u8* m_pLocaleName;
  u8* m_pLocaleDisplayTemp;
  // Each display name in a slot of m_localeDisplayLength + 1 characters,
  // always terminated.
  char16_t* m_pLocaleDisplay;
  u32 m_aggrCount;
  u32* m_pAggrId;
  u32 m_metaCount;
  u32* m_pMetaData;
  bool m_placeholderTexts;
  // Fetched resources whose creation failed (not in m_hash), one per handle.
  CVector m_unregistered;
};

class CResourceManager_v1 : public CResourceManager {
 public:
  CResourceManager_v1();
  // Shuts down first when that has not happened (after the assertion).
  ~CResourceManager_v1() override;

  bool Init(CBigFileReader* reader, u32 hashSize, u32 poolGrowBy, bool growable) override;
  // DeleteAllResources, then the base shutdown.
  void Shutdown() override;
  // False when the resource is registered here already or its handle is in
  // use; it takes a reference.
  bool AddResource(CResource* resource) override;
  bool RemoveResource(CResource* resource) override;
  bool RemoveResourceByHandle(u32 handle) override;
  // 1. *out = NULL; the handle is resolved (a 0 result fails).
  // 2. A registered resource takes a reference; with its data it is handed
  //    out with 4, else it is created again from the given stream.
  // 3. A new one: tagged handles use the caller's data class and stream;
  //    composites (type 6, variant 0) are built from the meta table's image,
  //    word and palette; archive resources use the archive's attribute;
  //    members with a caller's stream use the caller's data class;
  //    texts of the current locale in placeholder mode use their own handle
  //    as text. Without a stream the archive is read.
  // 4. Created resources are registered; one that failed is handed out
  //    unregistered (result 0), with a reference. A handle that failed
  //    before reuses that object: it is created again and, once that
  //    works, registered with its holders' references.
  i32 GetResource(CResource** out, u32 handle, u32 dataClassId, CInputStream* stream) override;
  i32 GetResourceByWideName(const ResourceInfo* info, CResource** out) override;
  i32 GetResourceByName(const ResourceInfo* info, CResource** out) override;
  i32 GetResourceByInfo(const ResourceInfo* info, CResource** out) override;
  i32 GetResourceByHandle(u32 handle, CResource** out) override;
  bool GetResourcesByWideName(const ResourceInfo* list) override;
  bool GetResourcesByName(const ResourceInfo* list) override;
  bool GetResourcesByInfo(const ResourceInfo* list) override;
  bool GetResourcesByHandle(const u32* handles) override;
  bool FindResourceByName(const char* name, CResource** out) override;
  // Only a registered resource that has its data; an alias handle finds the
  // resource it resolves to.
  bool FindResource(u32 handle, CResource** out) override;
  bool ReleaseResource(CResource** resource) override;
  bool ReleaseResourceByName(const char* name) override;
  // An alias handle releases the resource it resolves to; a resource whose
  // creation failed gives one reference back too.
  bool ReleaseResourceByHandle(u32 handle) override;
  bool ReleaseResourcesByHandle(const u32* handles) override;
  bool ReleaseResourceByName2(const char* name) override;
  bool DeleteResourceByHandle(u32 handle) override;
  bool DeleteAllResources() override;
  bool DeleteResourcesByHandle(const u32* handles) override;

 private:
  // Chooses the data class and stream of a new composite and builds the
  // record; false when the meta table, the palette or the image fail.
  struct CompositeParts;
  bool PrepareComposite(u32 handle, CompositeParts* parts, u32* dataClassId);
  // Drops one reference and deletes the resource at 0.
  bool Release(CResource*& resource);
};

/*
 * Turns a data class id, either a class id or a MIME key, into a new resource object of the
 * matching kind. The resource system's own kinds are fixed in a switch and are looked up first.
 * Other kinds are makers registered at run time in the fixed-size table s_kinds. The singleton
 * CResourceFactory only wraps CreateResourceObject.
 */
#include "CResourceFactory.h"

#include <new>

#include "CApp.h"
#include "CResourceAggregate.h"
#include "CResourceBinary.h"
#include "CResourceKeyset.h"
#include "CResourceStrWChar.h"
#include "Debug.h"
#include "ResourceIds.h"

namespace {

template <class T>
CResource* MakeKind() {
  // Null when allocation fails.
  return new (std::nothrow) T();
}

// The kinds of the resource system itself; NULL for any other id.
ResourceKindMake BuiltInKind(u32 dataClassId) {
  // Both the class id and the MIME key of a kind give the same maker.
  switch (dataClassId) {
    case ClassId_CBinary:
    case MimeKey_OctetStream:
      return &MakeKind<CResourceBinary>;
    case ClassId_CStrWChar:
    case MimeKey_Text:
      return &MakeKind<CResourceStrWChar>;
    case MimeKey_Keyset:
      return &MakeKind<CResourceKeyset>;
    case MimeKey_Aggregate:
    case MimeKey_Aggregate2:
      return &MakeKind<CResourceAggregate>;
    default:
      return nullptr;
  }
}

// The registered kinds; a free slot has make NULL (the id 0 is never
// registered).
ResourceKindEntry s_kinds[kMaxRegisteredResourceKinds] = {};

ResourceKindEntry* FindRegistered(u32 dataClassId) {
  // Only occupied slots count.
  for (ResourceKindEntry& entry : s_kinds) {
    if (entry.make != nullptr && entry.dataClassId == dataClassId) return &entry;
  }
  return nullptr;
}

ResourceKindEntry* FindFree() {
  for (ResourceKindEntry& entry : s_kinds) {
    if (entry.make == nullptr) return &entry;
  }
  return nullptr;
}

}  // namespace

bool RegisterResourceKind(u32 dataClassId, ResourceKindMake make) {
  ASSERT(make != nullptr);
  ASSERT(dataClassId != 0);
  // In builds without assertions each refusal still returns false: a null maker, id 0, a built-in
  // id, an id already registered, or a full table.
  if (make == nullptr || dataClassId == 0) return false;
  const bool builtIn = BuiltInKind(dataClassId) != nullptr;
  ASSERT_TEXT(!builtIn, "kind already registered");
  if (builtIn) return false;
  const bool registered = FindRegistered(dataClassId) != nullptr;
  ASSERT_TEXT(!registered, "kind already registered");
  if (registered) return false;
  ResourceKindEntry* slot = FindFree();
  ASSERT_TEXT(slot != nullptr, "room for the kind");
  if (slot == nullptr) return false;
  slot->dataClassId = dataClassId;
  slot->make = make;
  return true;
}

void UnregisterResourceKind(u32 dataClassId) {
  // Clearing the entry nulls its maker and frees the slot; an unknown id does nothing.
  if (ResourceKindEntry* entry = FindRegistered(dataClassId)) *entry = ResourceKindEntry{};
}

bool RegisterResourceKinds(const ResourceKindEntry* kinds, u32 count) {
  // A null list registers nothing and counts as success only when the count is zero.
  if (kinds == nullptr) return count == 0;
  for (u32 i = 0; i < count; ++i) {
    if (RegisterResourceKind(kinds[i].dataClassId, kinds[i].make)) continue;
    // Every id before i was free before this call: taking them out again
    // leaves the table as it was.
    for (u32 j = 0; j < i; ++j) UnregisterResourceKind(kinds[j].dataClassId);
    return false;
  }
  return true;
}

void UnregisterResourceKinds(const ResourceKindEntry* kinds, u32 count) {
  if (kinds == nullptr) return;
  for (u32 i = 0; i < count; ++i) {
    ResourceKindEntry* entry = FindRegistered(kinds[i].dataClassId);
    // Only an entry still holding the caller's maker is removed, so a kind registered by someone
    // else under the same id stays.
    if (entry != nullptr && entry->make == kinds[i].make) *entry = ResourceKindEntry{};
  }
}

CResource* CreateResourceObject(u32 dataClassId) {
  // Built-in kinds are checked first, so a registered entry cannot shadow them.
  ResourceKindMake make = BuiltInKind(dataClassId);
  if (make == nullptr) {
    const ResourceKindEntry* entry = FindRegistered(dataClassId);
    if (entry != nullptr) make = entry->make;
  }
  if (make == nullptr) {
    // An unknown id asserts and gives null; make itself may also give null when allocation fails.
    ASSERT_NOT_REACHED();
    return nullptr;
  }
  return make();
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

#pragma once
// The resource factory: makes an empty resource object of the kind that goes
// with a data class id (ResourceIds.h). A singleton, found in the
// application's singleton table or created there on first use.
#include "CSingleton.h"
#include "SvTypes.h"

class CResource;

constexpr u32 ClassId_CResourceFactory = StringToKey("CResourceFactory");
static_assert(ClassId_CResourceFactory == 0x7451AA08);

// A new resource object for the data class id:
//   ClassId_CBinary, MimeKey_OctetStream              -> CResourceBinary
//   ClassId_CStrWChar (UTF-16), MimeKey_Text (UTF-8)  -> CResourceStrWChar
//   MimeKey_Keyset                                     -> CResourceKeyset
//   MimeKey_Aggregate, MimeKey_Aggregate2              -> CResourceAggregate
//   other ids                                          -> the kind registered
//                                                         for the id
// NULL when the allocation fails. An id that neither the table nor the
// registered kinds know (0 included) is the assertion "FALSE" and gives no
// object.
CResource* CreateResourceObject(u32 dataClassId);

// Kinds whose held objects live in libraries above this one (images,
// palettes and render surfaces, shaders, sounds) are registered by their
// libraries at start-up (RegisterGraphicsResourceKinds,
// RegisterShaderResourceKind, RegisterMediaResourceKind), each id with the
// function that makes a new, empty object of its kind (NULL when there is no
// memory). Every id has at most one kind, so the order of registration does
// not matter. The table is fixed: registering never allocates.
typedef CResource* (*ResourceKindMake)();
constexpr u32 kMaxRegisteredResourceKinds = 32;

// Registers make for the id. Refused (false, with an assertion) for a NULL
// make, the id 0, an id of the table above or one already registered, and
// when the table is full; the kinds registered before stay as they are.
bool RegisterResourceKind(u32 dataClassId, ResourceKindMake make);
// Removes the kind registered for the id; nothing when there is none.
void UnregisterResourceKind(u32 dataClassId);

// A library's kinds at once: one make per id.
struct ResourceKindEntry {
  u32 dataClassId;
  ResourceKindMake make;
};
// Registers all of them or, when one is refused (as above), none: the ones
// already registered by this call are removed again.
bool RegisterResourceKinds(const ResourceKindEntry* kinds, u32 count);
// Removes those of them that are registered with the same make; an id that
// another library registered stays.
void UnregisterResourceKinds(const ResourceKindEntry* kinds, u32 count);

class CResourceFactory : public CSingleton {
 public:
  CResourceFactory();
  ~CResourceFactory() override;

  // The factory of the application's singleton table, created on first use;
  // NULL when there is no singleton table or no memory.
  static CResourceFactory* GetInstance();

  // *out = CreateResourceObject(dataClassId); true when that is not NULL.
  virtual bool Create(u32 dataClassId, CResource** out);
};

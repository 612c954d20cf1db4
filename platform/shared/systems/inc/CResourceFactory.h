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
//   ClassId_CMedia and the audio keys                  -> CResourceMedia
//   other ids                                          -> the installed maker
//                                                         (SetResourceKindMaker)
// NULL when the allocation fails. An id that neither the table nor the maker
// knows (0 included, and the shader id for now) is the assertion "FALSE" and
// gives no object.
CResource* CreateResourceObject(u32 dataClassId);

// Kinds whose held objects live in libraries above this one (images,
// palettes, render surfaces) are made by a maker that their library installs
// at start-up (RegisterGraphicsResourceKinds). CreateResourceObject asks it
// for the ids it does not know itself: true for an id of its kinds, with *out
// the new object (NULL when there is no memory); false for any other id.
typedef bool (*ResourceKindMaker)(u32 dataClassId, CResource** out);
// Installs the maker (NULL removes it); returns the previous one.
ResourceKindMaker SetResourceKindMaker(ResourceKindMaker maker);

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

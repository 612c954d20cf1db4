#pragma once
// Start-up of the graphics resource kinds (images, palettes, render
// surfaces). The resource factory lives below the graphics library and cannot
// name these kinds; RegisterGraphicsResourceKinds hands it a maker for them
// and gives the render surfaces their way to the archive and to loaded
// resources (the reader registered under Handle_BigFileReader in the
// application registry, and the application's resource manager). The
// application calls it once at start-up, before resources are fetched.
#include "SvTypes.h"

class CResource;

// The kinds by data class id:
//   MimeKey_Image, MimeKey_Bmp                                 -> CResourceDIB
//   MimeKey_PngPalette, MimeKey_RawPalette, ClassId_CPalette   -> CResourcePalette
//   MimeKey_Surface1 .. MimeKey_Surface6                       -> CResourceRenderSurface
// True for these ids, with *out the new object (NULL when there is no
// memory); any other id goes to the maker that was installed before this one
// (false when there is none).
bool MakeGraphicsResourceKind(u32 dataClassId, CResource** out);

// Installs the maker in the resource factory (in front of the one installed
// before) and the render surfaces' link to the resource system.
void RegisterGraphicsResourceKinds();
// Removes both again; the earlier maker is put back when this one is still
// the installed one.
void UnregisterGraphicsResourceKinds();

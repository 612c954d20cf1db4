#pragma once
// Start-up of the graphics resource kinds (images, palettes, render
// surfaces). The resource factory lives below the graphics library and cannot
// name these kinds; RegisterGraphicsResourceKinds registers them by data class
// id and gives the render surfaces their way to the archive and to loaded
// resources (the reader registered under Handle_BigFileReader in the
// application registry, and the application's resource manager). The
// application calls it once at start-up, before resources are fetched.
#include "SvTypes.h"

// The kinds by data class id:
//   MimeKey_Image, MimeKey_Bmp                                 -> CResourceDIB
//   MimeKey_PngPalette, MimeKey_RawPalette, ClassId_CPalette   -> CResourcePalette
//   MimeKey_Surface1 .. MimeKey_Surface6                       -> CResourceRenderSurface
// Registers them with the resource factory (all or none: false, with the
// factory's assertion, when one of the ids already has a kind) and, when
// that worked, gives the render surfaces their link to the resource system.
bool RegisterGraphicsResourceKinds();
// Removes the kinds and the link again (those of another library stay).
void UnregisterGraphicsResourceKinds();

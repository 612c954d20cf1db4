#pragma once
// The screens' hold on archive resources: each acquire takes one reference
// from the application's resource manager (given back by
// ReleaseScreenResource) and hands out the held object only when it is of
// the kind asked for, so a resource of another kind is never read as a
// text or an image.
//
// UI thread only.
#include "SvTypes.h"

class CStrWChar;
class ICRenderSurface;

// True when a reference was taken (the manager handed a resource out, even
// an empty one); *out is the object the resource holds when the resource is
// of the kind (its class id), else NULL.
bool AcquireScreenObject(u32 id, u32 kind, void** out);
// The same for a text: *out is the text, or NULL when the resource is no
// text.
bool AcquireScreenText(u32 id, const CStrWChar** out);
// The same for an image (a render-surface resource).
bool AcquireScreenImage(u32 id, ICRenderSurface** out);
// Gives one reference back.
void ReleaseScreenResource(u32 id);

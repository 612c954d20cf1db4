#pragma once
// What render surfaces need of the layers above the graphics library, each
// reached through a link that its owner installs at start-up:
//  - the graphics front: the display format and the current render target;
//  - the resource system: archive bytes, palettes and surfaces by resource
//    handle, for surfaces built from their stored resource form.
// Without a link a surface still works: the display format is 0 (a surface
// that would take it is refused), targets are not tracked, and handles of the
// resource form name nothing.
#include "SvTypes.h"

class CInputStream;
class ICRenderSurface;

class ICRenderSurfaceGraphicsLink {
 public:
  virtual ~ICRenderSurfaceGraphicsLink() {}
  // The display's RSBFormat (the graphics front's format word).
  virtual u32 GetDisplayFormat() = 0;
  // The current render target, null when none.
  virtual ICRenderSurface* GetTargetSurface() = 0;
  // Makes surface (or null) the current render target, in the graphics front
  // and in its hardware device when there is one.
  virtual void SetTargetSurface(ICRenderSurface* surface) = 0;
};

class ICRenderSurfaceResourceLink {
 public:
  virtual ~ICRenderSurfaceResourceLink() {}
  // Makes out a stream on the bytes of the archive resource and gives its
  // data class id; false when it cannot be loaded. The stream is valid until
  // the archive is read again.
  virtual bool LoadArchiveResource(u32 handle, CInputStream* out, u32* dataClassId) = 0;
  // The entries of the palette held by the loaded palette resource of the
  // handle, and their count (no reference is taken); null (count 0) when
  // none is loaded.
  virtual u32* FindPaletteEntries(u32 handle, u32* count) = 0;
  // The surface held by the loaded render-surface resource of the handle (no
  // reference is taken); null when none is loaded.
  virtual ICRenderSurface* FindRenderSurface(u32 handle) = 0;
};

// Install a link (null removes it); the previous one is returned. The link is
// not owned.
ICRenderSurfaceGraphicsLink* SetRenderSurfaceGraphicsLink(ICRenderSurfaceGraphicsLink* link);
ICRenderSurfaceGraphicsLink* GetRenderSurfaceGraphicsLink();
ICRenderSurfaceResourceLink* SetRenderSurfaceResourceLink(ICRenderSurfaceResourceLink* link);
ICRenderSurfaceResourceLink* GetRenderSurfaceResourceLink();

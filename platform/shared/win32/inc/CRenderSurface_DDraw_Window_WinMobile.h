#pragma once
// The window render surface: the surface every frame is drawn into and
// presented from. It keeps two DirectDraw surfaces: the primary surface (the
// display) and a system-memory surface of the display's size and format, the
// drawing memory, which the presentation copies to the display.
//
// Without scaled rendering the colour plane lies over the drawing memory:
// while the surface is unlocked the plane has the display's format and size
// but no memory (users skip planes without memory); a lock locks the
// drawing memory and lays the plane over it. With scaled rendering (and a
// render size below the display's) the colour plane is a memory plane of its
// own, which the presentation scales into the drawing memory.
//
// Locks nest: every successful Lock needs its Unlock, and the drawing memory
// is unlocked with the last one.
//
// UI thread only.
#include "CRenderSurface.h"
#include "HostDDraw.h"
#include "SvTypes.h"

class CGraphics_DDraw;
class ICGraphics;

// The creation list of the window surface that the graphics binding uses:
// full screen, lockable, the display's colour format.
extern const RenderSurfaceParam kWindowSurfaceParams[4];

class CRenderSurface_DDraw_Window_WinMobile : public CRenderSurface_SW {
 public:
  // A window surface of the hardware abstraction, targetable by both
  // renderers (flags 0x1A02); empty.
  CRenderSurface_DDraw_Window_WinMobile();
  // Destroys the surface.
  ~CRenderSurface_DDraw_Window_WinMobile() override;

  u32 GetAbstraction() override { return GraphicsAbstraction_Hardware; }
  // Destroys, then builds the surface from the list. Width, Height and a
  // true MipMappable refuse the list; FullScreen (true) and a
  // ColorBufferFormat entry are required; Lockable, Depth- and
  // StencilBufferFormat are taken; other ids are ignored. The colour format
  // must be 0 or the display's (r5g6b5 or x8r8g8b8). Needs the graphics
  // front with its DirectDraw device up. With the front's scaled rendering
  // on, the render size is the display size divided by the front's scale
  // (the front's m_scaleApplied is set); a scale that is not a whole factor
  // of 1 to 8 (the enlargements the presentation can make), or that gives a
  // render size of 0, fails. Any failure leaves the surface destroyed:
  // false.
  bool Create(const RenderSurfaceParam* params) override;
  // Stops being the target, releases any lock, the planes and both
  // DirectDraw surfaces.
  void Destroy() override;
  void SetAsTarget() override;
  // The first lock locks the drawing memory (or, with a colour plane of its
  // own, the plane) and lays the colour plane over it; nested locks keep the
  // plane. Then the pixels of the rectangle (the whole plane without one).
  // A failed DirectDraw lock or a rectangle outside the surface takes no
  // lock: null pixels, pitch 0, false.
  bool Lock(void** outBits, i32* outPitch, u32 lockFlags, const CRect* rect) override;
  // Only while locked; the last unlock unlocks the drawing memory and
  // leaves the plane without memory again.
  void Unlock() override;
  // Locked: the colour plane's size; with a plane of its own the software
  // answer; else the drawing memory's size. False without surfaces.
  bool GetSize(u32* outWidth, u32* outHeight) override;

  // Whether the graphics front's hardware device is the DirectDraw device
  // and up (its name for the hardware abstraction is "DirectDraw"); only
  // then can window surfaces be made. The front is looked up, not created.
  static bool IsDeviceUp();
  // The display's pixel format as an RSBFormat: 16 bits with masks 0xF800,
  // 0x07E0, 0x001F -> r5g6b5; 32 bits with 0xFF0000, 0x00FF00, 0x0000FF ->
  // x8r8g8b8; anything else 0.
  static u32 DetectFormat(const DDPIXELFORMAT& format);

  u32 GetLockCount() const { return m_lockCount; }
  bool OwnsColorPlane() const { return m_ownsColorPlane != 0; }

  // ---- Fields.
  IDirectDrawSurface* m_ddSurface;   // the primary surface (the display)
  IDirectDrawSurface* m_ddSurface2;  // the drawing memory
  u32 m_lockCount;                   // nested locks held
  u8 m_ownsColorPlane;               // 1: the colour plane has memory of its own (scaled rendering)

 private:
  // Locks the drawing memory and lays the colour plane over it.
  bool LockDrawingMemory();
  // Unlocks the drawing memory; the colour plane keeps its format and size
  // without memory.
  void UnlockDrawingMemory();
};

#pragma once
// The hardware abstraction of the graphics front on this platform: the
// DirectDraw device. It opens DirectDraw on the applet's window, names itself
// "DirectDraw", clears and presents the window surface
// (CRenderSurface_DDraw_Window_WinMobile), through which every frame reaches
// the display. CGraphics_WinMobile owns it as its m_hal.
//
// UI thread only.
#include "CColor.h"
#include "CSingleton.h"
#include "CStrChar.h"
#include "HostDDraw.h"
#include "ICGraphics.h"
#include "SvTypes.h"

class CRenderSurface;

// The name the device answers for the hardware abstraction once it is up.
constexpr const char* kDirectDrawDeviceName = "DirectDraw";

// The graphics front of the application's singleton table, without creating
// one; null when there is none (or no application).
inline ICGraphics* FindGraphicsFront() {
  CSingleton* found = CSingleton::Find(ClassId_ICGraphics);
  return found != nullptr ? static_cast<ICGraphics*>(found) : nullptr;
}

class CGraphics_DDraw : public CGraphicsBase {
 public:
  // Not initialised: no DirectDraw object, caps and name empty, clear values 0.
  CGraphics_DDraw();
  // Shuts down when still initialised.
  ~CGraphics_DDraw() override;

  // DirectDrawCreate (the default display), the cooperative level on the
  // applet's window (flags 0), the display mode; then the name "DirectDraw"
  // and the caps block of the hardware abstraction. Any failing call shuts
  // the device down and gives false. The parameter list is not read.
  bool Init(const u32* params) override;
  // Releases the DirectDraw object; no target; display mode, caps and name
  // emptied; not initialised.
  void Shutdown() override;
  CRenderSurface* GetTargetSurface() override { return m_pTarget; }
  // Asserts "!m_hasRenderingBegun"; a target must be a hardware surface
  // (assertion "s->m_flags & ICRS_Mask_Hardware"); its contents-pending bit
  // is cleared.
  void BeginRendering() override;
  // Asserts "m_hasRenderingBegun".
  void EndRendering() override;
  // On the window surface: with a colour plane of its own (scaled rendering)
  // the surface clears itself; otherwise the colour (GraphicsClear_Color) is
  // one colour-fill blit of the drawing memory, depth and stencil go to the
  // surface's own clear. The contents-pending bit is cleared.
  void Clear(u32 flags) override;
  // When the target is the front's window surface: its drawing memory is
  // blitted to the display; with scaled rendering the colour plane is first
  // scaled into the drawing memory (after the border colour, once after each
  // creation of the surface).
  void Present() override;
  void SetFormat(u32 format) override { m_format = format; }
  u32 GetFormat() override { return m_format; }
  // As the front keeps them (ICGraphics.h).
  void SetClearColor(u32 argb) override;
  void SetClearColor(const CColor& colour) override;
  void SetClearColor(i32 a, i32 r, i32 g, i32 b) override;
  // The argument as it is.
  void SetClearDepth(u32 depth) override { m_clearDepth = depth; }
  void SetClearStencil(u32 stencil) override { m_clearStencil = stencil; }
  // The hardware abstraction (1) only; null for any other.
  const GraphicsCaps* GetCaps(u32 abstraction) override;
  const CStrChar* GetDeviceName(u32 abstraction) override;

  IDirectDraw* GetDirectDraw() const { return m_pDD; }
  const DDSURFACEDESC& GetDisplayMode() const { return m_displayMode; }

  // ---- Fields.
  u32 m_clearColorPacked;  // 0xAARRGGBB
  CColor m_clearColor;
  u32 m_clearDepth;
  u32 m_clearStencil;
  GraphicsCaps m_caps;     // hardware caps
  CStrChar m_deviceName;
  IDirectDraw* m_pDD;      // owned reference, null while shut down
  DDSURFACEDESC m_displayMode;
};

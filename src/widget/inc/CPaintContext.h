#pragma once
// The paint context shared by the screens and the widgets: the surface the
// current screen paints into when it has one of its own, and whether that
// surface is in mode 3. Screens fill it before they paint; widgets touch
// the surface before each fill or blit (CUIWidget::TouchPaintSurface).
//
// A singleton in the application's singleton table. UI thread only.
#include "CSingleton.h"
#include "SvTypes.h"

class ICRenderSurface;

constexpr u32 ClassId_CPaintContext = 0x50C31E9A;

class CPaintContext : public CSingleton {
 public:
  // No surface, flag clear; registers under ClassId_CPaintContext.
  CPaintContext();
  ~CPaintContext() override;

  // The registered context, made on first use; NULL without a singleton
  // table.
  static CPaintContext* GetInstance();

  void SetSurface(ICRenderSurface* surface) { m_pSurface = surface; }
  ICRenderSurface* GetSurface() const { return m_pSurface; }
  void SetFlag(bool on) { m_flag = on ? 1 : 0; }
  bool GetFlag() const { return m_flag != 0; }

 private:
  ICRenderSurface* m_pSurface;  // not owned
  u8 m_flag;
};

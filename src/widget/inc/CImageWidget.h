#pragma once
// A widget that shows one image (typically a bitmap resource), aligned
// inside its rectangle, with a one-pixel frame in the focus colour while it
// has the focus. The image is not owned.
//
// UI thread only.
#include "CUIWidget.h"

class ICRenderSurface;

constexpr u32 ClassId_CImageWidget = StringToKey("CImageWidget");
static_assert(ClassId_CImageWidget == 0x10175E93);

class CImageWidget : public CUIWidget {
 public:
  CImageWidget();
  ~CImageWidget() override;

  // The content size is the image's (or the source rectangle's) size; 0 x 0
  // without an image.
  void Layout() override;
  // The background unless transparent; the image (or its source rectangle)
  // at the aligned position; the focus frame around the whole image while
  // focused.
  void Draw() override;

  // Stores it, then InvalidateLayout.
  void SetImage(ICRenderSurface* image);
  ICRenderSurface* GetImage() const { return m_pImage; }
  // Shows only this part of the image; then Invalidate.
  void SetSourceRect(i32 x, i32 y, i32 w, i32 h);

 private:
  ICRenderSurface* m_pImage;  // not owned
  u8 m_useSourceRect;
  i32 m_srcX;
  i32 m_srcY;
  i32 m_srcW;
  i32 m_srcH;
};

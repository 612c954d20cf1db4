#pragma once
// A picture frame of eight images (four corners, four tiled edges) around a
// single child, which is sized to the inside of the frame. The framed child
// is the first child whose tag is 0; other children are neither laid out
// nor painted by the frame. The frame is painted over the child and the
// corners over the edges.
//
// A side's thickness is the size of its edge image (the height for the top
// and bottom, the width for the left and right) when that image is set,
// else 0; the container's margins add to it. With the fit flags set the
// frame's content size follows the child's.
//
// Images and child are not owned.
//
// UI thread only.
#include "CContainerWidget.h"

class ICRenderSurface;

constexpr u32 ClassId_CFrameWidget = StringToKey("CFrameWidget");
static_assert(ClassId_CFrameWidget == 0xB0175063);

class CFrameWidget : public CContainerWidget {
 public:
  CFrameWidget();
  ~CFrameWidget() override;

  // Sizes the child to the inside of the frame and takes its content size
  // (plus the insets) where the fit flags allow; the first shown focusable
  // child takes the focus.
  void Layout() override;
  // The background inside the margins (unless transparent), the child,
  // then the tiled edges and the corners.
  void Draw() override;

  // Each stores the image, then InvalidateLayout.
  void SetTopLeft(ICRenderSurface* image);
  void SetTopRight(ICRenderSurface* image);
  void SetBottomLeft(ICRenderSurface* image);
  void SetBottomRight(ICRenderSurface* image);
  void SetTop(ICRenderSurface* image);
  void SetBottom(ICRenderSurface* image);
  void SetLeft(ICRenderSurface* image);
  void SetRight(ICRenderSurface* image);

  // The current framed child leaves the container; a non-NULL child is
  // added with order key 0.
  void SetChild(CUIWidget* child);
  // The framed child or NULL.
  CUIWidget* GetChild() const { return FindChildByTag(0); }

 private:
  enum { TopLeft, TopRight, BottomLeft, BottomRight, Top, Bottom, Left, Right, ImageCount };
  void SetImage(u32 index, ICRenderSurface* image);

  ICRenderSurface* m_pImages[ImageCount];  // not owned
};

/*
 * Surrounds a single child with up to eight images, four corners and four edges. Layout places the
 * child inside the edge images' thickness plus the margins and derives the frame's size from the
 * child's, or asks to fill. Draw fills the background, paints the child, tiles each edge between
 * its neighbouring corners and blits the corners last.
 */
#include "CFrameWidget.h"

#include "CDrawUtil.h"
#include "CPaintContext.h"
#include "Debug.h"

namespace {

i32 ImageWidth(ICRenderSurface* image) {
  i32 w = 0;
  i32 h = 0;
  CUIWidget::GetImageSize(image, &w, &h);
  return w;
}

i32 ImageHeight(ICRenderSurface* image) {
  i32 w = 0;
  i32 h = 0;
  CUIWidget::GetImageSize(image, &w, &h);
  return h;
}

}  // namespace

CFrameWidget::CFrameWidget() : CContainerWidget(ClassId_CFrameWidget), m_pImages{} {}

CFrameWidget::~CFrameWidget() {}

void CFrameWidget::SetImage(u32 index, ICRenderSurface* image) {
  m_pImages[index] = image;
  InvalidateLayout();
}

void CFrameWidget::SetTopLeft(ICRenderSurface* image) { SetImage(TopLeft, image); }
void CFrameWidget::SetTopRight(ICRenderSurface* image) { SetImage(TopRight, image); }
void CFrameWidget::SetBottomLeft(ICRenderSurface* image) { SetImage(BottomLeft, image); }
void CFrameWidget::SetBottomRight(ICRenderSurface* image) { SetImage(BottomRight, image); }
void CFrameWidget::SetTop(ICRenderSurface* image) { SetImage(Top, image); }
void CFrameWidget::SetBottom(ICRenderSurface* image) { SetImage(Bottom, image); }
void CFrameWidget::SetLeft(ICRenderSurface* image) { SetImage(Left, image); }
void CFrameWidget::SetRight(ICRenderSurface* image) { SetImage(Right, image); }

// Replaces the current child; NULL leaves the frame empty. The child always gets order key 0.
void CFrameWidget::SetChild(CUIWidget* child) {
  RemoveChild(GetChild());
  if (child != nullptr) AddChild(child, 0);
}

// Insets: top is the Top image's height plus the top margin, bottom the Bottom image's height plus
// the vertical margin, left and right each an edge width plus the horizontal margin. Asking the
// child for its size runs its layout. Example: insets of 10 above and below and a child 30 high
// give 50; a child asking to fill, or a cleared size flag, gives fill.
void CFrameWidget::Layout() {
  const i32 top = ImageHeight(m_pImages[Top]) + m_marginTop;
  const i32 bottom = ImageHeight(m_pImages[Bottom]) + m_marginV;
  const i32 left = ImageWidth(m_pImages[Left]) + m_marginH;
  const i32 right = ImageWidth(m_pImages[Right]) + m_marginH;
  m_contentWidth = left + right;
  m_contentHeight = top + bottom;
  CUIWidget* child = GetChild();
  if (child == nullptr) return;
  CRect inside = {0, 0, m_rect.w, m_rect.h};
  inside.Inset(left, top, right, bottom);
  child->SetRect(inside);
  const i32 cw = child->GetContentWidth();
  const i32 ch = child->GetContentHeight();
  ASSERT_TEXT(cw > 0 || cw == WidgetSize_Fill, "childContentWidth > 0 || childContentWidth == -100");
  ASSERT_TEXT(ch > 0 || ch == WidgetSize_Fill, "childContentHeight > 0 || childContentHeight == -100");
  m_contentWidth = cw > 0 && m_sizeFlagH != 0 ? left + right + cw : WidgetSize_Fill;
  m_contentHeight = ch > 0 && m_sizeFlagV != 0 ? top + bottom + ch : WidgetSize_Fill;
  // Each layout refocuses the first shown focusable child.
  FocusNextShown(nullptr, true);
}

void CFrameWidget::Draw() {
  CPaintContext* context = CPaintContext::GetInstance();
  const i32 w = m_rect.w;
  const i32 h = m_rect.h;
  if (!IsTransparent()) {
    TouchPaintSurface(context);
    FillRectColor(0, 0, w - 2 * m_marginH, h - m_marginTop - m_marginV, m_bgColor);
  }
  // Forced to repaint, since Paint skips widgets not needing it, and drawn without any scroll
  // shift.
  if (CUIWidget* child = GetChild()) {
    child->RequestRepaint();
    child->Paint();
  }

  i32 wTL = 0, hTL = 0, wTR = 0, hTR = 0, wBL = 0, hBL = 0, wBR = 0, hBR = 0;
  GetImageSize(m_pImages[TopLeft], &wTL, &hTL);
  GetImageSize(m_pImages[TopRight], &wTR, &hTR);
  GetImageSize(m_pImages[BottomLeft], &wBL, &hBL);
  GetImageSize(m_pImages[BottomRight], &wBR, &hBR);
  // Each edge spans between its corner images: 100 wide with top corners 6 wide tiles the top
  // image from x 6 to 94, as tall as itself.
  const struct {
    ICRenderSurface* image;
    i32 x0, y0, x1, y1;
  } edges[] = {
      {m_pImages[Top], wTL, 0, w - wTR, ImageHeight(m_pImages[Top])},
      {m_pImages[Bottom], wBL, h - ImageHeight(m_pImages[Bottom]), w - wBR, h},
      {m_pImages[Left], 0, hTL, ImageWidth(m_pImages[Left]), h - hBL},
      {m_pImages[Right], w - ImageWidth(m_pImages[Right]), hTR, w, h - hBR},
  };
  for (const auto& e : edges) {
    if (e.image == nullptr) continue;
    TouchPaintSurface(context);
    CDrawUtil::TileImage(e.image, e.x0, e.y0, e.x1, e.y1);
  }

  const struct {
    ICRenderSurface* image;
    i32 x, y;
  } corners[] = {
      {m_pImages[TopLeft], 0, 0},
      {m_pImages[TopRight], w - wTR, 0},
      {m_pImages[BottomLeft], 0, h - hBL},
      {m_pImages[BottomRight], w - wBR, h - hBR},
  };
  // Corners come after edges so they cover the edge ends.
  for (const auto& c : corners) {
    if (c.image == nullptr) continue;
    TouchPaintSurface(context);
    BlitImageAt(c.image, c.x, c.y);
  }
}

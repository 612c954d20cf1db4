/*
 * Shows one image, or a sub-rectangle of it once a source rectangle is set, aligned inside the
 * widget over an optional background fill, with a one-pixel border in the focus color while
 * focused.
 */
#include "CImageWidget.h"

#include "CDrawUtil.h"
#include "CPaintContext.h"
#include "CRenderSurface.h"
#include "ICGraphics2d.h"

CImageWidget::CImageWidget()
    : CUIWidget(ClassId_CImageWidget), m_pImage(nullptr), m_useSourceRect(0), m_srcX(0), m_srcY(0), m_srcW(0), m_srcH(0) {}

CImageWidget::~CImageWidget() {}

void CImageWidget::SetImage(ICRenderSurface* image) {
  m_pImage = image;
  InvalidateLayout();
}

// Once set, the source rectangle stays in use; nothing here turns it off.
void CImageWidget::SetSourceRect(i32 x, i32 y, i32 w, i32 h) {
  m_srcX = x;
  m_srcY = y;
  m_srcW = w;
  m_srcH = h;
  m_useSourceRect = 1;
  Invalidate();
}

// The source rectangle's size wins over the image's; without an image the size stays at the 0 x 0
// UpdateLayout sets first.
void CImageWidget::Layout() {
  if (m_pImage == nullptr) return;
  if (m_useSourceRect != 0) {
    m_contentWidth = m_srcW;
    m_contentHeight = m_srcH;
    return;
  }
  u32 w = 0;
  u32 h = 0;
  m_pImage->GetSize(&w, &h);
  m_contentWidth = static_cast<i32>(w);
  m_contentHeight = static_cast<i32>(h);
}

void CImageWidget::Draw() {
  CPaintContext* context = CPaintContext::GetInstance();
  if (!IsTransparent()) {
    TouchPaintSurface(context);
    FillRectColor(0, 0, m_rect.w, m_rect.h, m_bgColor);
  }
  if (m_pImage == nullptr) return;
  u32 iw = 0;
  u32 ih = 0;
  m_pImage->GetSize(&iw, &ih);
  CRect source = {0, 0, static_cast<i16>(iw), static_cast<i16>(ih)};
  if (m_useSourceRect != 0) {
    source.Set(static_cast<i16>(m_srcX), static_cast<i16>(m_srcY), static_cast<i16>(m_srcW), static_cast<i16>(m_srcH));
  }
  const i32 dx = AlignX(0, m_rect.w, source.w);
  const i32 dy = AlignY(0, m_rect.h, source.h);
  if (ICGraphics2d* g2d = ICGraphics2d::GetInstance()) {
    TouchPaintSurface(context);
    g2d->PushTransform();
    g2d->Translate(WidgetToFixed(dx), WidgetToFixed(dy));
    g2d->Blit(m_pImage, G2dFlip_None, &source);
    g2d->PopTransform();
  }
  if (IsFocused()) {
    TouchPaintSurface(context);
    const CRect frame = {static_cast<i16>(dx), static_cast<i16>(dy), static_cast<i16>(iw), static_cast<i16>(ih)};
    CDrawUtil::DrawRectBorder(&frame, m_focusColor, 1, 0);
  }
}

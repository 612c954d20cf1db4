/*
 * Stacks child widgets top to bottom and, when they overflow the container, shows a scroll bar
 * and/or a pair of animated arrow presenters. Layout runs two passes: the first detects overflow,
 * and the second places children aligned inside the container or at full width minus the bar. Draw
 * paints the children, then the bar with the current scroll values, then the arrows, which are
 * drawn with the clip widened to the whole target so they can sit outside the container. The
 * container deletes the arrows it created but only detaches the scroll bar, and OnUpdate advances
 * the arrow animations.
 */
#include "CVerticalContainerWidget.h"

#include <new>

#include "CPaintContext.h"
#include "CSliderWidget.h"
#include "Debug.h"
#include "ICGraphics2d.h"
#include "SG_Presenter.h"

namespace {

// The select group, whose highlighted rows the arrows frame when the
// content fits.
constexpr u32 kSelectGroupClassId = StringToKey("CSelectItemGroupWidget");
static_assert(kSelectGroupClassId == 0x39598B58);

// Narrows each value to i16 for the CRect fields.
CRect MakeRect(i32 x, i32 y, i32 w, i32 h) {
  return CRect{static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h)};
}

// The height of the arrow's bounds, never below 0.
i32 BoundsHeight(SG_Presenter* arrow) {
  CRect r;
  arrow->GetBounds(&r);
  return r.h > 0 ? r.h : 0;
}

}  // namespace

CVerticalContainerWidget::CVerticalContainerWidget() : CVerticalContainerWidget(ClassId_CVerticalContainerWidget) {}

CVerticalContainerWidget::CVerticalContainerWidget(u32 classId)
    : CContainerWidget(classId),
      m_overflow(0),
      m_pScrollBar(nullptr),
      m_pUpArrow(nullptr),
      m_pDownArrow(nullptr),
      m_arrowsOnlyWhenScrollable(0) {}

// Arrows are deleted here. The scroll bar is not deleted; it is only released from this parent if
// it still points here.
CVerticalContainerWidget::~CVerticalContainerWidget() {
  delete m_pUpArrow;
  delete m_pDownArrow;
  m_pUpArrow = nullptr;
  m_pDownArrow = nullptr;
  if (m_pScrollBar != nullptr && m_pScrollBar->GetParent() == this) m_pScrollBar->SetParent(nullptr);
}

// Arrows count only as a pair, so one arrow alone does not let Layout detect overflow.
bool CVerticalContainerWidget::HasScrollIndicator() const {
  return m_pScrollBar != nullptr || (m_pUpArrow != nullptr && m_pDownArrow != nullptr);
}

// The previous bar is detached only if it differs from the new one and still has this container as
// parent, so passing the current bar again keeps it attached.
void CVerticalContainerWidget::SetScrollBar(CSliderWidget* bar) {
  if (m_pScrollBar != nullptr && m_pScrollBar != bar && m_pScrollBar->GetParent() == this) {
    m_pScrollBar->SetParent(nullptr);
  }
  m_pScrollBar = bar;
  InvalidateLayout();
}

// Returns null if allocation fails, which leaves the caller's member null.
SG_Presenter* CVerticalContainerWidget::CreatePresenter(i32 animation, bool loop) {
  SG_Presenter* presenter = new (std::nothrow) SG_Presenter(kArrowArchetype, 0);
  if (presenter == nullptr) return nullptr;
  presenter->PlayAnimation(animation);
  presenter->SetPosition(0, 0);
  presenter->SetLoop(loop);
  return presenter;
}

// Existing arrows are kept, so calling again only fills in a missing one.
void CVerticalContainerWidget::CreateScrollArrows() {
  if (m_pUpArrow == nullptr) m_pUpArrow = CreatePresenter(kUpArrowAnimation, true);
  if (m_pDownArrow == nullptr) m_pDownArrow = CreatePresenter(kDownArrowAnimation, true);
  InvalidateLayout();
}

// Arrow bounds are relative to the container, so the container's clipped screen position is added.
// out is left untouched for a null arrow.
void CVerticalContainerWidget::GetArrowRect(SG_Presenter* arrow, CRect* out) {
  if (arrow == nullptr || out == nullptr) return;
  CRect bounds;
  arrow->GetBounds(&bounds);
  CRect screen;
  GetScreenRect(&screen);
  *out = MakeRect(bounds.x + screen.x, bounds.y + screen.y, bounds.w, bounds.h);
}

void CVerticalContainerWidget::GetUpArrowRect(CRect* out) { GetArrowRect(m_pUpArrow, out); }

void CVerticalContainerWidget::GetDownArrowRect(CRect* out) { GetArrowRect(m_pDownArrow, out); }

void CVerticalContainerWidget::MapToParent(CWidget* child, CRect* outRootRect, i32* outParentX, i32* outParentY,
                                           i32* outX, i32* outY) {
  // The base walks the ancestors with the same child pointer, so a call started by the bar still
  // reaches this override with child equal to the bar.
  CContainerWidget::MapToParent(child, outRootRect, outParentX, outParentY, outX, outY);
  // The bar lies in the container's own frame, not in the scrolled one.
  if (child != nullptr && child == m_pScrollBar) {
    *outX += m_scrollX;
    *outY += m_scrollY;
  }
}

// Pass 1 stops at the first child that ends below the inner bottom, if a scroll indicator exists,
// and marks overflow; pass 2 lays out every child again. Without overflow, pass 2 shifts the stack
// by AlignY over the total measured in pass 1. That shift keeps the last child inside, so the
// assertion can only fire in pass 1.
void CVerticalContainerWidget::Layout() {
  const i32 width = m_rect.w;
  const i32 height = m_rect.h;
  i32 screenHeight = 0;
  GetTargetSize(nullptr, &screenHeight);
  const i32 fillHeight = screenHeight * 3 / 4 > 0 ? screenHeight * 3 / 4 : 0;
  const bool indicator = HasScrollIndicator();
  // Reset so that pass 1 uses the full width and detects overflow afresh.
  m_overflow = 0;
  i32 total = 0;
  for (i32 pass = 1; pass <= 2; ++pass) {
    i32 y = m_marginTop;
    // With Align_Bottom, height 300 and a total of 200, children start 100 lower.
    if (pass == 2 && m_overflow == 0) y += AlignY(0, height, total);
    for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
      i32 w = width - 2 * m_marginH;
      if (m_overflow != 0 && m_pScrollBar != nullptr) w -= m_pScrollBar->GetThickness();
      // Provisional rectangle with the whole inner height, so that GetContentHeight below lays the
      // child out for this width before its height is read.
      c->SetRect(MakeRect(m_marginH, y, w, height - m_marginTop - m_marginV));
      i32 h = c->GetContentHeight();
      // A negative content height means fill and takes three quarters of the target height, for
      // example 240 on a 320-high target.
      if (h < 0) h = fillHeight;
      c->SetRect(MakeRect(m_marginH, y, w, h));
      y += h;
      // Overflow is only recorded when an indicator can show it; without one, children simply run
      // past the bottom.
      if (indicator && m_overflow == 0 && y > height - m_marginV) {
        ASSERT_TEXT(pass == 1, "pass == 1");
        m_overflow = 1;
        break;
      }
    }
    // After a pass-1 break this is only a partial height, but pass 2 replaces it with the full
    // stack height plus the bottom margin.
    total = y + m_marginV;
  }

  // The bar is re-parented on every layout and kept out of focus and selection. It is enabled and
  // shown only while content overflows, and then runs down the right edge between the margins.
  if (m_pScrollBar != nullptr) {
    CSliderWidget* bar = m_pScrollBar;
    bar->SetParent(this);
    bar->SetFocusable(false);
    bar->SetSelectable(false);
    if (m_overflow != 0) {
      const i32 t = bar->GetThickness();
      bar->SetEnabled(true);
      bar->SetVisible(true);
      bar->SetRect(MakeRect(width - t, m_marginTop, t, height - m_marginTop - m_marginV));
      bar->UpdateLayout();
    } else {
      bar->SetEnabled(false);
      bar->SetVisible(false);
    }
  }

  RestoreChildFocus();
  // Width is reported as WidgetSize_Fill; height is the stacked total, which Draw uses for scroll
  // ranges.
  m_contentWidth = WidgetSize_Fill;
  m_contentHeight = total;
}

void CVerticalContainerWidget::Draw() {
  CContainerWidget::Draw();
  // The bar gets position m_scrollY, range content height minus view height, and the view height
  // as its page, so content 500 in a 300-high view gives range 200.
  if (m_overflow != 0 && m_pScrollBar != nullptr) {
    TouchPaintSurface(CPaintContext::GetInstance());
    m_pScrollBar->SetScrollValues(m_scrollY, m_contentHeight - m_rect.h, m_rect.h);
    m_pScrollBar->RequestRepaint();
    m_pScrollBar->Paint();
  }
  if (m_pUpArrow != nullptr && m_pDownArrow != nullptr) DrawArrows();
}

// Runs only when both arrows exist. With overflow, the arrows sit half their bounds height above
// the container's top and below its bottom. Otherwise they frame the first select-group child, and
// if there is none, nothing is drawn.
void CVerticalContainerWidget::DrawArrows() {
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d == nullptr) return;
  // The clip is saved and widened to the full target so arrows outside the container's rectangle
  // show, then restored at the end.
  const CRect* current = g2d->GetClipRect();
  const CRect saved = current != nullptr ? *current : CRect();
  i32 sw = 0;
  i32 sh = 0;
  GetTargetSize(&sw, &sh);
  const CRect screen = MakeRect(0, 0, sw, sh);
  g2d->SetClipRect(&screen);

  const i32 midX = m_rect.w / 2;
  bool placed = false;
  if (m_overflow != 0) {
    const i32 top = m_rect.y;
    m_pUpArrow->SetPosition(static_cast<i16>(midX), static_cast<i16>(top - (BoundsHeight(m_pUpArrow) >> 1)));
    m_pDownArrow->SetPosition(static_cast<i16>(midX),
                              static_cast<i16>(top + m_rect.h + (BoundsHeight(m_pDownArrow) >> 1)));
    placed = true;
  } else {
    for (CUIWidget* c = GetFirstChild(); c != nullptr; c = GetNextChild(c)) {
      // Only the first matching child is framed.
      if (c->GetClassId() != kSelectGroupClassId) continue;
      const CRect r = *c->GetRect();
      const i32 half = BoundsHeight(m_pUpArrow) >> 1;
      m_pUpArrow->SetPosition(static_cast<i16>(midX), static_cast<i16>(r.y - half));
      m_pDownArrow->SetPosition(static_cast<i16>(midX), static_cast<i16>(r.y + r.h + half));
      placed = true;
      break;
    }
  }
  if (placed) {
    // With the flag set, the up arrow shows only when scrolled below the top, and the down arrow
    // only while more content lies below. Content 500, view 300 and scrollY 200 hides the down
    // arrow.
    const bool onlyScrollable = m_arrowsOnlyWhenScrollable != 0;
    if (!onlyScrollable || m_scrollY != 0) m_pUpArrow->DrawAtPosition();
    if (!onlyScrollable || m_scrollY < m_contentHeight - m_rect.h) m_pDownArrow->DrawAtPosition();
  }
  g2d->SetClipRect(&saved);
}

// Always reports true, whatever the base returns.
bool CVerticalContainerWidget::OnUpdate(u32 elapsedMs) {
  CContainerWidget::OnUpdate(elapsedMs);
  if (m_pUpArrow != nullptr) m_pUpArrow->Update(elapsedMs);
  if (m_pDownArrow != nullptr) m_pDownArrow->Update(elapsedMs);
  return true;
}

/*
 * Draws two softkey labels, each an image or font text, at the edges of a bar, and turns taps on
 * them into key-release messages. The action and back setters write into whichever key ActionKey
 * and BackKey return. Layout places both keys with PlaceKey and reports the bar's size: the wider
 * key across a vertical bar, the taller key across a horizontal one. Draw paints the background
 * and both keys unless the app properties disabled the bar. OnMouse records which key a press
 * landed on and posts that key only when the release falls on the same key, widened by a
 * tolerance.
 */
#include "CSoftkeyWidget.h"

#include "CAppProperties.h"
#include "CDrawUtil.h"
#include "CFont.h"
#include "CGameConfig.h"
#include "CMathFixed.h"
#include "CPaintContext.h"
#include "CRenderSurface.h"
#include "Debug.h"
#include "EventIds.h"
#include "ICGraphics2d.h"
#include "KeyCodes.h"

namespace {

bool IsLeftPosition(i32 p) { return p == SOFTKEY_POSITION_TOP_LEFT || p == SOFTKEY_POSITION_BOTTOM_LEFT; }
bool IsTopPosition(i32 p) { return p == SOFTKEY_POSITION_TOP_LEFT || p == SOFTKEY_POSITION_TOP_RIGHT; }

// The per-device distance of a label from the screen edge.
i32 Edge(bool left) {
  const CGameConfig* config = CGameConfig::GetInstance();
  // Zero when no game config exists.
  return config != nullptr ? config->GetSoftkeyX(left) : 0;
}

// Used to centre a key across the short side of the bar.
i32 Half(i32 v) { return CMathFixed::Mul(v, 0x8000); }

}  // namespace

CSoftkeyWidget::CSoftkeyWidget()
    : CUIWidget(ClassId_CSoftkeyWidget),
      m_imageOffsetX(0),
      m_imageOffsetY(0),
      m_leftPosition(SOFTKEY_POSITION_BOTTOM_LEFT),
      m_rightPosition(SOFTKEY_POSITION_BOTTOM_RIGHT),
      m_actionOnRight(1),
      m_shown(1),
      m_offset(0),
      m_leftPressed(0),
      m_rightPressed(0) {
  // Without app properties the defaults stand: action key on the right, bar shown, no offset.
  if (const CAppProperties* props = CAppProperties::GetInstance()) {
    m_actionOnRight = props->GetBool("Vex-Softkey-Reverse") ? 0 : 1;
    m_shown = props->GetBool("Vex-Softkey-Disable") ? 0 : 1;
    m_offset = props->GetInt("Vex-Softkey-Offset");
  }
}

CSoftkeyWidget::~CSoftkeyWidget() {}

void CSoftkeyWidget::SetActionImage(ICRenderSurface* image) {
  ActionKey().image = image;
  InvalidateLayout();
}

void CSoftkeyWidget::SetActionFont(CFont* font) {
  ActionKey().font = font;
  InvalidateLayout();
}

void CSoftkeyWidget::SetActionText(const char16_t* text) {
  ActionKey().text = text;
  InvalidateLayout();
}

void CSoftkeyWidget::SetBackImage(ICRenderSurface* image) {
  BackKey().image = image;
  InvalidateLayout();
}

void CSoftkeyWidget::SetBackFont(CFont* font) {
  BackKey().font = font;
  InvalidateLayout();
}

void CSoftkeyWidget::SetBackText(const char16_t* text) {
  BackKey().text = text;
  InvalidateLayout();
}

void CSoftkeyWidget::SetLeftPosition(i32 position) {
  m_leftPosition = position;
  InvalidateLayout();
}

void CSoftkeyWidget::SetRightPosition(i32 position) {
  m_rightPosition = position;
  InvalidateLayout();
}

// An image takes precedence over text. A key with neither keeps an empty rect, so it is never hit
// and Layout counts it as zero size.
void CSoftkeyWidget::PlaceKey(Key* key, i32 position, i32 width, i32 height) {
  key->rect.SetEmpty();
  i32 w = 0;
  i32 h = 0;
  if (key->image != nullptr) {
    GetImageSize(key->image, &w, &h);
  } else if (key->font != nullptr && key->text != nullptr) {
    w = key->font->MeasureText(key->text, -1, -1, nullptr);
    h = key->font->GetHeight();
  } else {
    return;
  }
  i32 x = 0;
  i32 y = 0;
  // A bar wider than tall places keys along x, with left positions at the left edge and the others
  // flush right; otherwise keys go along y, with top positions at the top. Example: width 240, key
  // width 40, offset 2 and right edge 3 give x = 240 - 40 - 2 - 3 = 195.
  if (width > height) {
    x = IsLeftPosition(position) ? m_offset + Edge(true) : width - w - m_offset - Edge(false);
    y = Half(height) - Half(h);
  } else {
    y = IsTopPosition(position) ? m_offset + Edge(true) : height - h - m_offset - Edge(false);
    x = Half(width) - Half(w);
  }
  key->rect.Set(static_cast<i16>(x), static_cast<i16>(y), static_cast<i16>(w), static_cast<i16>(h));
}

void CSoftkeyWidget::Layout() {
  const i32 l = m_leftPosition;
  const i32 r = m_rightPosition;
  // Only four pairs pass the assertion; each pair names two corners that share one screen edge,
  // with the left key first in a fixed turning order.
  const bool bottom = l == SOFTKEY_POSITION_BOTTOM_LEFT && r == SOFTKEY_POSITION_BOTTOM_RIGHT;
  const bool right = l == SOFTKEY_POSITION_BOTTOM_RIGHT && r == SOFTKEY_POSITION_TOP_RIGHT;
  const bool top = l == SOFTKEY_POSITION_TOP_RIGHT && r == SOFTKEY_POSITION_TOP_LEFT;
  const bool left = l == SOFTKEY_POSITION_TOP_LEFT && r == SOFTKEY_POSITION_BOTTOM_LEFT;
  ASSERT_TEXT(bottom || right || top || left,
              "( m_leftPosition == SOFTKEY_POSITION_BOTTOM_LEFT && m_rightPosition == SOFTKEY_POSITION_BOTTOM_RIGHT ) || "
              "( m_leftPosition == SOFTKEY_POSITION_BOTTOM_RIGHT && m_rightPosition == SOFTKEY_POSITION_TOP_RIGHT ) || "
              "( m_leftPosition == SOFTKEY_POSITION_TOP_RIGHT && m_rightPosition == SOFTKEY_POSITION_TOP_LEFT ) || "
              "( m_leftPosition == SOFTKEY_POSITION_TOP_LEFT && m_rightPosition == SOFTKEY_POSITION_BOTTOM_LEFT )");
  PlaceKey(&m_left, m_leftPosition, m_rect.w, m_rect.h);
  PlaceKey(&m_right, m_rightPosition, m_rect.w, m_rect.h);
  // A vertical bar, on the right or left edge, fills the height; a horizontal bar fills the width.
  if (right || left) {
    m_contentWidth = m_left.rect.w > m_right.rect.w ? m_left.rect.w : m_right.rect.w;
    m_contentHeight = WidgetSize_Fill;
  } else {
    m_contentWidth = WidgetSize_Fill;
    m_contentHeight = m_left.rect.h > m_right.rect.h ? m_left.rect.h : m_right.rect.h;
  }
}

// The x offset applies only to images and comes from the caller, while the y offset is shared by
// both keys.
void CSoftkeyWidget::DrawKey(const Key& key, i32 imageOffsetX) {
  CPaintContext* context = CPaintContext::GetInstance();
  if (key.image != nullptr) {
    TouchPaintSurface(context);
    BlitImageAt(key.image, key.rect.x + imageOffsetX, key.rect.y + m_imageOffsetY);
  } else if (key.font != nullptr && key.text != nullptr) {
    TouchPaintSurface(context);
    key.font->DrawText(key.text, -1, key.rect.x, key.rect.y, -1, -1);
  }
}

void CSoftkeyWidget::Draw() {
  if (m_shown == 0) return;
  if (!IsTransparent()) {
    TouchPaintSurface(CPaintContext::GetInstance());
    FillRectColor(0, 0, m_rect.w, m_rect.h, m_bgColor);
  }
  DrawKey(m_left, m_imageOffsetX);
  // The right key gets the negated x offset, so both images move the same distance in mirrored
  // directions.
  DrawKey(m_right, -m_imageOffsetX);
}

bool CSoftkeyWidget::OnMouse(u32 id, uptr, uptr p2) {
  ASSERT(id == EventId_MouseMove || id == EventId_MouseButtonDown || id == EventId_MouseButtonUp ||
         id == EventId_MouseButtonDoubleClick);
  if (!IsEnabled() || !IsVisible()) return false;
  i32 x = 0;
  i32 y = 0;
  UnpackPoint(p2, &x, &y);
  // A press or release outside the widget clears both pressed flags, so a release elsewhere
  // cancels the tap; a move outside leaves the flags alone.
  if (!HitTest(x, y)) {
    if (id == EventId_MouseButtonDown || id == EventId_MouseButtonUp) {
      m_leftPressed = 0;
      m_rightPressed = 0;
    }
    Invalidate();
    return false;
  }
  // The point in the widget's own coordinates: from its top-left, which
  // lies before the screen rectangle's when the parent clips the widget.
  i32 originX = 0;
  i32 originY = 0;
  GetScreenOrigin(&originX, &originY);
  const i32 lx = x - originX;
  const i32 ly = y - originY;
  bool handled = false;
  // A press focuses and selects the bar and arms at most one key, with the left key tested first.
  if (id == EventId_MouseButtonDown) {
    SetFocused(true);
    SetSelected(true);
    m_leftPressed = 0;
    m_rightPressed = 0;
    if (RectHasPoint(m_left.rect, lx, ly)) {
      m_leftPressed = 1;
    } else if (RectHasPoint(m_right.rect, lx, ly)) {
      m_rightPressed = 1;
    }
    handled = true;
  } else if (id == EventId_MouseButtonUp) {
    // The release areas grow by kTapTolerance on every side, so a slightly drifting touch still
    // fires the key armed by the press. The left key always posts SOFT1 and the right key SOFT2.
    CRect leftArea = m_left.rect;
    CRect rightArea = m_right.rect;
    leftArea.InsetAll(-kTapTolerance);
    rightArea.InsetAll(-kTapTolerance);
    if (m_leftPressed != 0 && RectHasPoint(leftArea, lx, ly)) {
      PostMessage(EventId_KeyReleased, KEYCODE_SOFT1, 0);
    } else if (m_rightPressed != 0 && RectHasPoint(rightArea, lx, ly)) {
      PostMessage(EventId_KeyReleased, KEYCODE_SOFT2, 0);
    }
    // The flags are cleared after every release, so each press fires at most once.
    m_leftPressed = 0;
    m_rightPressed = 0;
    handled = true;
  }
  // A move inside the widget still repaints but is reported as unhandled.
  Invalidate();
  return handled;
}

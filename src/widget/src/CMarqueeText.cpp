/*
 * Scrolls one line of text back and forth inside a rectangle when the text is wider than the
 * rectangle. Update runs a state machine: placed, a hold at the start, scroll out to the left, a
 * hold at the end, scroll back, and then placed again. SetText measures the text and derives the
 * speed from the font; Draw clips to the rectangle and draws the text at m_scrollX.
 */
#include "CMarqueeText.h"

#include "CFont.h"
#include "ICGraphics2d.h"

namespace {

// Steps of the scroll out and back: elapsed / ((speed * factor) >> 16).
constexpr i32 kScrollOutFactor = 100;
constexpr i32 kScrollBackFactor = 20;

}  // namespace

CMarqueeText::CMarqueeText()
    : m_pFont(nullptr),
      m_rect(),
      m_elapsed(0),
      m_state(State_Placed),
      m_pText(nullptr),
      m_textWidth(0),
      m_speed(0),
      m_scrollX(0),
      m_textY(0) {}

CMarqueeText::~CMarqueeText() {}

void CMarqueeText::SetText(CFont* font, const char16_t* text) {
  m_pFont = font;
  m_pText = text;
  m_textWidth = font != nullptr && text != nullptr ? font->MeasureText(text, -1, -1, nullptr) : 0;
  if (font != nullptr) {
    // A font without an "n" scrolls as if it were one pixel wide.
    i32 n = font->MeasureText(u"n", -1, -1, nullptr);
    if (n < 1) n = 1;
    // m_speed is 15 divided by the width of "n", as a 16.16 fixed-point value. Example: n = 6
    // gives 163840, so StepDivisor gives 250 when scrolling out and 50 when scrolling back.
    m_speed = (15 << 16) / n;
  }
}

void CMarqueeText::SetRect(const CRect& rect) {
  m_rect = rect;
  // While the text is moving, a new rect does not reset the position.
  if (m_state == State_Placed) m_scrollX = rect.x;
}

void CMarqueeText::Restart() {
  m_state = State_Placed;
  m_elapsed = 0;
  // The next Update in the placed state sets m_scrollX back to m_rect.x.
  m_scrollX = 0;
}

void CMarqueeText::Reset() {
  m_textWidth = 0;
  Restart();
}

i32 CMarqueeText::StepDivisor(i32 factor) const {
  // Fonts whose "n" is so wide that the divisor would be 0 move one pixel
  // per millisecond.
  const i64 k = (static_cast<i64>(m_speed) * factor) >> 16;
  return k >= 1 ? static_cast<i32>(k) : 1;
}

void CMarqueeText::Update(u32 dt) {
  m_elapsed += dt;
  const i64 left = m_rect.x;
  const i64 right = static_cast<i64>(m_rect.x) + m_rect.w;
  switch (m_state) {
    case State_Placed:
      m_scrollX = m_rect.x;
      // Text no wider than the rect stays still at the left edge.
      if (m_textWidth > m_rect.w) {
        m_elapsed = 0;
        m_state = State_HoldStart;
      }
      break;
    case State_HoldStart:
      if (m_elapsed > kHoldMs) {
        m_state = State_ScrollOut;
        m_elapsed = 0;
      }
      break;
    case State_ScrollOut: {
      // The distance taken on each Update is the total time since the state began, divided by the
      // divisor.
      const i64 x = m_scrollX - static_cast<i64>(m_elapsed / static_cast<u32>(StepDivisor(kScrollOutFactor)));
      if (x + m_textWidth < right) {
        // Once the text's right end passes the rect's right edge, it is snapped flush with that
        // edge.
        m_scrollX = static_cast<i32>(right - m_textWidth);
        m_state = State_HoldEnd;
        m_elapsed = 0;
      } else {
        m_scrollX = static_cast<i32>(x);
      }
      break;
    }
    case State_HoldEnd:
      if (m_elapsed > kHoldMs) {
        m_state = State_ScrollBack;
        m_elapsed = 0;
      }
      break;
    case State_ScrollBack: {
      const i64 x = m_scrollX + static_cast<i64>(m_elapsed / static_cast<u32>(StepDivisor(kScrollBackFactor)));
      if (x > left) {
        // Past the left edge the marquee restarts, and Update(0) places it at once and re-arms the
        // hold.
        Restart();
        Update(0);
      } else {
        m_scrollX = static_cast<i32>(x);
      }
      break;
    }
    default:
      break;
  }
}

void CMarqueeText::Draw() {
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  if (g2d == nullptr || m_pFont == nullptr || m_pText == nullptr) return;
  // The caller's clip rect is restored after drawing.
  const CRect saved = *g2d->GetClipRect();
  g2d->SetClipRect(&m_rect);
  m_pFont->DrawText(m_pText, -1, m_scrollX, m_textY, -1, -1);
  g2d->SetClipRect(&saved);
}

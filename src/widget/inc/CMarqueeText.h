#pragma once
// A one-line text ticker (not a widget) that shows its text inside a clip
// rectangle and, when the text is wider than the rectangle, scrolls it: it
// holds the start for two seconds, scrolls left (speeding up) until the end
// of the text meets the right edge, holds two seconds, scrolls back five
// times faster, and starts again. The speed follows the width of the font's
// "n". Screens call Update from their update and SetRect, SetTextY, SetText
// and Draw from their paint; SetText with the same text does not restart
// the ticker.
//
// The font and the text are not owned (the text is not copied).
//
// UI thread only.
#include "CRect.h"
#include "SvTypes.h"

class CFont;

class CMarqueeText {
 public:
  // States of the ticker.
  enum State : u32 {
    State_Placed = 0,      // at the rectangle's x; a long text moves on at once
    State_HoldStart = 1,
    State_ScrollOut = 2,
    State_HoldEnd = 3,
    State_ScrollBack = 4,
  };
  // How long the ticker rests at either end, in milliseconds (it moves on
  // at the first update after it).
  static constexpr u32 kHoldMs = 2000;

  CMarqueeText();
  virtual ~CMarqueeText();

  CMarqueeText(const CMarqueeText&) = delete;
  CMarqueeText& operator=(const CMarqueeText&) = delete;

  // Stores both and measures the text (width 0 without a text or a font);
  // the speed comes from the width of "n" in the font.
  void SetText(CFont* font, const char16_t* text);
  // The clip rectangle; while placed, the text starts at its x.
  void SetRect(const CRect& rect);
  void SetTextY(i32 y) { m_textY = y; }
  // Back to the placed state.
  void Restart();
  // Forgets the text width, then Restart.
  void Reset();
  // Advances the ticker by dt milliseconds.
  void Update(u32 dt);
  // Draws the text at (scroll x, text y) clipped to the rectangle; the
  // renderer's clip rectangle is restored afterwards. Nothing without a
  // font or a text.
  void Draw();

  u32 GetState() const { return m_state; }
  i32 GetScrollX() const { return m_scrollX; }
  i32 GetTextWidth() const { return m_textWidth; }
  const CRect& GetRect() const { return m_rect; }

 private:
  // The divisor of a scroll step: elapsed / k pixels per update.
  i32 StepDivisor(i32 factor) const;

  CFont* m_pFont;  // not owned
  CRect m_rect;
  u32 m_elapsed;
  u32 m_state;
  const char16_t* m_pText;  // not owned
  i32 m_textWidth;
  i32 m_speed;  // 16.16
  i32 m_scrollX;
  i32 m_textY;
};

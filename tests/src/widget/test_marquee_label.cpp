// The text ticker (its states over time, what makes it scroll, the fonts
// that set its speed, drawing clipped to its rectangle) and the label.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CLabelWidget.h"
#include "CMarqueeText.h"
#include "ICGraphics2d.h"
#include "WidgetTestSupport.h"

using namespace widgettest;

namespace {

// A fixed-width font whose "n" has a width of its own.
class CNFont : public CFixedFont {
 public:
  explicit CNFont(i32 n) : m_n(n) {}
  i32 MeasureText(const char16_t* text, i32 length, i32 limit, i32* count) const override {
    if (text != nullptr && std::u16string(text) == u"n") return m_n;
    return CFixedFont::MeasureText(text, length, limit, count);
  }
  i32 m_n;
};

class MarqueeTest : public WidgetFixture {};

const char16_t kLong[] = u"abcdefghijklmno";  // 90 pixels

std::vector<i16> Values(const CRect& r) { return {r.x, r.y, r.w, r.h}; }

}  // namespace

TEST_F(MarqueeTest, HoldsScrollsOutHoldsAndScrollsBack) {
  CFixedFont font;  // "n" is 6 wide: steps of elapsed / 250 out, / 50 back
  CMarqueeText m;
  m.SetText(&font, kLong);
  m.SetRect(Rect(10, 0, 60, 10));
  EXPECT_EQ(m.GetTextWidth(), 90);
  EXPECT_EQ(m.GetScrollX(), 10);
  struct Step {
    u32 dt;
    u32 state;
    i32 x;
  };
  std::vector<Step> steps = {{0, 1, 10}, {2000, 1, 10}, {1, 2, 10}};
  // Scrolling out speeds up: nothing for the first 240 ms, then 1, 2, 3
  // pixels a step, until the end of the text meets the right edge (70).
  for (int i = 0; i < 6; ++i) steps.push_back({40, 2, 10});
  for (i32 x : {9, 8, 7, 6, 5, 4, 2, 0, -2, -4, -6, -8, -11, -14, -17, -20}) steps.push_back({40, 2, x});
  steps.push_back({40, 3, -20});
  steps.push_back({2000, 3, -20});
  steps.push_back({1, 4, -20});
  // Back five times faster; past the start it jumps there and holds again.
  for (i32 x : {-20, -19, -17, -14, -10, -6, -1, 5}) steps.push_back({40, 4, x});
  steps.push_back({40, 1, 10});
  for (size_t i = 0; i < steps.size(); ++i) {
    m.Update(steps[i].dt);
    EXPECT_EQ(m.GetState(), steps[i].state) << "step " << i;
    EXPECT_EQ(m.GetScrollX(), steps[i].x) << "step " << i;
  }
}

TEST_F(MarqueeTest, OnlyATextWiderThanTheRectangleScrolls) {
  CFixedFont font;
  const struct {
    const char16_t* text;
    i16 width;
    bool scrolls;
  } cases[] = {{u"abcdefghij", 60, false}, {u"abc", 60, false}, {u"abcdefghij", 59, true}, {nullptr, 0, false}};
  for (const auto& c : cases) {
    CMarqueeText m;
    m.SetRect(Rect(4, 0, c.width, 10));
    m.SetText(&font, c.text);
    for (int i = 0; i < 200; ++i) m.Update(40);
    EXPECT_EQ(m.GetState() != CMarqueeText::State_Placed, c.scrolls) << c.width;
    if (!c.scrolls) {
      EXPECT_EQ(m.GetScrollX(), 4);
    }
  }
}

TEST_F(MarqueeTest, SettersWhileRunningAndReset) {
  CFixedFont font;
  CMarqueeText m;
  m.SetText(&font, kLong);
  m.SetRect(Rect(10, 0, 60, 10));
  m.Update(0);
  m.Update(2001);
  for (int i = 0; i < 8; ++i) m.Update(40);
  ASSERT_EQ(m.GetState(), CMarqueeText::State_ScrollOut);
  const i32 x = m.GetScrollX();
  EXPECT_LT(x, 10);
  // A screen sets rectangle and text again in every paint: the ticker
  // goes on where it is.
  m.SetRect(Rect(12, 0, 60, 10));
  m.SetText(&font, kLong);
  EXPECT_EQ(m.GetState(), CMarqueeText::State_ScrollOut);
  EXPECT_EQ(m.GetScrollX(), x);
  // Restart keeps the width; Reset forgets it until the text is set again.
  m.Restart();
  EXPECT_EQ(m.GetState(), CMarqueeText::State_Placed);
  EXPECT_EQ(m.GetScrollX(), 0);
  m.Update(10);
  EXPECT_EQ(m.GetState(), CMarqueeText::State_HoldStart);
  EXPECT_EQ(m.GetScrollX(), 12);
  m.Reset();
  EXPECT_EQ(m.GetTextWidth(), 0);
  m.Update(10);
  EXPECT_EQ(m.GetState(), CMarqueeText::State_Placed);
  EXPECT_EQ(m.GetScrollX(), 12);
  m.SetRect(Rect(3, 0, 60, 10));
  EXPECT_EQ(m.GetScrollX(), 3);
}

TEST_F(MarqueeTest, FontsOfAnyNWidthScrollACycle) {
  // No "n" at all, an ordinary one, and one so wide that the step divisor
  // would be 0: each goes out, back and holds at the start again.
  for (i32 n : {0, 6, 400, 100000}) {
    CNFont font(n);
    CMarqueeText m;
    m.SetText(&font, kLong);
    m.SetRect(Rect(0, 0, 30, 10));
    std::vector<u32> states;
    for (int i = 0; i < 2000 && (states.empty() || states.back() != CMarqueeText::State_HoldStart ||
                                 states.size() < 3);
         ++i) {
      m.Update(40);
      if (states.empty() || states.back() != m.GetState()) states.push_back(m.GetState());
    }
    EXPECT_EQ(states, (std::vector<u32>{1, 2, 3, 4, 1})) << n;
    EXPECT_EQ(m.GetScrollX(), 0) << n;
  }
}

TEST_F(MarqueeTest, DrawsClippedToItsRectangle) {
  CFixedFont font;
  font.m_ink = 0xFFFF0000;
  CMarqueeText m;
  m.SetRect(Rect(10, 5, 20, 10));
  m.SetTextY(5);
  m.SetText(&font, kLong);
  m_graphics->SetClearColor(0xFF000000u);
  m_graphics->Clear(GraphicsClear_Color);
  ICGraphics2d* g2d = ICGraphics2d::GetInstance();
  m_g2d->BeginRendering();
  const CRect before = *g2d->GetClipRect();
  m.Draw();
  EXPECT_EQ(Values(*g2d->GetClipRect()), Values(before));
  m_g2d->EndRendering();
  EXPECT_EQ(font.m_drawn, (std::vector<CFixedFont::Drawn>{{kLong, 10, 5}}));
  const struct {
    u32 x, y, rgb;
  } pixels[] = {{10, 5, 0xFF0000}, {28, 14, 0xFF0000}, {9, 5, 0}, {31, 5, 0}, {40, 5, 0}, {12, 15, 0}};
  for (const auto& p : pixels) EXPECT_EQ(Pixel(p.x, p.y), p.rgb) << p.x << ", " << p.y;
  // Without a font nothing is drawn.
  CMarqueeText empty;
  empty.SetText(nullptr, kLong);
  empty.Draw();
  EXPECT_EQ(empty.GetTextWidth(), 0);
}

TEST_F(MarqueeTest, LabelPlacesOneLineByItsAlignment) {
  UseRecorder();
  CFixedFont font;
  const struct {
    u32 alignment;
    i32 x, y;
  } cases[] = {{Align_Left | Align_Top, 0, 0},
               {Align_HCenter | Align_VCenter, 14, 10},
               {Align_Right | Align_Bottom, 28, 20}};
  for (const auto& c : cases) {
    CLabelWidget label;
    label.SetFont(&font);
    label.SetText(u"ab");
    label.SetRect(Rect(0, 0, 40, 30));
    label.SetAlignment(c.alignment);
    label.SetTransparent(true);
    EXPECT_EQ(label.GetContentWidth(), 12);
    EXPECT_EQ(label.GetContentHeight(), CFixedFont::kHeight);
    font.m_drawn.clear();
    EXPECT_TRUE(PaintFrame(&label));
    EXPECT_EQ(font.m_drawn, (std::vector<CFixedFont::Drawn>{{u"ab", c.x, c.y}}));
  }
}

TEST_F(MarqueeTest, LabelBackgroundAndMissingFontOrText) {
  UseRecorder();
  CFixedFont font;
  const struct {
    const char* name;
    CFont* font;
    const char16_t* text;
    bool focused, transparent;
    u32 fill;  // 0: none
    size_t texts;
  } cases[] = {
      {"plain", &font, u"ab", false, false, 0xFF000001, 1},
      {"focused", &font, u"ab", true, true, 0xFF00A7C7, 1},
      {"transparent", &font, u"ab", false, true, 0, 1},
      {"no font", nullptr, u"ab", false, false, 0xFF000001, 0},
      {"no text", &font, nullptr, false, false, 0xFF000001, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CLabelWidget label;
    label.SetFont(c.font);
    label.SetText(c.text);
    label.SetRect(Rect(1, 2, 30, 12));
    label.SetColors(0xFF000001, 0xFFFFFFFF, 0xFF00A7C7);
    label.SetFocusable(true);
    label.Focus(c.focused);
    label.SetTransparent(c.transparent);
    if (c.texts == 0) {
      EXPECT_EQ(label.GetContentWidth(), 0);
      EXPECT_EQ(label.GetContentHeight(), 0);
    }
    Draws().clear();
    font.m_drawn.clear();
    EXPECT_TRUE(PaintFrame(&label));
    const std::vector<std::vector<i32>> fill = {{1, 2, 30, 12}};
    EXPECT_EQ(Fills(), c.fill != 0 ? fill : std::vector<std::vector<i32>>{});
    if (c.fill != 0) {
      EXPECT_EQ(Draws()[0].color, c.fill);
    }
    EXPECT_EQ(font.m_drawn.size(), c.texts);
  }
}

// The image and text widgets against a renderer that records draws and a
// font of fixed-width glyphs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CImageWidget.h"
#include "CTextWidget.h"
#include "RSBFormat.h"
#include "WidgetTestSupport.h"

using namespace widgettest;
using fonttest::Draw;

namespace {

// Each test paints into the recording renderer, so Fills and Blits work and no software renderer
// exists.
class ImageTextTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    UseRecorder();
  }
};

}  // namespace

// A 40 x 10 image inside a 100 x 20 widget at (3, 4): centring adds (100 - 40) / 2 = 30 and (20 -
// 10) / 2 = 5, and right-bottom alignment adds 60 and 10.
TEST_F(ImageTextTest, ImageIsAlignedInsideTheWidget) {
  auto image = fonttest::MakeSurface(40, 10, RSBFormat_R5G6B5);
  ASSERT_NE(image, nullptr);
  const struct {
    u32 alignment;
    i32 x, y;  // where the image lands on the screen
  } cases[] = {{Align_HCenter | Align_VCenter, 3 + 30, 4 + 5},
               {Align_Left | Align_Top, 3, 4},
               {Align_Right | Align_Bottom, 3 + 60, 4 + 10}};
  for (const auto& c : cases) {
    CImageWidget w;
    w.SetRect(Rect(3, 4, 100, 20));
    // The third colour is the one the focus frame is drawn in, checked at the end of each case.
    w.SetColors(0xFF112233, 0, 0xFFABCDEF);
    w.SetImage(image.get());
    w.SetAlignment(c.alignment);
    EXPECT_EQ(w.GetContentWidth(), 40);
    EXPECT_EQ(w.GetContentHeight(), 10);
    Draws().clear();
    EXPECT_TRUE(PaintFrame(&w));
    // The opaque background covers the widget's whole rectangle and is the first draw, in the
    // first colour.
    EXPECT_EQ(Fills(), (std::vector<std::vector<i32>>{{3, 4, 100, 20}}));
    EXPECT_EQ(Draws()[0].color, 0xFF112233u);
    ASSERT_EQ(Blits().size(), 1u);
    EXPECT_EQ(Blits()[0]->source, image.get());
    EXPECT_EQ(Blits()[0]->tx, c.x);
    EXPECT_EQ(Blits()[0]->ty, c.y);
    EXPECT_TRUE(Blits()[0]->hasRect);
    EXPECT_EQ(Blits()[0]->rect.w, 40);
    // Focused: a one-pixel frame around the image in the focus colour.
    w.SetFocusable(true);
    w.Focus(true);
    // Transparent, so the only fills are the frame's four edges.
    w.SetTransparent(true);
    Draws().clear();
    EXPECT_TRUE(PaintFrame(&w));
    // The frame lies on the image's outermost rows and columns: y + 9 and x + 39 are its last row
    // and column.
    const std::vector<std::vector<i32>> frame = {
        {c.x, c.y, 40, 1}, {c.x, c.y + 9, 40, 1}, {c.x, c.y, 1, 10}, {c.x + 39, c.y, 1, 10}};
    EXPECT_EQ(Fills(), frame);
    EXPECT_EQ(Draws().back().color, 0xFFABCDEFu);
  }
  EXPECT_TRUE(m_recorder->Balanced());
}

TEST_F(ImageTextTest, ImageWithoutAnImageOrWithASourceRectangle) {
  CImageWidget w;
  w.SetRect(Rect(0, 0, 30, 20));
  // Without an image the content size is 0, yet the background is still filled.
  EXPECT_EQ(w.GetContentWidth(), 0);
  EXPECT_EQ(w.GetContentHeight(), 0);
  EXPECT_TRUE(PaintFrame(&w));
  EXPECT_EQ(Fills(), (std::vector<std::vector<i32>>{{0, 0, 30, 20}}));
  EXPECT_TRUE(Blits().empty());
  w.SetTransparent(true);
  Draws().clear();
  EXPECT_TRUE(PaintFrame(&w));
  // Transparent and without an image, nothing at all is drawn.
  EXPECT_TRUE(Draws().empty());

  auto image = fonttest::MakeSurface(16, 16, RSBFormat_R5G6B5);
  w.SetImage(image.get());
  // The 10 x 6 source rectangle sets the content size; centred in 30 x 20 it lands at (30 - 10) /
  // 2 = 10 and (20 - 6) / 2 = 7, and the blit keeps the source offset.
  w.SetSourceRect(4, 2, 10, 6);
  w.SetAlignment(Align_HCenter | Align_VCenter);
  EXPECT_EQ(w.GetContentWidth(), 10);
  EXPECT_EQ(w.GetContentHeight(), 6);
  Draws().clear();
  EXPECT_TRUE(PaintFrame(&w));
  ASSERT_EQ(Blits().size(), 1u);
  EXPECT_EQ(Blits()[0]->tx, 10);
  EXPECT_EQ(Blits()[0]->ty, 7);
  EXPECT_EQ(std::vector<i16>({Blits()[0]->rect.x, Blits()[0]->rect.y, Blits()[0]->rect.w, Blits()[0]->rect.h}),
            std::vector<i16>({4, 2, 10, 6}));
}

TEST_F(ImageTextTest, TextLinesAndTheirLimits) {
  using D = CFixedFont::Drawn;
  // Each word is 24 pixels wide and two words with their space take 54, so at width 40 each line
  // holds one word.
  const char16_t* kFive = u"aaaa bbbb cccc dddd eeee";  // five lines in 40 pixels
  const struct {
    const char* name;
    const char16_t* text;
    i32 width;
    i32 minLines, maxLines;
    u32 alignment;
    i32 height;
    std::vector<D> drawn;
  } cases[] = {
      {"no limits", kFive, 40, -1, -1, Align_Left,
       50, {{u"aaaa", 0, 0}, {u"bbbb", 0, 10}, {u"cccc", 0, 20}, {u"dddd", 0, 30}, {u"eeee", 0, 40}}},
      {"two of five: the second ends in dots", kFive, 40, -1, 2, Align_Left,
       20, {{u"aaaa", 0, 0}, {u"bbb", 0, 10}, {u"...", 18, 10}}},
      {"exactly the maximum: no dots", kFive, 40, -1, 5, Align_Left,
       50, {{u"aaaa", 0, 0}, {u"bbbb", 0, 10}, {u"cccc", 0, 20}, {u"dddd", 0, 30}, {u"eeee", 0, 40}}},
      {"a minimum reserves lines", u"hi", 40, 3, -1, Align_Left, 30, {{u"hi", 0, 0}}},
      {"centred", u"hi", 40, -1, -1, Align_HCenter | Align_VCenter, 10, {{u"hi", 14, 0}}},
      {"centred with dots", kFive, 40, -1, 1, Align_HCenter, 10, {{u"aaa", 2, 0}, {u"...", 20, 0}}},
      {"no room for the dots: none of the line", u"aaaa bbbb", 12, -1, 1, Align_Left, 10,
       {{u"", 0, 0}, {u"...", 0, 0}}},
  };
  CFixedFont font;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTextWidget w;
    w.SetFont(&font);
    w.SetText(c.text);
    w.SetRect(Rect(0, 0, c.width, 60));
    w.SetMinLines(c.minLines);
    w.SetMaxLines(c.maxLines);
    w.SetAlignment(c.alignment);
    w.SetTransparent(true);
    // The width reported is fill; the height is lines times 10, raised to the minimum and capped
    // at the maximum.
    EXPECT_EQ(w.GetContentWidth(), WidgetSize_Fill);
    EXPECT_EQ(w.GetContentHeight(), c.height);
    font.m_drawn.clear();
    EXPECT_TRUE(PaintFrame(&w));
    EXPECT_EQ(font.m_drawn, c.drawn);
  }
}

TEST_F(ImageTextTest, TextIsBrokenAgainWhenWidthTextOrFontChange) {
  CFixedFont font;
  CFixedFont tall;
  CTextWidget w;
  w.SetFont(&font);
  w.SetText(u"aaaa bbbb cccc");
  w.SetRect(Rect(0, 0, 40, 30));
  // At width 40 there are three one-word lines, so 30; at width 60, "aaaa bbbb" (54) fits on one
  // line, so there are two lines and the height is 20.
  EXPECT_EQ(w.GetContentHeight(), 30);
  w.SetRect(Rect(5, 5, 60, 30));  // only the width matters
  EXPECT_EQ(w.GetContentHeight(), 20);
  w.SetText(u"aaaa");
  EXPECT_EQ(w.GetContentHeight(), 10);
  EXPECT_EQ(w.GetLineCount(), 1);
  w.SetFont(nullptr);
  // Without a font every measure drops to 0.
  EXPECT_EQ(w.GetContentHeight(), 0);
  EXPECT_EQ(w.GetLineCount(), 0);
  EXPECT_EQ(w.GetTextWidth(), 0);
  EXPECT_EQ(w.GetLineHeight(), 0);
  w.SetFont(&tall);
  // 24 is the unbroken width of "aaaa": 4 x 6.
  EXPECT_EQ(w.GetTextWidth(), 24);
  EXPECT_EQ(w.GetLineHeight(), CFixedFont::kHeight);
  // A width of 0 holds no line: new text or a new font laid out at it shows
  // nothing, whatever lines the text had before.
  const std::u16string shorter = u"dd";
  for (const bool newFont : {false, true}) {
    SCOPED_TRACE(newFont ? "new font" : "new text");
    w.SetFont(&font);
    w.SetText(u"aaaa bbbb cccc");
    w.SetRect(Rect(0, 0, 40, 30));
    EXPECT_EQ(w.GetContentHeight(), 30);
    if (newFont) {
      w.SetFont(&tall);
    } else {
      w.SetText(shorter.c_str());
    }
    // The zero width comes after the change, so the text is laid out again at a width that holds
    // no line.
    w.SetRect(Rect(0, 0, 0, 30));
    EXPECT_EQ(w.GetContentHeight(), 0);
    EXPECT_EQ(w.GetLineCount(), 0);
    font.m_drawn.clear();
    tall.m_drawn.clear();
    EXPECT_TRUE(PaintFrame(&w));
    EXPECT_TRUE(font.m_drawn.empty());
    EXPECT_TRUE(tall.m_drawn.empty());
  }
}

TEST_F(ImageTextTest, TextBackground) {
  CFixedFont font;
  const struct {
    bool focused;
    bool transparent;
    bool filled;
  } cases[] = {{false, false, true}, {false, true, false}, {true, false, false}};
  for (const auto& c : cases) {
    CTextWidget w;
    w.SetFont(&font);
    w.SetText(u"x");
    w.SetRect(Rect(2, 2, 20, 10));
    w.SetFocusable(true);
    w.Focus(c.focused);
    w.SetTransparent(c.transparent);
    Draws().clear();
    font.m_drawn.clear();
    EXPECT_TRUE(PaintFrame(&w));
    const std::vector<std::vector<i32>> fill = {{2, 2, 20, 10}};
    EXPECT_EQ(Fills(), c.filled ? fill : std::vector<std::vector<i32>>());
    EXPECT_EQ(font.m_drawn.size(), 1u);
  }
}

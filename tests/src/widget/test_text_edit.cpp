// The text field: multi-tap typing in each mode on the update clock, case,
// the maximum length, cursor keys, backspace, the action and back
// notifications, reading the text back, and the field painted on the memory
// target (frame, scrolled text, caret and pending character).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "CTextEditWidget.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "WidgetTestSupport.h"

using namespace widgettest;

namespace {

class TextEditTest : public WidgetFixture {
 protected:
  // Runs the steps on the field: a digit, '*', '#', '<' (left), '>'
  // (right), 'B' (back), 'A' (action), 'U' (up, a key the field has no use
  // for) are key presses; "wN" lets N milliseconds pass. Returns whether
  // each key was handled.
  static std::vector<bool> Run(CTextEditWidget* field, const std::string& steps) {
    // One entry is pushed for each key token only; wait tokens drive the update clock and add
    // nothing, so the result lines up with the keys alone.
    std::vector<bool> handled;
    std::istringstream in(steps);
    std::string token;
    while (in >> token) {
      // Only the first character of a token is examined, apart from a wait's number, which is
      // parsed from the rest of the token.
      if (token[0] == 'w') {
        field->Update(static_cast<u32>(std::stoul(token.substr(1))));
        continue;
      }
      // The cast through u8 keeps a character with its high bit set from sign-extending into a
      // huge key code; digits, '*' and '#' are sent as their own character codes.
      u32 key = static_cast<u8>(token[0]);
      switch (token[0]) {
        case '<': key = KEYCODE_LEFT; break;
        case '>': key = KEYCODE_RIGHT; break;
        case 'B': key = KEYCODE_BACK; break;
        case 'A': key = KEYCODE_ACTION; break;
        case 'U': key = KEYCODE_UP; break;
        default: break;
      }
      handled.push_back(field->DispatchMessage(EventId_KeyPressed, key, 0));
    }
    return handled;
  }
  static std::u16string Text(const CTextEditWidget& field) { return field.GetTextBuffer(); }
};

}  // namespace

// Key 2 cycles a, b, c, 2 and back to a. A character commits once 1000 ms pass after its last tap,
// and the clock adds up across updates: w999 still cycles, while w600 then w400 commits. Each tap
// restarts the wait, so in "7 7 w999 7 w999 7" four taps within the second give s.
TEST_F(TextEditTest, MultiTapTypingOnTheUpdateClock) {
  const struct {
    const char* name;
    u32 mode;
    bool upper, locked;
    i32 maxChars;
    const char16_t* initial;
    const char* steps;
    std::u16string text;
    i32 cursor;
    bool pending;
  } cases[] = {
      {"three taps reach the third letter", 1, false, false, 49, nullptr, "2 2 2", u"c", 1, true},
      {"a fourth tap gives the digit", 1, false, false, 49, nullptr, "2 2 2 2", u"2", 1, true},
      {"a fifth tap starts over", 1, false, false, 49, nullptr, "2 2 2 2 2", u"a", 1, true},
      {"a tap inside the second cycles", 1, false, false, 49, nullptr, "2 w999 2", u"b", 1, true},
      {"a second's pause commits", 1, false, false, 49, nullptr, "2 w600 w400", u"a", 1, false},
      {"a tap after the pause starts anew", 1, false, false, 49, nullptr, "2 w1000 2", u"aa", 2, true},
      {"another key starts the next character", 1, false, false, 49, nullptr, "2 3", u"ad", 2, true},
      {"the pause commits only the last tap", 1, false, false, 49, nullptr, "7 7 w999 7 w999 7", u"s", 1, true},
      {"letters mode cycles the symbols", 3, false, false, 49, nullptr, "1 1 1 1 1 1 1 1 1", u"/", 1, true},
      {"letters mode never gives the digit", 3, false, false, 49, nullptr, "1 1 1 1 1 1 1 1 1 1", u".", 1, true},
      {"letters mode: 0 only commits", 3, false, false, 49, nullptr, "2 0 0", u"a", 1, false},
      {"digits mode types at once", 2, false, false, 49, nullptr, "1 1", u"11", 2, false},
      {"digits mode: 0", 2, false, false, 49, nullptr, "0 9", u"09", 2, false},
      {"locked capitals: star changes nothing", 1, true, true, 49, nullptr, "2 * 2", u"AA", 2, true},
      {"star toggles the case", 1, false, false, 49, nullptr, "2 * 2 * 3", u"aAd", 3, true},
      {"full: a sixth digit changes nothing", 1, false, false, 5, nullptr, "2 3 4 5 6 7", u"adgjm", 5, false},
      {"full: a pending last letter still cycles", 1, false, false, 5, nullptr, "2 3 4 5 6 6", u"adgjn", 5, true},
      {"full: hash changes nothing", 1, false, false, 5, u"abcde", "#", u"abcde", 5, false},
      {"hash types a space", 1, false, false, 49, nullptr, "2 # 2", u"a a", 3, true},
      {"hash in digits mode only commits", 2, false, false, 49, nullptr, "1 # 1", u"11", 2, false},
      {"back deletes before the cursor", 1, false, false, 49, u"AB", "B", u"A", 1, false},
      {"back deletes the pending letter", 1, false, false, 49, u"x", "2 2 B", u"x", 1, false},
      {"left at the start stays and commits", 1, false, false, 49, nullptr, "2 < <", u"a", 0, false},
      {"right at the end stays and commits", 1, false, false, 49, nullptr, "2 >", u"a", 1, false},
      {"typing in the middle", 1, false, false, 49, u"ac", "< 2 2", u"abc", 2, true},
      {"deleting in the middle", 1, false, false, 49, u"abc", "< B", u"ac", 1, false},
      {"a key of no use commits", 1, false, false, 49, nullptr, "2 U 2", u"aa", 2, true},
      {"mode 0 ignores every key", 0, false, false, 49, nullptr, "2 2 # B", u"", 0, false},
  };
  // Each case builds a new field and sets the mode, case, maximum and text before the steps;
  // SetText leaves the cursor at the end, so "<" in "typing in the middle" puts it between a and
  // c.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTextEditWidget field;
    field.SetInputMode(c.mode);
    field.SetCase(c.upper, c.locked);
    field.SetMaxChars(c.maxChars);
    field.SetText(c.initial);
    Run(&field, c.steps);
    EXPECT_EQ(Text(field), c.text);
    EXPECT_EQ(field.GetLength(), static_cast<i32>(c.text.size()));
    EXPECT_EQ(field.GetCursor(), c.cursor);
    EXPECT_EQ(field.IsPending(), c.pending);
  }
}

TEST_F(TextEditTest, WhichKeysAreHandled) {
  const struct {
    u32 mode;
    const char* steps;
    std::vector<bool> handled;
  } cases[] = {
      {1, "2 * # < > B U", {true, true, true, true, true, true, false}},
      {2, "0 # A", {true, true, true}},
      {0, "2 * # < A", {false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    CTextEditWidget field;
    field.SetInputMode(c.mode);
    EXPECT_EQ(Run(&field, c.steps), c.handled) << c.steps;
  }
  // Releases change nothing.
  CTextEditWidget field;
  field.SetInputMode(1);
  // A key release is not handled and types nothing.
  EXPECT_FALSE(field.DispatchMessage(EventId_KeyReleased, KEYCODE_2, 0));
  EXPECT_EQ(field.GetLength(), 0);
  // The clock reports a pending character until it commits.
  Run(&field, "2");
  // Update returns true while a character is pending, including the update that commits it at 999
  // + 1 = 1000 ms; after that it returns false.
  EXPECT_TRUE(field.Update(999));
  EXPECT_TRUE(field.IsPending());
  EXPECT_TRUE(field.Update(1));
  EXPECT_FALSE(field.IsPending());
  EXPECT_FALSE(field.Update(5000));
  // A disabled field's clock stands still.
  Run(&field, "3");
  // A disabled field's Update returns false and leaves the character pending however much time
  // passes.
  field.SetEnabled(false);
  EXPECT_FALSE(field.Update(5000));
  EXPECT_TRUE(field.IsPending());
}

TEST_F(TextEditTest, ActionAndBackNotify) {
  CUIWidget root;  // posts what reaches it
  CTextEditWidget field;
  // Notifications go to the parent; the root posts them with the field's address as the last
  // value.
  field.SetParent(&root);
  field.SetInputMode(1);
  const uptr self = reinterpret_cast<uptr>(&field);
  const struct {
    const char16_t* initial;
    const char* steps;
    std::vector<Posted> posted;
    std::u16string text;
  } cases[] = {
      {u"", "A", {{EventId_WidgetAction, KEYCODE_ACTION, self}}, u""},
      {u"", "B", {{EventId_WidgetBack, KEYCODE_BACK, self}}, u""},
      {u"ab", "< < B", {{EventId_WidgetBack, KEYCODE_BACK, self}}, u"ab"},
      {u"ab", "B", {}, u"a"},
  };
  for (const auto& c : cases) {
    field.SetText(c.initial);
    Run(&field, c.steps);
    Deliver();
    EXPECT_EQ(m_catcher->m_events, c.posted) << c.steps;
    EXPECT_EQ(Text(field), c.text);
    m_catcher->m_events.clear();
  }
  // A pointer release on the focused, selectable field is an action; the
  // pointer is never reported as handled.
  field.SetRect(Rect(0, 0, 40, 18));
  root.SetRect(Rect(0, 0, 48, 40));
  field.SetFocusable(true);
  field.SetSelectable(true);
  field.Focus(true);
  // Both pointer messages return false, yet the release on the focused, selectable field posts the
  // action.
  EXPECT_FALSE(field.DispatchMessage(EventId_MouseButtonDown, 0, Point(5, 5)));
  EXPECT_FALSE(field.DispatchMessage(EventId_MouseButtonUp, 0, Point(5, 5)));
  Deliver();
  EXPECT_EQ(m_catcher->m_events, (std::vector<Posted>{{EventId_WidgetAction, KEYCODE_ACTION, self}}));
}

TEST_F(TextEditTest, TextLimitsAndReadingBack) {
  CTextEditWidget field;
  // SetText cuts the text to the maximum of 3 and puts the cursor after it.
  field.SetMaxChars(3);
  field.SetText(u"abcdef");
  EXPECT_EQ(Text(field), u"abc");
  EXPECT_EQ(field.GetCursor(), 3);
  AssertReset();
  // 50 fails the maximum check, and the maximum becomes 49.
  field.SetMaxChars(50);
  EXPECT_STREQ(AssertGetLastExpression(), "maxChars < WIDGET_TEXTEDIT_MAX_CHARS");
  EXPECT_EQ(field.GetMaxChars(), 49);
  // A longer text is not cut by a smaller maximum; it only takes no more.
  field.SetText(u"0123456789");
  field.SetMaxChars(4);
  field.SetInputMode(2);
  Run(&field, "5");
  EXPECT_EQ(Text(field), u"0123456789");
  field.SetText(nullptr);
  EXPECT_EQ(Text(field), u"");
  EXPECT_EQ(field.GetCursor(), 0);

  const struct {
    const char16_t* text;
    i32 result, value;
  } numbers[] = {{u"", 1, 0}, {u"123", 0, 123}, {u"12ab", 0, 12}, {u"-7", 0, -7}, {u"ab", 0, 0}};
  field.SetMaxChars(49);
  for (const auto& n : numbers) {
    field.SetText(n.text);
    i32 value = 99;
    EXPECT_EQ(field.GetInt(&value), n.result);
    EXPECT_EQ(value, n.value);
  }

  field.SetText(u"hello");
  char16_t out[3] = {u'x', u'x', u'x'};
  // A buffer of 3 receives at most two characters and a terminator, "he".
  field.GetText(out, 3);
  EXPECT_EQ(std::u16string(out), u"he");
  char16_t upper[] = u"abc1";
  // The letters are upper-cased in the given buffer, which is returned; digits are kept.
  EXPECT_EQ(std::u16string(CTextEditWidget::StrToUpper(upper)), u"ABC1");

  // Only layout 0 exists; asking for another installs it.
  AssertReset();
  // The failed request installs layout 0, so two taps on 9 give x.
  field.InitKeyMap(1);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  field.SetText(nullptr);
  field.SetInputMode(1);
  Run(&field, "9 9");
  EXPECT_EQ(Text(field), u"x");
}

TEST_F(TextEditTest, FieldIsPaintedWithTheCursorInView) {
  CFixedFont font;
  font.m_ink = 0xFFFF0000;
  const u32 red = 0xFF0000, blue = 0x0000FF, green = 0x00FF00;
  struct Pixel3 {
    u32 x, y, rgb;
  };
  // The field is 48 x 30 with a red-ink font, a blue text colour and a green focus colour. The
  // frame takes the text colour when unfocused and the focus colour when focused; the caret is
  // blue and stands right after the text, at x 16 after "ab". Ten characters are 60 pixels, wider
  // than the area, so the text scrolls until its end and caret reach x 42; with the cursor at the
  // start, the text begins at x 5 and the caret stands at x 4.
  const struct {
    const char* name;
    const char16_t* text;
    const char* steps;  // after the text
    bool focused;
    std::vector<Pixel3> pixels;
  } cases[] = {
      {"unfocused: the frame in the text colour, no caret", u"ab", "", false,
       {{0, 0, blue}, {1, 17, blue}, {47, 9, blue}, {2, 2, 0}, {5, 4, red}, {9, 13, red}, {10, 5, 0},
        {15, 13, red}, {16, 5, 0}}},
      {"focused: the frame in the focus colour, the caret after the text", u"ab", "", true,
       {{0, 0, green}, {46, 17, green}, {15, 5, red}, {16, 5, blue}, {16, 13, blue}, {17, 5, 0}}},
      {"pending: the letter on a box in the text colour", u"", "2", true,
       {{5, 4, red}, {9, 13, red}, {10, 4, blue}, {11, 4, 0}}},
      {"overflowing: the end touches the area's right edge", u"abcdefghij", "", true,
       {{1, 6, green}, {4, 6, 0}, {5, 6, red}, {30, 6, 0}, {32, 6, red}, {41, 6, red}, {42, 6, blue},
        {43, 6, 0}, {46, 6, green}}},
      {"overflowing with the cursor at the start", u"abcdefghij", "< < < < < < < < < <", true,
       {{4, 6, blue}, {5, 6, red}, {42, 6, red}, {43, 6, 0}, {46, 6, green}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTextEditWidget field;
    field.SetRect(Rect(0, 0, 48, 30));
    field.SetColors(0xFF000000, 0xFFFFFFFF, 0xFF00FF00);
    field.SetTextColor(0xFF0000FF);
    field.SetFont(&font);
    field.SetInputMode(1);
    field.SetFocusable(true);
    field.Focus(c.focused);
    field.SetText(c.text);
    Run(&field, c.steps);
    EXPECT_EQ(field.GetContentWidth(), WidgetSize_Fill);
    // The content height is the font's height plus 8 pixels.
    EXPECT_EQ(field.GetContentHeight(), CFixedFont::kHeight + 8);
    m_graphics->SetClearColor(0xFF000000u);
    m_graphics->Clear(GraphicsClear_Color);
    EXPECT_TRUE(PaintFrame(&field));
    for (const Pixel3& p : c.pixels) EXPECT_EQ(Pixel(p.x, p.y), p.rgb) << p.x << ", " << p.y;
  }
  // Without a font only the background and the frame are drawn.
  CTextEditWidget bare;
  bare.SetRect(Rect(0, 0, 20, 20));
  bare.SetTextColor(0xFF0000FF);
  bare.SetColors(0xFF00FF00, 0, 0);
  // Without a font the content height is the 8 pixels alone, and only the background and the frame
  // are drawn: the frame in blue at the corner, green inside.
  EXPECT_EQ(bare.GetContentHeight(), 8);
  EXPECT_TRUE(PaintFrame(&bare));
  EXPECT_EQ(Pixel(0, 0), 0x0000FFu);
  EXPECT_EQ(Pixel(2, 2), 0x00FF00u);
  EXPECT_EQ(Pixel(10, 15), 0x00FF00u);
}

// The message and help screens: the body from its sources, the style bits,
// sounds only for input the screen handled, the softkeys as results, the
// help pages by topic and the About text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CAppProperties.h"
#include "CMessageScreen.h"
#include "CPlayerStats.h"
#include "EventIds.h"
#include "GameText.h"
#include "KeyCodes.h"
#include "ScreenSupport.h"
#include "ScreenTestSupport.h"

using screentest::Text;

namespace {

std::u16string Str(const char16_t* s) { return s != nullptr ? std::u16string(s) : u""; }

class MessageScreenTest : public screentest::ScreenTest {
 protected:
  // A message configured as the settings scenes' save error: title,
  // softkeys (back only), margins, the text, movie, surface.
  template <typename Setup>
  CMessageScreen* StartMessage(Setup setup, u32 style = 5, u32 accept = 0) {
    auto screen = std::make_unique<CMessageScreen>();
    screen->SetTitle(0x21FF016D);
    screen->SetSoftkeys(accept, RES_SOFTKEY_BACK, true, true);
    screen->SetMargins(6, 0);
    setup(screen.get());
    screen->SetStyle(style);
    screen->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
    CreateSceneSurface(screen.get());
    return Start(std::move(screen));
  }
};

}  // namespace

TEST_F(MessageScreenTest, TheBodyComesFromItsSource) {
  const struct {
    const char* name;
    void (*setup)(CMessageScreen*);
    u32 style;
    std::u16string body;
    u32 alignment;
    u32 assertions;  // the resource manager's for a missing resource
  } cases[] = {
      {"a text resource, left", [](CMessageScreen* s) { s->SetText(0x21FF016E); }, 5, u"16E", Align_Left, 0},
      {"a missing resource leaves it empty", [](CMessageScreen* s) { s->SetText(0x21FF0FFF); }, 1, u"", Align_Left, 2},
      {"a wide text is copied, centred by style bit 1",
       [](CMessageScreen* s) {
         std::u16string text(u"released at once");
         s->SetText(text.c_str());
         text.assign(text.size(), u'x');
       },
       3, u"released at once", Align_HCenter, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageScreen* s = StartMessage(c.setup, c.style);
    EXPECT_EQ(AssertGetCount(), c.assertions);
    AssertReset();
    EXPECT_EQ(Str(s->GetBodyWidget()->GetText()), c.body);
    EXPECT_EQ(s->GetBodyWidget()->GetAlignment(), c.alignment);
    EXPECT_EQ(s->GetBodyWidget()->IsTransparent(), (c.style & 1) != 0);
    EXPECT_EQ(s->GetBodyWidget()->GetParent(), s->GetPage());
    EXPECT_FALSE(s->GetPage()->GetWrapAround());
    Settle();
    EXPECT_EQ(s->GetFrame()->GetRect()->h % screentest::kFont3Height, 0);
    Stop();
  }
}

TEST_F(MessageScreenTest, AboutTextJoinsItsParts) {
  CAppProperties::GetInstance()->Add("Vex-About-Version", "2.5");
  CMessageScreen screen;
  screen.SetAboutText();
  CStrWChar build;
  GetBuildInfoText(build);
  EXPECT_EQ(Str(screen.GetText().GetBuffer()), u"153\nv2.5154155" + Str(build.GetBuffer()));
}

TEST_F(MessageScreenTest, HandledInputSoundsAndSoftkeysEnd) {
  // A body of forty lines overflows the page, so up and down scroll it; a
  // short body gives them nothing to do.
  std::u16string longText;
  for (int i = 0; i < 40; ++i) longText += u"line\n";
  const struct {
    const char* name;
    bool longBody;
    std::vector<u32> keys;
    std::string sounds;
    u32 result;
    u32 accept;  // the left softkey's image
  } cases[] = {
    {"down and up scroll a long body", true, {KEYCODE_DOWN, KEYCODE_UP}, "MM", 0, 0},
    {"down on a short body is not handled: silent", false, {KEYCODE_DOWN, KEYCODE_LEFT}, "", 0, 0},
    {"back", false, {KEYCODE_BACK}, "B", 2, 0},
    {"the back softkey", false, {KEYCODE_SOFT1}, "B", 2, 0},
    {"the accept softkey", false, {KEYCODE_SOFT2}, "S", 1, RES_SOFTKEY_ACCEPT},
    {"without an accept softkey its key sounds but ends nothing", false, {KEYCODE_SOFT2}, "S", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CMessageScreen* s =
        StartMessage([&](CMessageScreen* m) { m->SetText(c.longBody ? longText.c_str() : u"short"); }, 5, c.accept);
    Settle();
    TakeSounds();
    for (u32 key : c.keys) Press(key);
    Finish();
    EXPECT_EQ(TakeSounds(), c.sounds);
    EXPECT_EQ(s->GetResult(), c.result);
    Stop();
  }
}

TEST_F(MessageScreenTest, HelpPagesFollowTheTopic) {
  m_config->m_controlText = u"controls";
  const struct {
    u32 topic;
    u32 title;
    std::u16string body;
  } cases[] = {
      {0x21FF0117, 0x21FF0117, u"118"}, {0x21FF0119, 0x21FF0119, u"11A"}, {0x21FF011B, 0x21FF011B, u"11C"},
      {0x21FF011D, 0x21FF011D, u"11E"}, {0x21FF011F, 0x21FF011F, u"120"},
      // Anything else, the menu never used among it, is the instructions
      // page, which the device configuration replaces.
      {0x21FF0115, 0x21FF0115, u"controls"}, {0, 0x21FF0115, u"controls"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.topic);
    CPlayerStats::GetInstance()->m_helpTopicTextId = c.topic;
    auto help = std::make_unique<CHelpScreen>();
    help->SetSoftkeys(0, RES_SOFTKEY_BACK, true, true);
    help->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
    help->EnableSlider();
    CHelpScreen* h = Start(std::move(help));
    EXPECT_EQ(Str(h->GetBodyWidget()->GetText()), c.body);
    EXPECT_EQ(Str(h->GetTitleWidget()->GetText()), Text(c.title));
    EXPECT_FALSE(h->GetPage()->GetWrapAround());
    Settle();
    // Margins (6, 0) inside the frame anchor.
    EXPECT_EQ(h->GetFrame()->GetRect()->x, screentest::kAnchors[0].x + 6);
    EXPECT_EQ(h->GetFrame()->GetRect()->w, screentest::kAnchors[0].w - 12);
    Stop();
  }
}

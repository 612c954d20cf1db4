// The front end's screens on the game's application over the game's own
// generated content (gamecontent_lib), as the player sees them on the
// 240 x 320 screen: every title bar ends at its brackets, the menus' up
// arrow stands clear of the title bar, every name of the appearance pickers
// stands on one line, and nothing is drawn over the set list's best score
// and star rating or over the results' star rating.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "BigPack.h"
#include "CFont.h"
#include "CImageMenuScreen.h"
#include "CMenuScreen.h"
#include "CPlayerStats.h"
#include "CResultsScreen.h"
#include "CSetListScene.h"
#include "CSettingsScenes.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "GameContent.h"
#include "GeneratedContent.h"
#include "KeyCodes.h"
#include "Movie.h"
#include "SceneFixture.h"
#include "SceneSupport.h"
#include "ScreenSupport.h"

using scenetest::SceneTest;

namespace {

constexpr i32 kW = scenetest::kScreenW;
constexpr i32 kH = scenetest::kScreenH;
// Colours of the content: the title bar's bracket and the up arrow's two
// frames, the value font (scores and star ratings), the star of a rating.
constexpr u32 kAccent = 0xFF00A7C7;
constexpr u32 kArrowLight = 0xFF80E0F0;
constexpr u32 kValueInk = 0xFF60E0FF;
constexpr u32 kStarGold = 0xFFF0C020;

class ContentScreenTest : public SceneTest {
 protected:
  // The application over the generated content, with make's node as the
  // root's first state; before runs ahead of the start sequence.
  void Host(std::function<CNode*()> make, const std::function<void()>& before = {}) {
    const std::string dir = m_dir + "/content";
    std::filesystem::create_directory(dir);
    std::string error;
    bigpack::Archive archive;
    ASSERT_TRUE(PackGeneratedContent(dir, m_dir, &archive, &error)) << error;
    WriteFile("device.conf", "NUM_KEY_CODES=0\n");
    Start(archive, std::move(make), false);
    if (before) before();
    Begin();
    Frame();
    ASSERT_NE(Root()->GetNodeAt(0), nullptr);
  }

  // The screen on top, within a state machine where there is one.
  CWidgetScreen* Screen() const {
    CNode* node = Root()->GetNodeAt(0);
    while (const CStateMachineNode* machine = dynamic_cast<const CStateMachineNode*>(node)) {
      node = machine->GetCurrentNode();
    }
    return dynamic_cast<CWidgetScreen*>(node);
  }
  // Frames until the screen on top idles.
  bool RunToIdle() {
    for (int i = 0; i < 100; ++i) {
      if (Screen() != nullptr && Screen()->GetTransitionState() == Transition_Idle) {
        Frame();
        return true;
      }
      Frame();
    }
    return false;
  }
  CRect Anchor(u32 index) {
    CRect r{};
    EXPECT_NE(Screen(), nullptr);
    if (Screen() != nullptr) {
      EXPECT_TRUE(Screen()->GetMovie()->GetAnchorRect(index, &r)) << index;
    }
    return r;
  }

  // The ink of the value font on the screen, in runs of columns no further
  // apart than a glyph's gap: the box {x0, y0}..{x1, y1} of each.
  struct Box {
    i32 x0, y0, x1, y1;
  };
  static std::vector<Box> InkBoxes(u32 ink) {
    std::vector<Box> boxes;
    for (i32 x = 0; x < kW; ++x) {
      for (i32 y = 0; y < kH; ++y) {
        if (ScreenPixel(x, y) != Shown(ink)) continue;
        if (!boxes.empty() && x - boxes.back().x1 <= 2) {
          Box& b = boxes.back();
          b.x1 = x + 1;
          b.y0 = std::min(b.y0, y);
          b.y1 = std::max(b.y1, y + 1);
        } else {
          boxes.push_back({x, y, x + 1, y + 1});
        }
      }
    }
    return boxes;
  }

  // What the box {x0, y0}..{x1, y1} shows: how many pixels of the ink, and
  // the pixels that are neither the ink nor the black ground ("x, y" each).
  struct BoxLook {
    i32 inked = 0;
    std::vector<std::string> other;
  };
  static BoxLook Look(i32 x0, i32 y0, i32 x1, i32 y1, u32 ink) {
    BoxLook look;
    for (i32 y = y0; y < y1; ++y) {
      for (i32 x = x0; x < x1; ++x) {
        const u32 v = ScreenPixel(x, y);
        if (v == Shown(ink)) {
          ++look.inked;
        } else if (v != 0) {
          look.other.push_back(std::to_string(x) + ", " + std::to_string(y));
        }
      }
    }
    return look;
  }
};

// A menu on the menus' layout movie, as the scenes make them.
CMenuScreen* MakeMenu(u32 title, const std::vector<u32>& items, u32 style) {
  CMenuScreen* menu = new CMenuScreen();
  menu->SetTitle(title);
  menu->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
  menu->SetItems(items.data(), static_cast<i32>(items.size()));
  if (style != 0) menu->SetStyle(style);
  menu->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
  menu->CreateSurface(3, 256, 102400, 0, 0, 0);
  return menu;
}

// Title bars of every width close at their brackets: the pieces behind a
// title stand 18 apart, and none of them shows beside either bracket; the
// ground there is the same as at the screen's edge.
TEST_F(ContentScreenTest, EveryTitleBarEndsAtItsBrackets) {
  const u32 titles[] = {
      0x21FF0109,  // "Play with sound?"
      0x21FF0166,  // "Restart this song?"
      0x21FF0173,  // "Song Failed"
      0x21FF015E,  // "Paused"
      0x21FF0134,  // "Volume"
      0x21FF01D9,  // "Choose a Highway"
  };
  for (u32 title : titles) {
    SCOPED_TRACE(testing::Message() << "title 0x" << std::hex << title);
    Host([title] { return MakeMenu(title, {0x21FF0168, 0x21FF0167}, 5); });
    ASSERT_TRUE(RunToIdle());
    const CRect bar = Anchor(static_cast<u32>(Screen()->GetArrowsAnchor()));
    // The brackets' outer columns, on the bar's middle row.
    const i32 middle = bar.y + bar.h / 2;
    i32 left = -1;
    i32 right = -1;
    for (i32 x = 0; x < kW; ++x) {
      if (ScreenPixel(x, middle) != Shown(kAccent)) continue;
      if (left < 0) left = x;
      right = x;
    }
    ASSERT_GT(left, 0);
    ASSERT_LT(right, kW - 1);
    ASSERT_GT(right - left, kW / 2);
    std::vector<std::string> beside;
    for (i32 y = bar.y; y < bar.y + bar.h; ++y) {
      for (i32 x = 0; x < kW; ++x) {
        const bool outside = x < left || x > right;
        if (outside && ScreenPixel(x, y) != ScreenPixel(x < left ? 0 : kW - 1, y)) {
          beside.push_back(std::to_string(x) + ", " + std::to_string(y));
        }
      }
    }
    EXPECT_TRUE(beside.empty()) << beside.size() << " pixels of the bar beside its brackets (" << left << ".."
                                << right << "), first at " << beside.front();
    m_app.reset();
    ClearDataFolder();
  }
}

// The up arrow of the game menu and of the volume menu stands half its
// height above the menu's frame and bobs upwards by two pixels; through its
// bob a gap of at least three rows stays between it and the title bar.
TEST_F(ContentScreenTest, TheMenusUpArrowStandsClearOfTheTitleBar) {
  const struct {
    const char* menu;
    std::function<CNode*()> make;
  } cases[] = {
      {"paused",
       [] {
         return MakeMenu(0x21FF015E, {0x21FF015F, 0x21FF0163, 0x21FF01A9, 0x21FF0111, 0x21FF0114, 0x21FF0162}, 0);
       }},
      {"volume", [] { return new CVolumeScene(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.menu);
    Host(c.make);
    ASSERT_TRUE(RunToIdle());
    const CRect bar = Anchor(static_cast<u32>(Screen()->GetArrowsAnchor()));
    const i32 below = bar.y + bar.h;
    i32 nearest = kH;
    for (int frame = 0; frame < 20; ++frame) {  // a second: both frames of the bob
      Frame();
      i32 top = kH;
      for (i32 y = below; y < below + 16 && top == kH; ++y) {
        for (i32 x = kW / 2 - 8; x <= kW / 2 + 8; ++x) {
          const u32 v = ScreenPixel(x, y);
          if (v == Shown(kAccent) || v == Shown(kArrowLight)) top = y;
        }
      }
      ASSERT_LT(top, kH) << "no arrow under the title bar";
      nearest = std::min(nearest, top);
    }
    EXPECT_GE(nearest - below, 3);
    m_app.reset();
    ClearDataFolder();
  }
}

// The three appearance pickers caption each picture with its name, in the
// title font, in a box as wide as the picture: every name stands on one
// line, the names of the unlocked items and the locked items' "Locked".
TEST_F(ContentScreenTest, EveryNameOfTheAppearancePickersStandsOnOneLine) {
  const u32 masks[] = {0xFFFFFFFF, 0x101};  // all unlocked; the first of each
  for (u32 mask : masks) {
    SCOPED_TRACE(testing::Message() << "unlocked 0x" << std::hex << mask);
    Host([] { return new CAppearanceScene(); }, [mask] { CPlayerStats::GetInstance()->m_unlockedAppearance = mask; });
    for (i32 step = 1; step <= 3; ++step) {
      SCOPED_TRACE(step);
      ASSERT_TRUE(RunToIdle());
      CImageMenuScreen* picker = dynamic_cast<CImageMenuScreen*>(Screen());
      ASSERT_NE(picker, nullptr);
      for (i32 i = 0; i < picker->GetItemCount(); ++i) {
        ASSERT_EQ(picker->GetSelected(), i);
        CTextWidget* caption = picker->GetCaptionWidget(i);
        ASSERT_NE(caption, nullptr);
        EXPECT_EQ(caption->GetLineCount(), 1) << "item " << i;
        Press(KEYCODE_RIGHT);
        for (int f = 0; f < 20 && picker->GetPendingMove() != CImageMenuScreen::Move_None; ++f) Frame();
        ASSERT_TRUE(RunToIdle());
      }
      Press(KEYCODE_ACTION);  // the first item is unlocked in every step
      for (int f = 0; f < 5; ++f) Frame();
    }
    m_app.reset();
    ClearDataFolder();
  }
}

// The set list's panel for each part chosen: the instrument icons stand
// above the line of the part's name, best score and star rating, the star
// left of the rating; nothing but the value font's ink lies in the boxes of
// the score and the rating.
TEST_F(ContentScreenTest, NothingIsDrawnOverTheSetListsBestScoreOrStarRating) {
  const u32 stars[3] = {1, 3, 5};
  Host([] { return new CSetListScene(); }, [] { CPlayerStats::GetInstance()->m_instrument = 0; });
  for (u32 part = 0; part < 3; ++part) {
    ASSERT_TRUE(CSongScoreMgr::GetInstance()->RecordScore(gamecontent::kDemoSongId, 0, part, 2427, stars[part]));
  }
  ASSERT_TRUE(RunToIdle());
  // Right to the bass and the rhythm part, left back to the lead.
  const u16 keys[] = {KEYCODE_RIGHT, KEYCODE_RIGHT, KEYCODE_LEFT, KEYCODE_LEFT};
  for (u16 key : keys) {
    Press(key);
    for (int f = 0; f < 6; ++f) Frame();
    const CSetListScreen* list = dynamic_cast<const CSetListScreen*>(Screen());
    ASSERT_NE(list, nullptr);
    const u16 part = list->GetInstrument();
    SCOPED_TRACE(testing::Message() << "part " << part);
    ASSERT_EQ(std::u16string(list->GetBestScoreText().GetBuffer()), u"2427");
    const std::vector<Box> boxes = InkBoxes(kValueInk);
    ASSERT_EQ(boxes.size(), 2u) << "the score and the star rating";
    EXPECT_LT(boxes[0].x1, boxes[1].x0);
    for (const Box& b : boxes) {
      const BoxLook look = Look(b.x0, b.y0, b.x1, b.y1, kValueInk);
      EXPECT_TRUE(look.other.empty()) << "drawn over the text at " << b.x0 << ", " << b.y0 << ": first at "
                                      << look.other.front();
    }
    // The star stands left of its rating, on its line.
    bool star = false;
    for (i32 x = boxes[1].x0 - 14; x < boxes[1].x0; ++x) {
      for (i32 y = boxes[1].y0; y < boxes[1].y1; ++y) star = star || ScreenPixel(x, y) == Shown(kStarGold);
    }
    EXPECT_TRUE(star);
    // The rating reads "x" and its number: the sign before the digit is the
    // times sign, the same mirrored (the backslash the rating's text starts
    // with would lean one way).
    const i32 sign = boxes[1].x0;
    i32 signInk = 0;
    for (i32 y = boxes[1].y0; y < boxes[1].y1; ++y) {
      for (i32 i = 0; i < 5; ++i) {
        const bool inked = ScreenPixel(sign + i, y) == Shown(kValueInk);
        signInk += inked ? 1 : 0;
        EXPECT_EQ(inked, ScreenPixel(sign + 4 - i, y) == Shown(kValueInk)) << "the sign at " << sign + i << ", " << y;
      }
    }
    EXPECT_EQ(signInk, 9);
  }
}

// The results of a finished song put the star rating at the right edge of
// the score line and its star before it: whatever the rating, nothing but
// the rating's ink lies in its box.
TEST_F(ContentScreenTest, TheResultsStarStandsBeforeItsRating) {
  for (u32 rating = 1; rating <= 5; ++rating) {
    SCOPED_TRACE(rating);
    Host(
        [] {
          CResultsScreen* screen = new CResultsScreen();
          screen->SetTitle(0x21FF0174);
          screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
          screen->SetMovie(RES_LAYOUT_MOVIE_GAME);
          screen->CreateSurface(3, 256, 102400, 0, 0, 0);
          return screen;
        },
        [rating] {
          CPlayerStats* stats = CPlayerStats::GetInstance();
          stats->m_score = 1438;
          stats->m_stars = rating;
          CSongListMgr::GetInstance()->SetCurrentSongId(gamecontent::kDemoSongId);
        });
    ASSERT_TRUE(RunToIdle());
    const CRect area = Anchor(static_cast<u32>(Screen()->GetFrameAnchor()));
    const std::u16string text(1, static_cast<char16_t>(u'0' + rating));
    const CFont* font = GetSceneFont(CResultsScreen::kValueFont);
    ASSERT_NE(font, nullptr);
    const i32 width = font->MeasureText(text.c_str(), -1, -1, nullptr);
    const BoxLook look = Look(area.x + area.w - width, area.y, area.x + area.w,
                              area.y + GetSceneFontHeight(CResultsScreen::kValueFont), kValueInk);
    EXPECT_TRUE(look.other.empty()) << "drawn over the rating: first at " << look.other.front();
    EXPECT_GT(look.inked, 4);
    m_app.reset();
    ClearDataFolder();
  }
}

}  // namespace

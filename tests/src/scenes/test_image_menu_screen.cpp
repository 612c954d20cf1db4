// The picture menu: where the current and the incoming picture stand, the
// moves through the layout movie's chapters with the softkeys following the
// incoming item's lock, accepting and backing out, one item alone, a move
// completed by deactivation, items from a key list with their touch areas,
// and the set-up's programming errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CImageMenuScreen.h"
#include "Debug.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "SG_Presenter.h"
#include "ScreenSupport.h"
#include "ScreenTestSupport.h"

namespace {

// Three 16 x 12 pictures with captions.
constexpr u32 kKeys[] = {709, 663, 698};
constexpr u32 kTexts[] = {0x21FF01F9, 0x21FF01FA, 0x21FF01EF};

std::vector<i32> Vec(const CRect& r) { return {r.x, r.y, r.w, r.h}; }

class ImageMenuTest : public screentest::ScreenTest {
 protected:
  // Configured as the appearance scene does it: items, locks, title,
  // softkeys, style, movie, surface.
  CImageMenuScreen* StartPictures(const u32* keys, const u32* texts, i32 n, u32 style = 1,
                                  const std::vector<i32>& locked = {}, u32 movie = RES_LAYOUT_MOVIE_PICTURES) {
    auto screen = std::make_unique<CImageMenuScreen>();
    screen->SetItems(keys, texts, n);
    for (i32 i : locked) screen->SetItemUnlocked(i, false);
    screen->SetTitle(0x21FF01D8);
    screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
    screen->SetStyle(style);
    screen->SetMovie(movie);
    CreateSceneSurface(screen.get());
    CImageMenuScreen* s = Start(std::move(screen));
    Settle();
    return s;
  }
  // Frames until no move is pending, at most 6.
  void FinishMove(CImageMenuScreen* s) {
    for (int i = 0; i < 6 && s->GetPendingMove() != CImageMenuScreen::Move_None; ++i) Frame();
  }
};

}  // namespace

TEST_F(ImageMenuTest, ThePictureStandsOnTheItemAnchor) {
  // The item anchor (10, 40, 220, 200), the caption anchor (20, 26, 200,
  // 10); captions are lines of font 0, 12 high.
  const u32 tall[] = {screentest::kImageKeyTall};
  const struct {
    const char* name;
    const u32* keys;
    bool captions;
    u32 style;
    std::vector<i32> image;
    u32 styleAfter;
  } cases[] = {
      {"middle, with the caption's line", kKeys, true, 1, {112, 140, 16, 12}, 1},
      {"middle, no captions", kKeys, false, 1, {112, 134, 16, 12}, 1},
      {"at the anchor's bottom", kKeys, true, 9, {112, 228, 16, 12}, 9},
      {"too tall: kept below the caption anchor", tall, false, 1, {115, 41, 10, 260}, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CImageMenuScreen* s = StartPictures(c.keys, c.captions ? kTexts : nullptr, c.keys == kKeys ? 3 : 1, c.style);
    EXPECT_EQ(Vec(*s->GetImageWidget(0)->GetRect()), c.image);
    EXPECT_TRUE(s->GetImageWidget(0)->IsVisible());
    if (c.keys == kKeys) {
      EXPECT_FALSE(s->GetImageWidget(1)->IsVisible());
    }
    if (c.captions) {
      EXPECT_EQ(Vec(*s->GetCaptionWidget(0)->GetRect()), (std::vector<i32>{112, 240, 16, 12}));
      EXPECT_EQ(std::u16string(s->GetCaptionWidget(0)->GetText()), u"1F9");
      EXPECT_EQ(s->GetCaptionWidget(0)->GetAlignment(), static_cast<u32>(Align_HCenter));
    } else {
      EXPECT_EQ(s->GetCaptionWidget(0), nullptr);
    }
    // With more than one item the arrows stand on the middles of anchors 5
    // and 6.
    if (c.keys == kKeys) {
      ASSERT_NE(s->GetLeftArrow(), nullptr);
      EXPECT_EQ(s->GetLeftArrow()->GetX(), 10);
      EXPECT_EQ(s->GetLeftArrow()->GetY(), 300);
      EXPECT_EQ(s->GetRightArrow()->GetX(), 230);
    } else {
      EXPECT_EQ(s->GetLeftArrow(), nullptr);
      EXPECT_EQ(s->GetRightArrow(), nullptr);
    }
    Stop();
  }
  // The style only changes when the picture had to move.
  CImageMenuScreen* s = StartPictures(tall, nullptr, 1, 1);
  Frame();
  EXPECT_EQ(Vec(*s->GetImageWidget(0)->GetRect()), (std::vector<i32>{115, 41, 10, 260}));
}

TEST_F(ImageMenuTest, MovesSlideToTheNeighbours) {
  CImageMenuScreen* s = StartPictures(kKeys, kTexts, 3, 1, {1});
  TakeSounds();
  const struct {
    u32 key;
    i32 incoming;
    bool incomingUnlocked;
    i32 chapter;
  } steps[] = {
      {KEYCODE_RIGHT, 1, false, 4},
      {KEYCODE_LEFT, 0, true, 2},
      {KEYCODE_4, 2, true, 2},  // left from the first: the last
      {KEYCODE_6, 0, true, 4},  // right from the last: the first
  };
  for (const auto& st : steps) {
    SCOPED_TRACE(st.incoming);
    Press(st.key);
    EXPECT_EQ(TakeSounds(), "M");
    EXPECT_EQ(s->GetTransitionState(), Transition_Alternate);
    EXPECT_EQ(s->GetMovie()->GetChapter(), st.chapter);
    // A second move while one is under way is ignored, but consumed.
    EXPECT_TRUE(Send(EventId_InputRight));
    EXPECT_EQ(TakeSounds(), "");
    // Anchor 4 shows the incoming picture; the accept softkey follows its
    // lock.
    Frame();
    EXPECT_TRUE(s->GetImageWidget(st.incoming)->IsVisible());
    EXPECT_EQ(s->GetImageWidget(st.incoming)->GetRect()->x, 30 + (180 - 16) / 2);
    EXPECT_EQ(s->GetSoftkeyWidget()->HasActionKey(), st.incomingUnlocked);
    FinishMove(s);
    EXPECT_EQ(s->GetSelected(), st.incoming);
    EXPECT_EQ(s->GetTransitionState(), Transition_Idle);
    EXPECT_EQ(s->GetMovie()->GetChapter(), 1);
  }
}

TEST_F(ImageMenuTest, AcceptAndBack) {
  const struct {
    const char* name;
    std::vector<i32> locked;
    u32 key;
    u32 result;
    bool outro;  // the result waits for the outro chapter
    std::string sounds;
  } cases[] = {
      {"the action key on an unlocked item", {}, KEYCODE_ACTION, 1, false, "S"},
      {"the accept softkey", {}, KEYCODE_SOFT2, 1, true, "S"},
      {"back", {}, KEYCODE_BACK, 2, true, "B"},
      // The widget screen's handling, which the owner clears; the screen
      // keeps idling.
      {"the action key on a locked item", {0}, KEYCODE_ACTION, 1, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CImageMenuScreen* s = StartPictures(kKeys, kTexts, 3, 1, c.locked);
    TakeSounds();
    Press(c.key);
    Frame();
    EXPECT_EQ(s->GetTransitionState(), c.outro ? Transition_Outro : Transition_Idle);
    Finish();
    EXPECT_EQ(s->GetResult(), c.result);
    EXPECT_EQ(s->GetSelected(), 0);
    EXPECT_EQ(TakeSounds(), c.sounds);
    Stop();
  }
}

TEST_F(ImageMenuTest, MovesWaitWhileAnAcceptOrBackPlaysItsOutro) {
  for (u32 key : {KEYCODE_SOFT2, KEYCODE_BACK}) {
    for (u32 move : {KEYCODE_LEFT, KEYCODE_RIGHT}) {
      SCOPED_TRACE(testing::Message() << key << " then " << move);
      CImageMenuScreen* s = StartPictures(kKeys, kTexts, 3);
      TakeSounds();
      Press(key);
      Frame();
      ASSERT_EQ(s->GetTransitionState(), Transition_Outro);
      Press(move);
      EXPECT_EQ(s->GetPendingMove(), CImageMenuScreen::Move_None);
      Finish();
      EXPECT_EQ(s->GetResult(), key == KEYCODE_BACK ? 2u : 1u);
      EXPECT_EQ(s->GetSelected(), 0);
      EXPECT_EQ(TakeSounds(), key == KEYCODE_BACK ? "B" : "S");
      Stop();
    }
  }
}

// A layout movie that cannot play (the archive lacks it) has no chapters to
// wait for: the screen idles, and a move and the accept softkey's outro end
// at once.
TEST_F(ImageMenuTest, WithoutAPlayableMovieMovesAndTheAcceptTakeEffect) {
  CImageMenuScreen* s = StartPictures(kKeys, kTexts, 3, 1, {}, RES_LAYOUT_MOVIE_BASE + 9);
  EXPECT_EQ(s->GetTransitionState(), Transition_Idle);
  TakeSounds();
  Press(KEYCODE_RIGHT);
  FinishMove(s);
  EXPECT_EQ(s->GetSelected(), 1);
  Press(KEYCODE_SOFT2);
  Finish();
  EXPECT_EQ(s->GetResult(), 1u);
  EXPECT_EQ(TakeSounds(), "MS");
  // The archive reader reports the resource it lacks.
  EXPECT_STREQ(AssertGetLastExpression(), "success");
  AssertReset();
}

TEST_F(ImageMenuTest, OneItemHasNoArrowsAndDoesNotMove) {
  CImageMenuScreen* s = StartPictures(kKeys, kTexts, 1);
  for (u32 id : {EventId_InputLeft, EventId_InputRight}) {
    EXPECT_TRUE(Send(id));
    EXPECT_EQ(s->GetPendingMove(), CImageMenuScreen::Move_None);
  }
  EXPECT_EQ(TakeSounds(), "");
  EXPECT_EQ(s->GetTransitionState(), Transition_Idle);
  // Without arrows the accept area is empty: only the two arrow areas.
  m_config->m_touchscreen = 1;
  EXPECT_TRUE(Send(EventId_LayoutChanged));
  EXPECT_EQ(s->GetTouchAreaCount(), 2);
}

TEST_F(ImageMenuTest, DeactivatingMidMoveCompletesIt) {
  CImageMenuScreen* s = StartPictures(kKeys, kTexts, 3);
  Press(KEYCODE_RIGHT);
  ASSERT_EQ(s->GetPendingMove(), CImageMenuScreen::Move_Next);
  s->Deactivate();
  EXPECT_EQ(s->GetSelected(), 1);
  EXPECT_EQ(s->GetPendingMove(), CImageMenuScreen::Move_None);
  EXPECT_EQ(s->GetTransitionState(), Transition_Idle);
  s->Activate();
  EXPECT_EQ(s->GetTransitionState(), Transition_Intro);
}

TEST_F(ImageMenuTest, AKeyListGivesTheItems) {
  auto screen = std::make_unique<CImageMenuScreen>();
  screen->SetImageSet(screentest::kImageSetKey);
  screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
  screen->SetMovie(RES_LAYOUT_MOVIE_PICTURES);
  CImageMenuScreen* s = Start(std::move(screen));
  Settle();
  EXPECT_EQ(s->GetItemCount(), 3);
  EXPECT_EQ(s->GetCaptionWidget(0), nullptr);
  EXPECT_EQ(Vec(*s->GetImageWidget(0)->GetRect()), (std::vector<i32>{110, 125, 20, 30}));
  for (u32 id : {screentest::kImageSetKey, screentest::kImageKeyA, screentest::kImageKeyB, screentest::kImageKeyC}) {
    EXPECT_EQ(RefCount(id), 1u) << id;
  }
  Press(KEYCODE_RIGHT);
  FinishMove(s);
  Frame();
  EXPECT_EQ(Vec(*s->GetImageWidget(1)->GetRect()), (std::vector<i32>{100, 115, 40, 50}));
  // Every image and the key list are given back.
  Stop();
  for (u32 id : {screentest::kImageSetKey, screentest::kImageKeyA, screentest::kImageKeyB, screentest::kImageKeyC}) {
    EXPECT_EQ(RefCount(id), 0u) << id;
  }
}

TEST_F(ImageMenuTest, TouchAreasOnTheArrowsAndThePicture) {
  // The tall picture (115, 41, 10, 260) reaches past the right arrow's top:
  // its accept area ends 5 pixels above it (the touch slack adds 5).
  m_config->m_touchscreen = 1;
  const u32 keys[] = {screentest::kImageKeyTall, 709};
  CImageMenuScreen* s = StartPictures(keys, nullptr, 2);
  EXPECT_TRUE(Send(EventId_LayoutChanged));
  EXPECT_EQ(s->GetTouchAreaCount(), 3);
  auto tap = [this](i32 x, i32 y) {
    const uptr point = static_cast<uptr>(static_cast<u32>(x) | (static_cast<u32>(y) << 16));
    Send(EventId_MouseButtonDown, 0, point);
    Send(EventId_MouseButtonUp, 0, point);
  };
  CRect right;
  s->GetRightArrow()->GetBounds(&right);
  ASSERT_LT(right.y, 301);
  tap(120, right.y + 1);
  EXPECT_EQ(s->GetResult(), 0u);
  tap(right.x + 2, right.y + 2);
  EXPECT_EQ(s->GetPendingMove(), CImageMenuScreen::Move_Next);
  FinishMove(s);
  tap(right.x + 2, right.y + 2);
  FinishMove(s);
  EXPECT_EQ(s->GetSelected(), 0);
  EXPECT_TRUE(Send(EventId_LayoutChanged));
  TakeSounds();
  tap(120, right.y - 1);
  EXPECT_EQ(s->GetResult(), 1u);
  EXPECT_EQ(TakeSounds(), "S");
}

TEST_F(ImageMenuTest, BadItemsAreAssertionsAndChangeNothing) {
  CImageMenuScreen s;
  s.SetItems(kKeys, kTexts, 2);
  const u32 zero[] = {709, 0};
  const struct {
    const u32* keys;
    const u32* texts;
    i32 n;
    const char* expression;
  } cases[] = {
      {nullptr, nullptr, 1, "pImageIds"},
      {kKeys, nullptr, 0, "count > 0"},
      {zero, nullptr, 2, "pImageIds[i]"},
      {kKeys, zero, 2, "pTextIds[i]"},
  };
  for (const auto& c : cases) {
    s.SetItems(c.keys, c.texts, c.n);
    EXPECT_STREQ(AssertGetLastExpression(), c.expression);
    EXPECT_EQ(s.GetItemCount(), 2);
  }
  AssertReset();
  EXPECT_EQ(s.NextIndex(1), 0);
  EXPECT_EQ(s.PrevIndex(0), 1);
  EXPECT_FALSE(s.IsItemUnlocked(2));
  EXPECT_TRUE(s.IsItemUnlocked(1));
}

// The softkey screen and the widget screen on an archive built at test time
// (font, texts, images and layout movies): results from the widget events,
// the softkey strip, labels and their resources, the focus of a built tree,
// the layout on the movie's anchors, the transition states with a deferred
// message and the movie stopped on deactivation, clearing before a repaint,
// the title bar, touch areas, the scroll indicator, a drag released off the
// page, and a softkey tap that travels through the key mapping and the
// widget tree to the screen's result.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BigPack.h"
#include "CAppProperties.h"
#include "CBinary.h"
#include "CCore_Win32.h"
#include "CEventListener.h"
#include "CFontMgr.h"
#include "CGameConfig.h"
#include "CGraphicFont.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "CHandleGenerator.h"
#include "CLabelWidget.h"
#include "CMessage.h"
#include "CPlayerStats.h"
#include "CProgressWidget.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CWidgetScreen.h"
#include "DataTestSupport.h"
#include "Debug.h"
#include "EventIds.h"
#include "FontTestSupport.h"
#include "GraphicsResourceKinds.h"
#include "ImageResources.h"
#include "MovieWriter.h"
#include "RSBFormat.h"
#include "SG_Presenter.h"
#include "ScreenFixtures.h"

using movietest::MakeAnchor;
using movietest::MovieWriter;

namespace {

using datatest::Res;

constexpr u32 kWidth = 240;
constexpr u32 kHeight = 320;
// Texts of the locale bundle (read as 0x21FF0000 + key).
constexpr u32 kTextOk = 0x21FF0001;      // "AA": 12 wide
constexpr u32 kTextBack = 0x21FF0002;    // "AAA"
constexpr u32 kTextTitle = 0x21FF0003;   // ten characters: 60 wide
constexpr u32 kImageKey = 0x610;         // a 12 x 9 image
constexpr u32 kImageKey2 = 0x611;        // a 20 x 14 image
constexpr u32 kBmpBase = 0x700;
constexpr u32 kBundle = 0x180;
constexpr u32 kFrameEdge = 585;          // one of the frame edge images
constexpr i32 kGlyphAdvance = 6;
constexpr i32 kFontHeight = 12;

// Layout movie of 300 ms in three chapters (intro 0-100, idle 100-200, outro
// 200-300). Anchors are given from the screen's centre (the movie's
// position): 0 a frame at (10, 40, 220, 200) shown from 50 ms, 1 the title
// bar at (20, 8, 200, 16), 2 a scroll bar at (226, 60, 8, 113). The menu
// layout reads them as frame, arrows and title; the set-list layout as
// arrows, frame and scroll bar.
// The layout kMovieWithSquare adds a red square at (100, 250, 10, 10),
// below the frame.
constexpr u32 kMovieWithSquare = RES_LAYOUT_MOVIE_BASE + 4;
std::vector<u8> LayoutMovie(bool square = false) {
  MovieWriter movie(kWidth, kHeight, 300);
  movie.Chapters({100, 200})
      .Anchor(255, {MakeAnchor(0, 0, 0, 0, 0, 0), MakeAnchor(50, 10 - 120, 40 - 160, 220, 200)})
      .Anchor(255, {MakeAnchor(0, 20 - 120, 8 - 160, 200, 16)})
      .Anchor(255, {MakeAnchor(0, 226 - 120, 60 - 160, 8, 113)});
  if (square) {
    movietest::RectKey k;
    k.x = 100 - 120;
    k.y = 250 - 160;
    k.width = k.height = 10;
    k.top[0] = k.bottom[0] = 255;
    movie.Rect(255, {k});
  }
  return movie.Bytes();
}

// What the screens under test report.
class TestScreen : public CWidgetScreen {
 public:
  // Widget action and back wait for the outro while idle.
  bool HandleMessage(u32 id, uptr p1, uptr p2) override {
    if (DeferSoftkeyMessage(id, p1, p2)) return true;
    return CWidgetScreen::HandleMessage(id, p1, p2);
  }
  void OnReady() override { ++m_readyCalls; }
  void SetAlternate(i32 chapter) { m_altChapter = chapter; }
  int m_readyCalls = 0;
};

// Delivers the events the screen would get from its scene.
class Host {
 public:
  explicit Host(const std::vector<u32>& ids) {
    m_listener.Init(CHandleGenerator::GetInstance()->NextHandle(), this, &Host::Callback);
    for (u32 id : ids) m_listener.Listen(id);
  }
  CNode* m_screen = nullptr;
  std::vector<u32> m_got;

 private:
  static bool Callback(CEvent* event, CEventListener* listener) {
    Host* self = static_cast<Host*>(listener->GetUserData());
    const CMessage* m = static_cast<const CMessage*>(event);
    self->m_got.push_back(event->GetId());
    const uptr p1 = m->GetParameterCount() > 0 ? m->GetParam(0)->value : 0;
    const uptr p2 = m->GetParameterCount() > 1 ? m->GetParam(1)->value : 0;
    return self->m_screen != nullptr && self->m_screen->HandleMessage(event->GetId(), p1, p2);
  }
  CEventListener m_listener;
};

class ScreenTest : public datatest::DataFolderTest {
 protected:
  void SetUp() override {
    DataFolderTest::SetUp();
    m_clock.Install();
    m_app->HandleEvent(EventId_AppStart, 0, 0);
    m_core = std::make_unique<CCore_Win32>(nullptr);
    m_config = std::make_unique<CGameConfig>();
    m_graphics = std::make_unique<CGraphics_Memory>(kWidth, kHeight, RSBFormat_X8R8G8B8);
    ASSERT_TRUE(m_graphics->Init(nullptr));
    m_g2d = std::make_unique<CGraphics2d_Lite>();
    ASSERT_TRUE(m_g2d->Init());
    ASSERT_TRUE(RegisterGraphicsResourceKinds());
    // The locale's texts (the bundle's id keeps clear of the layout movies').
    bigpack::Archive a;
    a.resources.push_back(datatest::TextBundle(kBundle, {{1, "AA"}, {2, "AAA"}, {3, "AAAAAAAAAA"}}));
    a.hasMetadata = true;
    a.metadata.locales = {{kBundle, "en", "English"}};
    screenfixtures::AddFont(&a, 0, kBmpBase, kFontHeight, kGlyphAdvance);
    fixtures::AddImageResource(&a, kImageKey, kBmpBase + 1, 12, 9);
    fixtures::AddImageResource(&a, kImageKey2, kBmpBase + 2, 20, 14);
    const u32 indicator[] = {CWidgetScreen::kScrollThumb, CWidgetScreen::kScrollTrack, CWidgetScreen::kScrollTopCap,
                             CWidgetScreen::kScrollBottomCap};
    for (u32 i = 0; i < 4; ++i) fixtures::AddImageResource(&a, indicator[i], kBmpBase + 3 + i, 12, 13);
    fixtures::AddImageResource(&a, kFrameEdge, kBmpBase + 7, 4, 4);
    for (u32 id = RES_LAYOUT_MOVIE_BASE; id <= RES_LAYOUT_MOVIE_BASE + 8; ++id) {
      a.resources.push_back(Res(id, ClassId_CBinary, LayoutMovie(id == kMovieWithSquare)));
    }
    // The title bar's shared presenters show the menu archetype.
    screenfixtures::AddSprites(&a);
    ASSERT_TRUE(StartArchive(a));
    ASSERT_TRUE(screenfixtures::LoadMenuSprites());
    m_host = std::make_unique<Host>(std::vector<u32>{EventId_WidgetAction, EventId_WidgetBack,
                                                     EventId_WidgetChanged, EventId_InputSoftkeyAction,
                                                     EventId_InputSoftkeyBack, EventId_InputAction});
  }
  void TearDown() override {
    m_host.reset();
    m_screen.reset();
    // A screen's drawing raises no assertion (a case that expects one resets
    // the count itself).
    EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
    screenfixtures::UnloadMenuSprites();
    delete CFontMgr::GetInstance();
    if (m_g2d) m_g2d->Shutdown();
    m_g2d.reset();
    m_graphics->Shutdown();
    m_graphics.reset();
    m_config.reset();
    m_core.reset();
    DataFolderTest::TearDown();
    UnregisterGraphicsResourceKinds();
  }
  // A screen set up by the callback, entered and activated.
  template <typename Setup>
  TestScreen* Start(Setup setup) {
    m_screen = std::make_unique<TestScreen>();
    setup(m_screen.get());
    m_host->m_screen = m_screen.get();
    EXPECT_EQ(m_screen->Enter(), 0);
    m_screen->ClearResult();
    m_screen->Activate();
    return m_screen.get();
  }
  // One frame: posted events are delivered, the screen updated and painted.
  void Frame(u32 ms = 50) {
    m_clock.Advance(ms);
    m_app->Tick();
    m_screen->Update(ms);
    m_screen->Paint();
  }
  u32 RefCount(u32 id) {
    CResource* r = nullptr;
    return m_manager->FindResource(id, &r) ? r->GetRefCount() : 0;
  }
  static std::vector<i32> Vec(const CRect& r) { return {r.x, r.y, r.w, r.h}; }
  // The target's pixel as 0xRRGGBB.
  u32 Pixel(u32 x, u32 y) { return fonttest::GetPixel(m_graphics->GetTargetSurface(), x, y) & 0xFFFFFF; }
  static uptr Mouse(i32 x, i32 y) { return static_cast<uptr>(static_cast<u32>(x) | (static_cast<u32>(y) << 16)); }

  CManualClock m_clock;
  std::unique_ptr<CCore_Win32> m_core;
  std::unique_ptr<CGameConfig> m_config;
  std::unique_ptr<CGraphics_Memory> m_graphics;
  std::unique_ptr<CGraphics2d_Lite> m_g2d;
  std::unique_ptr<Host> m_host;
  std::unique_ptr<TestScreen> m_screen;
};

}  // namespace

TEST_F(ScreenTest, WidgetEventsBecomeTheResult) {
  TestScreen* s = Start([](TestScreen*) {});
  const struct {
    u32 id;
    bool consumed;
    u32 result;
  } steps[] = {{EventId_WidgetChanged, false, 0}, {EventId_WidgetAction, true, 1}, {EventId_WidgetBack, true, 1}};
  for (const auto& st : steps) {
    EXPECT_EQ(s->HandleMessage(st.id, 0, 0), st.consumed);
    EXPECT_EQ(s->GetResult(), st.result);
  }
  s->ClearResult();
  EXPECT_TRUE(s->HandleMessage(EventId_WidgetBack, 0, 0));
  EXPECT_EQ(s->GetResult(), 2u);
}

TEST_F(ScreenTest, SoftkeysFormAStripAlongTheBottom) {
  const struct {
    const char* name;
    u32 action, back;
    bool actionImage, backImage;
    i32 height;  // of the strip: the taller label
    bool hasAction, hasBack;
  } cases[] = {
      {"no softkeys: an empty strip", 0, 0, true, true, 0, false, false},
      {"two texts", kTextOk, kTextBack, false, false, -1, true, true},
      {"an image and a text", kImageKey2, kTextBack, true, false, 14, true, true},
      {"a text where an image was expected shows nothing", kTextOk, 0, true, true, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen* s = Start([&](TestScreen* t) { t->SetSoftkeys(c.action, c.back, c.actionImage, c.backImage); });
    CSoftkeyWidget* keys = s->GetSoftkeyWidget();
    const i32 height = c.height >= 0 ? c.height : CFontMgr::GetInstance()->GetFont(0)->GetHeight();
    EXPECT_EQ(Vec(*s->GetRoot()->GetRect()), (std::vector<i32>{0, 0, kWidth, kHeight}));
    EXPECT_EQ(Vec(*keys->GetRect()), (std::vector<i32>{0, static_cast<i32>(kHeight) - height, kWidth, height}));
    EXPECT_EQ(keys->GetParent(), s->GetRoot());
    EXPECT_EQ(keys->GetOrderKey(), CSoftkeyScreen::kSoftkeyOrder);
    EXPECT_EQ(keys->HasActionKey(), c.hasAction);
    EXPECT_EQ(keys->HasBackKey(), c.hasBack);
    EXPECT_TRUE(keys->IsVisible());
    s->Deactivate();
    EXPECT_FALSE(keys->IsVisible());
    // Exit gives back every label resource.
    s->Exit();
    for (u32 id : {c.action, c.back}) EXPECT_EQ(RefCount(id), 0u) << id;
    m_screen.reset();
  }
}

TEST_F(ScreenTest, ChangedSoftkeysSwapTheirLabels) {
  TestScreen* s = Start([](TestScreen* t) { t->SetSoftkeys(kImageKey, kTextBack, true, false); });
  CSoftkeyWidget* keys = s->GetSoftkeyWidget();
  EXPECT_EQ(RefCount(kImageKey), 1u);
  EXPECT_EQ(RefCount(kTextBack), 1u);
  // The same keys: only the flags are stored, the widget is untouched.
  s->ChangeSoftkeys(kImageKey, kTextBack, true, true);
  EXPECT_TRUE(keys->HasBackKey());
  EXPECT_EQ(RefCount(kImageKey), 1u);
  // A new action image replaces the old one, which is given back; a back
  // key of 0 clears the back label (its text is not left on the widget).
  s->ChangeSoftkeys(kImageKey2, 0, true, false);
  EXPECT_EQ(RefCount(kImageKey), 0u);
  EXPECT_EQ(RefCount(kImageKey2), 1u);
  EXPECT_EQ(RefCount(kTextBack), 0u);
  EXPECT_TRUE(keys->HasActionKey());
  EXPECT_FALSE(keys->HasBackKey());
  keys->UpdateLayout();
  EXPECT_EQ(keys->GetRightRect().w, 20);
  // A text label given at once is shown with font 0.
  s->ChangeSoftkeys(kImageKey2, kTextOk, true, false);
  EXPECT_TRUE(keys->HasBackKey());
  s->Exit();
  EXPECT_EQ(RefCount(kImageKey2), 0u);
  EXPECT_EQ(RefCount(kTextOk), 0u);
}

TEST_F(ScreenTest, MoviesSetTheAnchorRoles) {
  const struct {
    u32 id;
    i32 arrows, frame, scrollBar, title, extra, outro;
  } cases[] = {
      {RES_LAYOUT_MOVIE_BASE + 0, 7, 0, 7, 1, 7, 5}, {RES_LAYOUT_MOVIE_MENU, 1, 0, 7, 2, 7, 2},
      {RES_LAYOUT_MOVIE_SETLIST, 0, 1, 2, 3, 7, 2},  {RES_LAYOUT_MOVIE_LOADING, 7, 0, 7, 7, 1, 2},
      {RES_LAYOUT_MOVIE_BASE + 4, 1, 0, 7, 4, 3, 2}, {RES_LAYOUT_MOVIE_GAME, 0, 1, 7, 5, 7, 2},
      {RES_LAYOUT_MOVIE_ACHIEVEMENTS, 2, 7, 7, 11, 7, 6}, {RES_LAYOUT_MOVIE_SHELL, 0, 2, 3, 9, 7, 2},
      {RES_LAYOUT_MOVIE_BASE + 8, 1, 7, 7, 2, 7, 6}, {0x03000109, 7, 7, 7, 7, 7, 2},
  };
  // Roles a layout leaves alone keep what they had (7 here).
  struct Probe : public CWidgetScreen {
    void Preset() {
      m_arrowsAnchor = m_frameAnchor = m_scrollAnchor = m_titleAnchor = m_extraAnchor = 7;
      m_outroChapter = 9;
    }
  };
  for (const auto& c : cases) {
    Probe p;
    p.Preset();
    p.SetMovie(c.id);
    EXPECT_EQ(p.GetMovieId(), c.id);
    EXPECT_EQ(p.GetTransitionState(), Transition_Intro);
    const std::vector<i32> roles = {p.GetArrowsAnchor(), p.GetFrameAnchor(), p.GetScrollBarAnchor(),
                                    p.GetTitleAnchor(), p.GetExtraAnchor(), p.GetOutroChapter()};
    EXPECT_EQ(roles, (std::vector<i32>{c.arrows, c.frame, c.scrollBar, c.title, c.extra, c.outro})) << c.id;
  }
  Probe none;
  none.SetMovie(0);
  EXPECT_EQ(none.GetMovieId(), 0u);
  EXPECT_EQ(none.GetTransitionState(), Transition_Stopped);
}

TEST_F(ScreenTest, TransitionsHoldAConfirmUntilTheOutroEnds) {
  TestScreen* s = Start([](TestScreen* t) { t->SetMovie(RES_LAYOUT_MOVIE_MENU); });
  EXPECT_EQ(s->GetTransitionState(), Transition_Intro);
  EXPECT_FALSE(s->GetMovie()->GetLoop());
  // A confirm during the intro is not held back.
  EXPECT_TRUE(s->HandleMessage(EventId_WidgetAction, 0, 0));
  EXPECT_EQ(s->GetResult(), 1u);
  s->ClearResult();
  // The intro plays to its end, then the idle chapter; OnReady comes once
  // every anchor is shown.
  Frame(60);
  EXPECT_EQ(s->GetTransitionState(), Transition_Intro);
  Frame(60);
  EXPECT_EQ(s->GetTransitionState(), Transition_Idle);
  EXPECT_EQ(s->GetMovie()->GetChapter(), 1);
  Frame(50);
  Frame(50);
  EXPECT_EQ(s->m_readyCalls, 1);
  // Back while idle: the outro plays and only its end sets the result.
  EXPECT_TRUE(s->HandleMessage(EventId_WidgetBack, 3, 4));
  EXPECT_EQ(s->GetTransitionState(), Transition_Outro);
  EXPECT_EQ(s->GetMovie()->GetChapter(), 2);
  EXPECT_FALSE(s->HandleMessage(EventId_WidgetChanged, 0, 0));  // not held back
  Frame(60);
  EXPECT_EQ(s->GetResult(), 0u);
  Frame(60);
  EXPECT_EQ(s->GetResult(), 2u);
  EXPECT_EQ(s->GetTransitionState(), Transition_Stopped);
  EXPECT_EQ(s->m_readyCalls, 1);
  // Deactivated the movie stops; activated again the intro starts over.
  s->Deactivate();
  EXPECT_EQ(s->GetTransitionState(), Transition_Stopped);
  s->ClearResult();
  s->Activate();
  EXPECT_EQ(s->GetTransitionState(), Transition_Intro);
  EXPECT_FALSE(s->DeferMessage(EventId_WidgetAction, 0, 0));  // only while idle
  // State 4 hands the deferred message over at once; 5 plays the
  // alternate chapter.
  s->SetAlternate(1);
  s->SetTransitionState(Transition_Alternate);
  EXPECT_EQ(s->GetMovie()->GetChapter(), 1);
  Frame();
  EXPECT_EQ(s->GetTransitionState(), Transition_Alternate);
  s->SetTransitionState(Transition_Idle);
  EXPECT_TRUE(s->DeferMessage(EventId_WidgetAction, 0, 0));
  s->SetTransitionState(Transition_Deliver);
  Frame();
  EXPECT_EQ(s->GetResult(), 1u);
  EXPECT_EQ(s->GetTransitionState(), Transition_Stopped);
}

TEST_F(ScreenTest, FrameFollowsTheMovieAnchorClearOfTheSoftkeys) {
  const struct {
    const char* name;
    bool movie;
    i32 rowHeight;
    bool toBottom;
    i32 marginH, marginV;
    std::vector<i32> frame;
  } cases[] = {
      // The screen less the softkey strip at the bottom (font height h).
      {"no movie", false, 0, false, 0, 0, {0, 0, 240, -1}},
      {"no movie, margins", false, 0, false, 4, 3, {4, 3, 232, -7}},
      {"frame anchor", true, 0, false, 0, 0, {10, 40, 220, 200}},
      {"whole rows of 30", true, 30, false, 0, 0, {10, 40, 220, 180}},
      {"to the bottom, then clear of the strip", true, 0, true, 0, 0, {10, 40, 220, -41}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen* s = Start([&](TestScreen* t) {
      t->SetSoftkeys(kTextOk, kTextBack, false, false);
      if (c.movie) t->SetMovie(RES_LAYOUT_MOVIE_MENU);
      t->SetRowHeight(c.rowHeight);
      if (c.toBottom) t->SetPageToBottom();
      t->SetMargins(c.marginH, c.marginV);
    });
    const i32 strip = CFontMgr::GetInstance()->GetFont(0)->GetHeight();
    Frame(60);  // the frame anchor shows from 50 ms
    std::vector<i32> expected = c.frame;
    if (expected[3] < 0) expected[3] += static_cast<i32>(kHeight) - strip + 1;
    EXPECT_EQ(Vec(*s->GetFrame()->GetRect()), expected);
    // The body of the layout is the page, filling the frame.
    EXPECT_EQ(s->GetPage()->GetParent(), s->GetLayout());
    EXPECT_EQ(s->GetLayout()->GetParent(), s->GetFrame());
    EXPECT_EQ(s->GetPage()->GetRect()->h, expected[3]);
    // Softkey images follow the title anchor (off screen without one).
    EXPECT_EQ(s->GetSoftkeyWidget()->m_imageOffsetX, c.movie ? 226 : -10000);
    m_screen.reset();
  }
  // A screen with margins holds no frame edge image, so it gives none back:
  // another holder's reference stays.
  CResource* edge = nullptr;
  ASSERT_EQ(m_manager->GetResourceByHandle(kFrameEdge, &edge), 3);
  TestScreen* margins = Start([](TestScreen* t) { t->SetMargins(4, 3); });
  margins->Exit();
  EXPECT_EQ(RefCount(kFrameEdge), 1u);
  m_manager->ReleaseResourceByHandle(kFrameEdge);
  // Before the frame anchor shows, the frame is empty.
  TestScreen* s = Start([](TestScreen* t) { t->SetMovie(RES_LAYOUT_MOVIE_MENU); });
  EXPECT_EQ(s->GetFrame()->GetRect()->w, 0);
  Frame(60);
  EXPECT_EQ(s->GetSoftkeyWidget()->m_imageOffsetX, 226);  // title anchor 2 of this layout
}

TEST_F(ScreenTest, TitleBarIsCentredOnTheScreen) {
  // Screen 240, title 60 wide: drawn at 90, stored width 120, caps at 60 and
  // 180, middle pieces at 60, 78, ..., 168.
  TestScreen* s = Start([](TestScreen* t) {
    t->SetTitle(kTextTitle);
    t->SetMovie(RES_LAYOUT_MOVIE_MENU);  // arrows anchor 1: the title bar at y 8
  });
  EXPECT_EQ(s->GetTitleX(), 90);
  EXPECT_EQ(s->GetTitleWidth(), 120);
  Frame();
  CPlayerStats* stats = CPlayerStats::GetInstance();
  ASSERT_NE(stats->m_pScreenPresenter[0], nullptr);
  EXPECT_EQ(stats->m_pScreenPresenter[0]->GetX(), 60);
  EXPECT_EQ(stats->m_pScreenPresenter[0]->GetY(), 8);
  EXPECT_EQ(stats->m_pScreenPresenter[1]->GetX(), 180);
  EXPECT_EQ(stats->m_pScreenPresenter[2]->GetX(), 168);  // the last piece drawn
  // The pieces are drawn: 8 x 8 squares of the menu archetype at y 8, the
  // middle ones every 18 pixels, the right cap at 180.
  auto grey = [&](u32 x, u32 y) {
    return (fonttest::GetPixel(m_graphics->GetTargetSurface(), x, y) & 0xFFFFFF) == screenfixtures::kMenuSquareColour;
  };
  for (u32 x : {60u, 67u, 78u, 85u, 168u, 175u, 180u, 187u}) EXPECT_TRUE(grey(x, 8) && grey(x, 15)) << x;
  for (u32 x : {68u, 77u, 188u}) EXPECT_FALSE(grey(x, 8)) << x;
  EXPECT_FALSE(grey(60, 16));
  ASSERT_NE(s->GetTitleWidget()->GetText(), nullptr);
  EXPECT_EQ(s->GetTitleWidget()->GetTextWidth(), 60);
  EXPECT_EQ(s->GetTitleWidget()->GetAlignment(), static_cast<u32>(Align_HCenter));
  EXPECT_EQ(s->GetTitleWidget()->GetParent(), s->GetRoot());
  // The title resource is held until the screen unloads.
  EXPECT_EQ(RefCount(kTextTitle), 1u);
  s->Exit();
  EXPECT_EQ(RefCount(kTextTitle), 0u);
}

TEST_F(ScreenTest, TapsInsideATouchAreaSendItsEvent) {
  constexpr u32 kEventA = 0x1234;
  constexpr u32 kEventB = 0x5678;
  Host events({kEventA, kEventB});
  TestScreen* s = Start([](TestScreen*) {});
  // Not a touchscreen: no area.
  EXPECT_EQ(s->AddTouchArea(CRect{10, 10, 20, 20}, kEventA), 0);
  EXPECT_EQ(s->GetTouchAreaCount(), 0);
  m_config->m_touchscreen = 1;
  EXPECT_EQ(s->AddTouchArea(CRect{10, 10, 20, 20}, kEventA), 0);
  EXPECT_EQ(s->AddTouchArea(CRect{100, 10, 20, 20}, kEventB), 0);
  auto mouse = [](i32 x, i32 y) { return static_cast<uptr>(static_cast<u32>(x) | (static_cast<u32>(y) << 16)); };
  auto touch = [](i32 x, i32 y) { return static_cast<uptr>(static_cast<u32>(x) | (static_cast<u32>(y) << 14)); };
  const struct {
    const char* name;
    std::vector<std::pair<u32, uptr>> events;
    std::vector<u32> sent;
  } cases[] = {
      {"a tap without movement", {{EventId_MouseButtonDown, mouse(15, 15)}, {EventId_MouseButtonUp, 0}}, {kEventA}},
      {"3 pixels outside the given rectangle still counts",
       {{EventId_MouseButtonDown, mouse(7, 33)}, {EventId_MouseButtonUp, 0}}, {kEventA}},
      {"pressed in one area, moved into another",
       {{EventId_MouseButtonDown, mouse(15, 15)}, {EventId_MouseMove, mouse(105, 15)}, {EventId_MouseButtonUp, 0}},
       {}},
      {"touch events", {{EventId_TouchBegan, touch(110, 20)}, {EventId_TouchMoved, touch(112, 22)},
                        {EventId_TouchEnded, 0}}, {kEventB}},
      {"outside every area", {{EventId_MouseButtonDown, mouse(60, 60)}, {EventId_MouseButtonUp, 0}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.m_got.clear();
    for (const auto& [id, p2] : c.events) s->HandleMessage(id, 0, p2);
    EXPECT_EQ(events.m_got, c.sent);
  }
  s->ClearTouchAreas();
  EXPECT_EQ(s->GetTouchAreaCount(), 0);
}

TEST_F(ScreenTest, ScrollIndicatorFollowsThePercentage) {
  // Drawn through a renderer that records: the scroll-bar anchor (226, 60,
  // 8, 113) of the set-list layout, percent 50: thumb at 60 + 50.
  TestScreen* s = Start([](TestScreen* t) { t->SetMovie(RES_LAYOUT_MOVIE_SETLIST); });
  s->SetScrollPercent(50);
  EXPECT_EQ(RefCount(CWidgetScreen::kScrollThumb), 1u);
  m_g2d->Shutdown();
  m_g2d.reset();
  {
    // The recorder stands in for the renderer while it lives.
    fonttest::CRecordingGraphics2d recorder;
    s->GetRoot()->RequestRepaint();
    s->Paint();
    CResource* r = nullptr;
    ASSERT_TRUE(m_manager->FindResource(CWidgetScreen::kScrollThumb, &r));
    ICRenderSurface* thumb = static_cast<ICRenderSurface*>(r->GetObject());
    ASSERT_TRUE(m_manager->FindResource(CWidgetScreen::kScrollTrack, &r));
    ICRenderSurface* track = static_cast<ICRenderSurface*>(r->GetObject());
    std::vector<std::vector<i32>> thumbs;
    std::vector<i32> trackYs;
    for (const fonttest::Draw& d : recorder.m_draws) {
      if (d.kind != fonttest::Draw::kBlit) continue;
      if (d.source == thumb) thumbs.push_back({d.tx, d.ty});
      if (d.source == track) trackYs.push_back(d.ty);
    }
    EXPECT_EQ(thumbs, (std::vector<std::vector<i32>>{{230 - 6, 60 + 50}}));
    EXPECT_EQ(trackYs, (std::vector<i32>{60, 74, 88, 102, 116, 130, 144, 158, 172}));
    // Hidden with a negative percentage; given back when the screen unloads.
    s->SetScrollPercent(-1);
    recorder.m_draws.clear();
    s->Paint();
    for (const fonttest::Draw& d : recorder.m_draws) EXPECT_NE(d.source, thumb);
    s->Exit();
    EXPECT_EQ(RefCount(CWidgetScreen::kScrollThumb), 0u);
  }
  m_g2d = std::make_unique<CGraphics2d_Lite>();
  ASSERT_TRUE(m_g2d->Init());
}

TEST_F(ScreenTest, ASoftkeyTapConfirmsTheScreenAfterTheOutro) {
  TestScreen* s = Start([](TestScreen* t) {
    t->SetSoftkeys(kTextOk, kTextBack, false, false);
    t->SetMovie(RES_LAYOUT_MOVIE_MENU);
  });
  for (int i = 0; i < 4; ++i) Frame();
  ASSERT_EQ(s->GetTransitionState(), Transition_Idle);
  // Tap the right (action) label: the widget posts the release of key 16,
  // the softkey mapping turns it into the softkey action, the widget tree
  // passes it up to the root, which posts the widget action.
  CSoftkeyWidget* keys = s->GetSoftkeyWidget();
  CRect screen;
  keys->GetScreenRect(&screen);
  const CRect right = keys->GetRightRect();
  const i32 x = screen.x + right.x + 2;
  const i32 y = screen.y + right.y + 2;
  const uptr point = static_cast<uptr>(static_cast<u32>(x) | (static_cast<u32>(y) << 16));
  s->HandleMessage(EventId_MouseButtonDown, 0, point);
  s->HandleMessage(EventId_MouseButtonUp, 0, point);
  for (int i = 0; i < 5 && s->GetTransitionState() == Transition_Idle; ++i) Frame();
  EXPECT_EQ(m_host->m_got, (std::vector<u32>{EventId_InputSoftkeyAction, EventId_WidgetAction}));
  EXPECT_EQ(s->GetTransitionState(), Transition_Outro);
  EXPECT_EQ(s->GetResult(), 0u);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(s->GetResult(), 1u);
  // Once deactivated the softkeys map to nothing.
  s->Deactivate();
  m_host->m_got.clear();
  m_app->HandleEvent(EventId_KeyReleased, 16, 0);
  Frame();
  EXPECT_TRUE(m_host->m_got.empty());
}

TEST_F(ScreenTest, ABuiltScreenFocusesItsTreeDownToThePageItem) {
  TestScreen* s = Start([](TestScreen*) {});
  EXPECT_TRUE(s->GetRoot()->IsFocused());
  EXPECT_TRUE(s->GetRoot()->IsSelected());
  // The focus reaches the page's first item, which shows it: a label fills
  // itself with the focus colour, not its blue background.
  CLabelWidget item;
  item.SetFocusable(true);
  item.SetSelectable(true);
  item.SetColors(0xFF0000FF, 0xFFFFFFFF, 0xFF00A7C7);
  item.SetFont(CFontMgr::GetInstance()->GetFont(0));
  item.SetText(u"AA");
  s->GetPage()->AddItem(&item);
  Frame();
  EXPECT_TRUE(item.IsFocused());
  EXPECT_TRUE(item.IsSelected());
  EXPECT_EQ(Pixel(200, 5), 0x00A7C7u);
  m_screen.reset();
}

TEST_F(ScreenTest, ADragReleasedBelowThePageEnds) {
  TestScreen* s = Start([](TestScreen* t) { t->SetSoftkeys(kTextOk, kTextBack, false, false); });
  // Items that take no press, red 100 high over green 400 high, on a page
  // that ends at the softkey strip (y 308).
  CSpacerWidget red, green;
  red.SetHeight(100);
  red.SetColors(0xFFFF0000, 0, 0);
  green.SetHeight(400);
  green.SetColors(0xFF00FF00, 0, 0);
  CPageWidget* page = s->GetPage();
  page->AddItem(&red);
  page->AddItem(&green);
  Frame();
  s->HandleMessage(EventId_MouseButtonDown, 0, Mouse(120, 50));
  ASSERT_TRUE(page->IsDragging());
  s->HandleMessage(EventId_MouseMove, 1, Mouse(120, 70));
  EXPECT_EQ(page->GetScrollY(), 20);
  // Released on the strip between the labels, then the pointer moves on
  // over the page with no button held: the page stays where the drag left
  // it.
  s->HandleMessage(EventId_MouseButtonUp, 0, Mouse(120, 314));
  EXPECT_FALSE(page->IsDragging());
  s->HandleMessage(EventId_MouseMove, 0, Mouse(120, 100));
  Frame();
  EXPECT_EQ(page->GetScrollY(), 20);
  EXPECT_EQ(Pixel(120, 79), 0xFF0000u);
  EXPECT_EQ(Pixel(120, 80), 0x00FF00u);
  m_screen.reset();
}

TEST_F(ScreenTest, ADeactivatedScreenStopsDrawingItsMovie) {
  const struct {
    const char* name;
    bool outro;
  } cases[] = {{"during the intro", false}, {"during the outro", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestScreen* s = Start([](TestScreen* t) { t->SetMovie(kMovieWithSquare); });
    Frame(60);
    if (c.outro) {
      Frame(60);
      ASSERT_TRUE(s->DeferMessage(EventId_WidgetAction, 0, 0));
      Frame(10);
    }
    ASSERT_EQ(s->GetTransitionState(), c.outro ? Transition_Outro : Transition_Intro);
    EXPECT_EQ(Pixel(104, 254), 0xFF0000u);  // the movie's square
    s->Deactivate();
    EXPECT_EQ(s->GetTransitionState(), Transition_Stopped);
    s->GetRoot()->RequestRepaint();
    s->Paint();
    EXPECT_EQ(Pixel(104, 254), 0u);
    m_screen.reset();
  }
}

TEST_F(ScreenTest, PaintClearsTheTargetOnlyWhenTheTreeRepaints) {
  // Nothing of this screen draws at the centre (every widget is transparent).
  TestScreen* s = Start([](TestScreen*) {});
  Frame();
  const struct {
    const char* name;
    bool repaint;
    u32 rgb;
  } cases[] = {{"the tree repaints: cleared", true, 0}, {"nothing to repaint: left as it was", false, 0xFFFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_graphics->SetClearColor(0xFFFFFFFFu);
    m_graphics->Clear(GraphicsClear_Color);
    if (c.repaint) s->GetRoot()->RequestRepaint();
    s->Paint();
    EXPECT_EQ(Pixel(120, 160), c.rgb);
  }
}

// The intro on the game's application with its real root node, over an
// archive built at test time, driven frame by frame on a manual clock: the
// questions asked at start and what they answer, the logo, the loading of
// the root's resource bank in slices, the two splashes with the intro music,
// the saved-game notice, and where the intro ends (the front end or the
// exit).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CGameData.h"
#include "CGraphics_Memory.h"
#include "CIntroScene.h"
#include "CIntroScreens.h"
#include "CMenuScreen.h"
#include "CResBank.h"
#include "CResourceManager.h"
#include "CSaveFiles.h"
#include "CRootNode.h"
#include "EventIds.h"
#include "FontTestSupport.h"
#include "GameText.h"
#include "KeyCodes.h"
#include "SG_Home.h"
#include "SceneFixture.h"

using scenetest::SceneContent;
using scenetest::SceneTest;

namespace {

enum : u32 {
  Loading = CIntroScene::State_Loading,
  IntroText = CIntroScene::State_IntroText,
  Network = CIntroScene::State_NetworkWarning,
  Silent = CIntroScene::State_SilentQuestion,
  Sound = CIntroScene::State_SoundQuestion,
  Language = CIntroScene::State_Language,
  Logo = CIntroScene::State_Logo,
  Splash1 = CIntroScene::State_FirstSplash,
  Splash2 = CIntroScene::State_SecondSplash,
  Notice = CIntroScene::State_SaveNotice,
};

// Where the intro ended: the front end (the root's shell state), or the
// exit.
enum Outcome { Running, FrontEnd, Exit };

class IntroTest : public SceneTest {
 protected:
  // The application with its real root; the files written before the start
  // sequence reads them.
  void StartIntro(const SceneContent& content, const std::string& deviceConf = "",
                  const std::string& properties = "") {
    Start(content, nullptr, false, false);
    if (!deviceConf.empty()) WriteFile("device.conf", "NUM_KEY_CODES=0\n" + deviceConf);
    if (!properties.empty()) WriteFile("properties.dat", properties);
    Begin();
    Watch();
  }
  CIntroScene* Intro() const { return dynamic_cast<CIntroScene*>(Current()); }
  u32 State() const { return Intro() != nullptr ? Intro()->GetCurrentState() : 0; }
  CMenuScreen* Menu() const { return Intro() != nullptr ? dynamic_cast<CMenuScreen*>(Intro()->GetCurrentNode()) : nullptr; }
  Outcome Where() const {
    if (m_core->m_exits > 0 || m_app->m_exitPending != 0) return Exit;
    return Intro() == nullptr && Root()->GetCurrentState() == RootState_Shell ? FrontEnd : Running;
  }
  // One frame, noting each new state of the intro.
  void Step(u32 ms = 50) {
    Frame(ms);
    Watch();
  }
  void Watch() {
    const u32 s = State();
    if (s != 0 && (m_states.empty() || m_states.back() != s)) m_states.push_back(s);
  }
  void Key(u16 key) {
    Press(key);
    Watch();
  }
  // Frames until the state is reached (true) or the intro is over.
  bool RunTo(u32 state, int maxFrames = 200) {
    for (int i = 0; i < maxFrames && State() != state && Where() == Running; ++i) Step();
    return State() == state;
  }
  Outcome RunToEnd(int maxFrames = 400) {
    for (int i = 0; i < maxFrames && Where() == Running; ++i) Step();
    return Where();
  }
  // Answers the current yes/no menu (no is the first item) once it idles.
  void Answer(bool yes) {
    for (int i = 0; i < 4; ++i) Step();
    if (yes) Key(KEYCODE_DOWN);
    Key(KEYCODE_ACTION);
  }
  std::vector<u32> m_states;
};

TEST_F(IntroTest, TheUsualRunEndsInTheFrontEnd) {
  SceneContent c;
  c.secondLocale = false;
  StartIntro(c);
  // The menu sprites were loaded before the first screen.
  EXPECT_TRUE(SG_Home::GetInstance()->IsLoaded(3, 0));
  ASSERT_EQ(State(), Sound);
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->GetItemCount(), 2);
  COptionsMgr* options = COptionsMgr::GetInstance();
  options->SetVolume(0);
  options->SetVibrationOn(true);
  Answer(true);
  ASSERT_TRUE(RunTo(Logo));
  // Yes: sound on, vibration off, and a saved volume of 0 becomes 4.
  EXPECT_TRUE(options->IsSoundOn());
  EXPECT_FALSE(options->IsVibrationOn());
  EXPECT_EQ(options->GetVolume(), 4);
  EXPECT_TRUE(m_player->IsSoundEnabled());
  EXPECT_FALSE(m_player->IsVibrationEnabled());
  EXPECT_EQ(m_player->GetVolume(), 4);
  // The jingle plays once at priority 0 and is stopped with the logo.
  CMedia* jingle = Media(CVexLogoScreen::RES_LOGO_JINGLE);
  ASSERT_EQ(PlayedCount(jingle), 1);
  u32 jingleHandle = 0;
  for (const scenetest::Played& p : m_player->m_played) {
    if (p.media == jingle) {
      EXPECT_EQ(p.priority, 0);
      jingleHandle = p.handle;
    }
  }
  ASSERT_TRUE(RunTo(Loading));
  EXPECT_NE(std::find(m_player->m_stopped.begin(), m_player->m_stopped.end(), jingleHandle),
            m_player->m_stopped.end());
  ASSERT_TRUE(RunTo(Splash2));
  CMedia* music = Media(CIntroScene::RES_INTRO_SPLASH);
  EXPECT_EQ(PlayedCount(music), 1);
  EXPECT_EQ(RunToEnd(), FrontEnd) << State();
  EXPECT_EQ(m_states, (std::vector<u32>{Sound, Logo, Loading, Splash1, Splash2}));
  // The root's bank holds what the loading screen loaded.
  CResBank* bank = CGameData::GetInstance()->m_pResBank;
  ASSERT_NE(bank, nullptr);
  EXPECT_EQ(bank->GetState(), ResBank_Done);
  EXPECT_EQ(RefCount(0x03000780), 1u);
  // The music goes on into the front end.
  EXPECT_EQ(RefCount(CIntroScene::RES_INTRO_SPLASH), 1u);
}

TEST_F(IntroTest, TheQuestionsAskedAndWhereTheirAnswersLead) {
  // An answer: an item of the yes/no menu, or the back softkey.
  enum Reply { No, Yes, Back };
  const struct {
    const char* name;
    bool secondLocale;
    bool soundSupported;
    std::string deviceConf;
    std::string properties;
    std::vector<Reply> answers;  // to each menu, in order
    std::vector<u32> states;     // the states seen up to the logo or the end
    Outcome outcome;             // Running: reached the logo
  } cases[] = {
      {"sound: no", false, true, "", "", {No}, {Sound, Logo}, Running},
      {"network warning: yes", false, true, "", "Vex-Network-Warning-Enabled=true\n", {Yes, Yes},
       {Network, Sound, Logo}, Running},
      {"network warning: no exits", false, true, "", "Vex-Network-Warning-Enabled=true\n", {No}, {Network}, Exit},
      {"network warning: back exits", false, true, "", "Vex-Network-Warning-Enabled=true\n", {Back}, {Network}, Exit},
      {"silent device: yes", false, false, "", "", {Yes}, {Silent, Logo}, Running},
      {"silent device: no exits", false, false, "", "", {No}, {Silent}, Exit},
      {"silent device with manner-mode detection off asks the usual question", false, false,
       "VEX_DISABLE_MANNERMODEDETECT=1\n", "", {Yes}, {Sound, Logo}, Running},
      {"a chosen language first", true, true, "", "Vex-Force-Locale-Chooser=true\n", {Yes, Yes},
       {Language, Sound, Logo}, Running},
      {"two locales but the choice is offered later", true, true, "", "", {Yes}, {Sound, Logo}, Running},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneContent content;
    content.secondLocale = c.secondLocale;
    m_core->SetSoundSupported(c.soundSupported);
    m_states.clear();
    ClearDataFolder();
    StartIntro(content, c.deviceConf, c.properties);
    for (Reply r : c.answers) {
      if (r == Back) {
        for (int i = 0; i < 4; ++i) Step();
        Key(KEYCODE_SOFT1);
      } else {
        Answer(r == Yes);
      }
    }
    if (c.outcome == Running) {
      EXPECT_TRUE(RunTo(Logo));
    } else {
      EXPECT_EQ(RunToEnd(), c.outcome);
    }
    EXPECT_EQ(m_states, c.states);
    if (c.states.front() == Language) {
      // "Deutsch" was the second item: its texts are the upper-case ones.
      CStrWChar text;
      LoadStringResource(text, 0x21FF0109);
      EXPECT_EQ(std::u16string(text.GetBuffer()), u"SOUND?");
    }
    if (c.states.front() == Silent && c.outcome == Running) {
      EXPECT_FALSE(COptionsMgr::GetInstance()->IsSoundOn());
      EXPECT_FALSE(m_player->IsSoundEnabled());
    }
    m_app.reset();
    m_core->m_exits = 0;
  }
}

TEST_F(IntroTest, TheIntroTextIsShownUntilItIsAcknowledged) {
  StartIntro(SceneContent(), "VEX_APP_INTRO_TEXT=Read me\n");
  ASSERT_EQ(State(), IntroText);
  for (int i = 0; i < 4; ++i) Step();
  Key(KEYCODE_SOFT2);
  ASSERT_TRUE(RunTo(Sound));
  // The sound question is pushed over the text.
  EXPECT_EQ(Intro()->GetStateCount(), 2);
  EXPECT_TRUE(COptionsMgr::GetInstance()->IsIntroAccepted());
  // Saved: the next start skips it.
  m_app.reset();
  m_states.clear();
  StartIntro(SceneContent(), "VEX_APP_INTRO_TEXT=Read me\n");
  EXPECT_EQ(State(), Sound);
}

TEST_F(IntroTest, BackEndsTheIntroWithTwoAndTheBackKeyDoesNothing) {
  StartIntro(SceneContent());
  ASSERT_EQ(State(), Sound);
  for (int i = 0; i < 4; ++i) Step();
  Key(KEYCODE_BACK);
  for (int i = 0; i < 6; ++i) Step();
  EXPECT_EQ(State(), Sound);
  // The menus leave only through their softkeys: this one has no back
  // softkey, so the screen's own back event stands for it.
  Send(EventId_WidgetBack);
  EXPECT_EQ(RunToEnd(), Exit);
}

TEST_F(IntroTest, AcceptOnTheLogoSkipsToItsLastHalfSecond) {
  StartIntro(SceneContent());
  Answer(false);
  ASSERT_TRUE(RunTo(Logo));
  CVexLogoScreen* logo = dynamic_cast<CVexLogoScreen*>(Intro()->GetCurrentNode());
  ASSERT_NE(logo, nullptr);
  // Its first update came with the frame that pushed it.
  Step();
  ASSERT_EQ(logo->GetElapsed(), 50);
  Send(EventId_InputAction);
  EXPECT_EQ(logo->GetElapsed(), CVexLogoScreen::kSkipToMs);
  for (int i = 0; i < 9; ++i) Step();  // 2750 + 450
  EXPECT_EQ(State(), Logo);
  Step();
  Step();
  EXPECT_EQ(State(), Loading);
}

TEST_F(IntroTest, TheLogoSlidesInAndFades) {
  // A 160 x 40 logo on a 240 x 320 target: centred at (40, 140).
  const struct {
    i32 t;
    i32 x, y, width, opacity;
  } cases[] = {
      {1, 239, 138, 97, 0x10000},      // from the right edge, near the bottom of its bounce
      {250, 206, 0, 97, 0x10000},      // top of the first bounce
      {500, 173, 140, 97, 0x10000},
      {1500, 40, 140, 97, 0x10000},    // arrived
      {1751, 40, 140, 129, 0x10000},
      {2001, 40, 140, 160, 0x10000},
      {3000, 40, 140, 160, 0x8000},    // half faded
      {3250, 40, 140, 160, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.t);
    const CVexLogoScreen::Placement p = CVexLogoScreen::Place(c.t, 160, 40, 240, 320);
    EXPECT_EQ(p.x, c.x);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.sourceWidth, c.width);
    EXPECT_EQ(p.opacity, c.opacity);
  }
}

// Every frame of the logo's slide-in and bounce, and of its rest, shows the
// background (black) everywhere outside the logo's rectangle of that frame:
// nothing of the sound question before it, none of the logo's earlier
// places. The logo itself is there.
TEST_F(IntroTest, TheLogoMovesOverTheBackgroundAndLeavesNothingBehind) {
  StartIntro(SceneContent());
  Answer(false);
  ASSERT_TRUE(RunTo(Logo));
  CVexLogoScreen* logo = dynamic_cast<CVexLogoScreen*>(Intro()->GetCurrentNode());
  ASSERT_NE(logo, nullptr);
  auto* graphics = dynamic_cast<CGraphics_Memory*>(ICGraphics::GetInstance());
  ASSERT_NE(graphics, nullptr);
  CRenderSurface* target = graphics->GetTargetSurface();
  ASSERT_NE(target, nullptr);
  int moving = 0;
  for (int frame = 0; frame < 60 && State() == Logo && logo->GetElapsed() - 250 <= 2000; ++frame) {
    const i32 t = logo->GetElapsed() - 250;
    SCOPED_TRACE(testing::Message() << "t = " << t << " ms");
    // The 160 x 40 logo's rectangle in this frame (none before t > 0).
    CVexLogoScreen::Placement p{0, 0, 0, 0};
    if (t > 0) p = CVexLogoScreen::Place(t, 160, 40, scenetest::kScreenW, scenetest::kScreenH);
    u32 outside = 0;
    u32 inside = 0;
    for (i32 y = 0; y < scenetest::kScreenH; ++y) {
      for (i32 x = 0; x < scenetest::kScreenW; ++x) {
        const bool lit = (fonttest::GetPixel(target, static_cast<u32>(x), static_cast<u32>(y)) & 0xFFFFFF) != 0;
        const bool inLogo = x >= p.x && x < p.x + p.sourceWidth && y >= p.y && y < p.y + 40;
        (inLogo ? inside : outside) += lit ? 1 : 0;
      }
    }
    EXPECT_EQ(outside, 0u);
    if (t > 0) {
      EXPECT_GT(inside, 0u);
    }
    if (t > 0 && t <= 1500) ++moving;
    Step();
  }
  EXPECT_GE(moving, 25);
}

TEST_F(IntroTest, ALayoutChangeEndsASplashAtOnce) {
  StartIntro(SceneContent());
  Answer(false);
  ASSERT_TRUE(RunTo(Splash1));
  CIntroScreen* splash = dynamic_cast<CIntroScreen*>(Intro()->GetCurrentNode());
  ASSERT_NE(splash, nullptr);
  // White behind a 100 x 60 image in the middle of the screen.
  EXPECT_EQ(splash->GetImageWidget()->GetParent(), splash->GetRoot());
  const CRect* r = splash->GetImageWidget()->GetRect();
  EXPECT_EQ((std::vector<i32>{r->x, r->y, r->w, r->h}), (std::vector<i32>{70, 130, 100, 60}));
  Send(EventId_LayoutChanged);
  EXPECT_EQ(splash->GetResult(), 1u);
  Step();
  Step();
  EXPECT_EQ(State(), Splash2);
  // Style 22 keeps the second splash at the top.
  CIntroScreen* second = dynamic_cast<CIntroScreen*>(Intro()->GetCurrentNode());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetImageWidget()->GetRect()->y, 0);
}

TEST_F(IntroTest, ADamagedSaveIsAnnouncedAfterTheSplashes) {
  Start(SceneContent(), nullptr, false, false);
  WriteFile("savegame.dat", std::string(8, '\x5A'));
  Begin();
  Watch();
  EXPECT_TRUE(CSaveGameMgr::GetInstance()->HasLoadFailed());
  Answer(false);
  ASSERT_TRUE(RunTo(Notice));
  for (int i = 0; i < 4; ++i) Step();
  Key(KEYCODE_SOFT2);
  EXPECT_EQ(RunToEnd(), FrontEnd);
}

TEST_F(IntroTest, LoadingGoesOnInSlicesAndPastAFailedBank) {
  const struct {
    const char* name;
    u32 keys;
    bool missing;
    u32 state;
    int minFrames;  // frames the loading screen stays at least
  } cases[] = {
      // Every clock reading moves 10 ms on: a 25 ms slice asks for about
      // three keys.
      {"twelve keys in slices", 12, false, ResBank_Done, 4},
      {"sixty keys: the bar stops at its end", 60, false, ResBank_Done, 20},
      {"a missing member", 2, true, ResBank_Failed, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SceneContent content;
    content.resBankKeys = c.keys;
    content.resBankMissingMember = c.missing;
    m_states.clear();
    ClearDataFolder();
    StartIntro(content);
    Answer(false);
    ASSERT_TRUE(RunTo(Logo));
    // The logo skipped to its last 50 ms.
    Send(EventId_InputAction);
    for (int i = 0; i < 9; ++i) Step();
    CResBank* bank = CGameData::GetInstance()->m_pResBank;
    struct Stepper {
      static u32 Ticks(void* user) { return *static_cast<u32*>(user) += 10; }
      static u32 Unix(void*) { return 0; }
    };
    u32 now = 100000;
    const SvClock stepping = {&Stepper::Ticks, &Stepper::Unix, &now};
    SetClock(&stepping);
    for (int i = 0; i < 200 && State() != Loading; ++i) Step();
    ASSERT_EQ(State(), Loading);
    std::vector<u32> loaded;
    std::vector<i32> progress;
    bool failed = false;
    while (State() == Loading && loaded.size() < 40) {
      CIntroLoadingScreen* loading = dynamic_cast<CIntroLoadingScreen*>(Intro()->GetCurrentNode());
      ASSERT_NE(loading, nullptr);
      loaded.push_back(bank->GetLoaded());
      progress.push_back(loading->GetProgress());
      failed = loading->HasFailed();
      m_app->Tick();
      Watch();
    }
    m_clock.Install();
    EXPECT_EQ(bank->GetState(), c.state);
    EXPECT_EQ(failed, c.missing);
    EXPECT_GE(static_cast<int>(loaded.size()), c.minFrames);
    // Each slice loads a few keys and moves the bar by 5; the frame after
    // the bank has finished only ends the screen.
    for (size_t i = 1; i < loaded.size(); ++i) {
      EXPECT_LE(loaded[i] - loaded[i - 1], 3u) << i;
      if (!c.missing && i + 1 < loaded.size()) {
        EXPECT_EQ(progress[i], std::min(100, progress[i - 1] + 5)) << i;
      }
    }
    EXPECT_EQ(progress.back(), progress[progress.size() - 2]);
    EXPECT_LE(progress.back(), 100);
    if (c.missing) {
      // The archive's own complaint about the missing member.
      EXPECT_GE(AssertGetCount(), 1u);
      EXPECT_STREQ(AssertGetLastExpression(), "possibleResource");
      AssertReset();
    }
    EXPECT_TRUE(RunTo(Splash1));
    m_app.reset();
  }
}

TEST_F(IntroTest, TheLanguageMenuHoldsTenLocales) {
  SceneContent content;
  content.extraLocales = 10;  // twelve in all
  StartIntro(content, "", "Vex-Force-Locale-Chooser=true\n");
  ASSERT_EQ(State(), Language);
  EXPECT_EQ(m_app->m_pResourceManager->GetLocaleCount(), 12u);
  EXPECT_EQ(Intro()->GetLocaleNameCount(), 10u);
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->GetItemCount(), 10);
  EXPECT_EQ(std::u16string(Menu()->GetItemLabel(9).GetBuffer()), u"Extra 7");
}

}  // namespace

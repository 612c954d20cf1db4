// The settings scenes driven by keys on a fixed clock: what each menu opens
// on, the values each writes (media player, options, prefs.dat through the
// save files, the player statistics, the cheat switches of the
// configuration), the save-error message and the way back from it, the
// appearance steps with their locked pictures, and the ends (1 accepted,
// 2 back).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CImageMenuScreen.h"
#include "CMenuScreen.h"
#include "CMessageScreen.h"
#include "COptionsScreen.h"
#include "CPlayerStats.h"
#include "CSaveFiles.h"
#include "CSettingsScenes.h"
#include "Debug.h"
#include "KeyCodes.h"
#include "ScreenSupport.h"
#include "ScreenTestSupport.h"

using screentest::Text;

namespace {

// A null buffer becomes an empty string, so label comparisons never build a u16string from a null
// pointer.
std::u16string Str(const CStrWChar& s) { return s.GetBuffer() != nullptr ? std::u16string(s.GetBuffer()) : u""; }

// prefs.dat: the checksum, then reserved, sound, vibration, volume,
// orientation, locale and intro.
struct Prefs {
  // Stays false when prefs.dat is missing or not exactly 20 bytes, so a test can tell that nothing
  // was saved from a saved value of zero.
  bool written = false;
  u8 sound = 0, vibration = 0, volume = 0;
};

// Runs one settings scene at a time on the screen test harness; the option and statistics
// singletons are fetched once per test.
class SettingsSceneTest : public screentest::ScreenTest {
 protected:
  // The base setup runs first; the two singleton pointers are only cached here, and the test never
  // deletes them.
  void SetUp() override {
    ScreenTest::SetUp();
    m_options = COptionsMgr::GetInstance();
    m_stats = CPlayerStats::GetInstance();
  }
  // SetInGame is set before Start takes ownership of the scene, and Ready then waits for the first
  // screen's intro, so the first key press reaches an idle menu.
  template <typename S>
  S* StartScene(bool inGame = false) {
    auto scene = std::make_unique<S>();
    scene->SetInGame(inGame);
    S* s = Start(std::move(scene));
    Ready();
    return s;
  }
  // The static_cast assumes that every started scene derives from CStateMachineNode;
  // GetCurrentNode and GetCurrentState read the top of its state stack.
  CStateMachineNode* Scene() { return static_cast<CStateMachineNode*>(m_node.get()); }
  CNode* Current() { return Scene()->GetCurrentNode(); }
  u32 State() { return Scene()->GetCurrentState(); }
  // Frames until the current screen idles.
  void Ready() {
    // At most 20 frames; a node that is not a CWidgetScreen never counts as idle and always uses
    // all 20, with no failure reported.
    for (int i = 0; i < 20; ++i) {
      const CWidgetScreen* screen = dynamic_cast<const CWidgetScreen*>(Current());
      if (screen != nullptr && screen->GetTransitionState() == Transition_Idle) return;
      Frame();
    }
  }
  // Enough frames for a posted event, the outro and the scene's answer.
  void Run() {
    // A fixed six frames with no check, enough for the scenes here to answer a key; a slower
    // answer would show as a wrong result, not a hang.
    for (int i = 0; i < 6; ++i) Frame();
  }
  // Down n times, then accept.
  void Choose(i32 n, u32 key = KEYCODE_ACTION) {
    // Downs count from where the focus already stands, so Choose(2) on a menu focused on item 3
    // accepts item 5.
    for (i32 i = 0; i < n; ++i) Press(KEYCODE_DOWN);
    Press(key);
    Run();
  }
  Prefs ReadPrefs() {
    const std::vector<u8> bytes = ReadFile("prefs.dat");
    Prefs p;
    // Any size other than 20 bytes gives a Prefs with written false and all zeros; sound,
    // vibration and volume are bytes 8, 9 and 10 of that layout.
    if (bytes.size() != 20) return p;
    p.written = true;
    p.sound = bytes[8];
    p.vibration = bytes[9];
    p.volume = bytes[10];
    return p;
  }
  // A directory standing at temp.dat makes the scenes' saves fail, as the save-error tests rely
  // on; AllowSaves must remove it before a later save can succeed.
  void FailSaves() { std::filesystem::create_directory(m_dir / "temp.dat"); }
  void AllowSaves() { std::filesystem::remove(m_dir / "temp.dat"); }
  // Null whenever the current screen is not a menu, for example while the save-error message
  // shows.
  CMenuScreen* Menu() { return dynamic_cast<CMenuScreen*>(Current()); }

  COptionsMgr* m_options = nullptr;
  CPlayerStats* m_stats = nullptr;
};

}  // namespace

TEST_F(SettingsSceneTest, VibrationSwitchesAndSaves) {
  const struct {
    const char* name;
    bool vibrating;  // the player's switch when the menu opens
    i32 opensOn;
    i32 choice;
    bool vibrationAfter;
    bool soundAfter;  // the player's
    size_t samples;
  } cases[] = {
      {"on: the sound is silenced, a sample vibrates", false, 1, 0, true, false, 1},
      {"off: the sound stays as it is", true, 0, 1, false, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Sound on, vibration as the case says, volume 6; the menu then opens on item 0 when vibrating
    // and on item 1 when not, so item 0 is the on choice.
    StoreOptions(true, c.vibrating, 6);
    // Without this, samples recorded in an earlier case would be counted against this one.
    m_player->ClearRecords();
    CVibrationScene* scene = StartScene<CVibrationScene>();
    ASSERT_NE(Menu(), nullptr);
    EXPECT_EQ(Menu()->GetSelected(), c.opensOn);
    EXPECT_EQ(Str(Menu()->GetItemLabel(0)), u"13B");
    // Pressing up opensOn times brings the focus to item 0, so Choose(c.choice) counts its downs
    // from the top.
    for (i32 i = 0; i < c.opensOn; ++i) Press(KEYCODE_UP);  // to the first item
    Choose(c.choice);
    EXPECT_EQ(scene->GetResult(), 1u);
    EXPECT_EQ(m_player->m_vibrationOn, c.vibrationAfter);
    EXPECT_EQ(m_player->m_soundOn, c.soundAfter);
    ASSERT_EQ(m_player->m_vibrations.size(), c.samples);
    if (c.samples != 0) {
      EXPECT_EQ(m_player->m_vibrations[0], (std::pair<u32, u8>{500, 255}));
    }
    // The option for sound is kept; the vibration option is saved.
    const Prefs prefs = ReadPrefs();
    EXPECT_TRUE(prefs.written);
    EXPECT_EQ(prefs.sound, 1);
    EXPECT_EQ(prefs.vibration, c.vibrationAfter ? 1 : 0);
    // The scene has ended: its finished menu changes nothing more.
    Frame();
    Frame();
    EXPECT_EQ(m_player->m_vibrations.size(), c.samples);
    Stop();
    // Removed so that the next case starts with no prefs.dat and written proves a fresh save.
    std::filesystem::remove(m_dir / "prefs.dat");
  }
}

TEST_F(SettingsSceneTest, BackingOutChangesNothing) {
  StoreOptions(true, false, 6);
  CVibrationScene* vibration = StartScene<CVibrationScene>();
  // Back on the vibration menu plays the back sound "B" and ends with 2.
  Press(KEYCODE_BACK);
  Run();
  EXPECT_EQ(vibration->GetResult(), 2u);
  EXPECT_EQ(TakeSounds(), "B");
  Stop();
  CVolumeScene* volume = StartScene<CVolumeScene>();
  Press(KEYCODE_DOWN);
  // SOFT1 also ends the volume menu with 2, even after the focus has moved; nothing is written and
  // the player keeps its sound, vibration and volume.
  Press(KEYCODE_SOFT1);
  Run();
  EXPECT_EQ(volume->GetResult(), 2u);
  Stop();
  EXPECT_FALSE(ReadPrefs().written);
  EXPECT_TRUE(m_player->m_soundOn);
  EXPECT_FALSE(m_player->m_vibrationOn);
  EXPECT_EQ(m_player->m_volume, 6);
  EXPECT_TRUE(m_player->m_vibrations.empty());
}

TEST_F(SettingsSceneTest, TheVolumeMenuOpensOnTheLevelBelow) {
  const struct {
    u8 disableVolume;
    bool soundOn;
    u8 volume;
    i32 selected;
    std::u16string title;
    i32 items;
  } cases[] = {
      {0, true, 10, 0, u"134", 6}, {0, true, 9, 1, u"134", 6}, {0, true, 7, 2, u"134", 6},
      {0, true, 1, 5, u"134", 6},  {0, false, 8, 5, u"134", 6}, {1, true, 3, 0, u"133", 2},
      {1, false, 3, 1, u"133", 2},
  };
  for (const auto& c : cases) {
    // The trace packs the case into one number: disabled volume control, sound on and volume 3
    // read as 1000 + 100 + 3 = 1103.
    SCOPED_TRACE(static_cast<int>(c.volume) + (c.soundOn ? 100 : 0) + c.disableVolume * 1000);
    // With volume control disabled the menu has two items and opens on 0 for sound on and 1 for
    // sound off; otherwise six levels, for example volume 9 opens on item 1 and sound off opens on
    // the last item, 5.
    m_config->m_disableVolumeControl = c.disableVolume;
    StoreOptions(c.soundOn, false, c.volume);
    StartScene<CVolumeScene>();
    CMenuScreen* menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetSelected(), c.selected);
    EXPECT_EQ(menu->GetItemCount(), c.items);
    EXPECT_EQ(Str(menu->GetItemLabel(0)), c.disableVolume != 0 ? u"13E" : u"135");
    EXPECT_TRUE(menu->IsSilentAccept());
    Stop();
  }
}

TEST_F(SettingsSceneTest, VolumeChoicesSetSoundVibrationAndLevel) {
  const struct {
    const char* name;
    u8 disableVolume;
    bool soundKnown;
    u8 disableMannerMode;
    i32 choice;  // downs from the first item
    bool sound, vibration;
    u8 volume;
  } cases[] = {
      {"a level switches sound on and vibration off", 0, true, 0, 1, true, false, 8},
      {"level 0 switches sound off and keeps vibration", 0, true, 0, 5, false, true, 0},
      {"muted: a level keeps sound off and vibration on", 0, false, 0, 2, false, true, 6},
      {"muting not detected: sound comes on", 0, false, 1, 2, true, false, 6},
      {"sound on", 1, true, 0, 0, true, false, 3},
      {"sound off, after vibration went off", 1, true, 0, 1, false, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_config->m_disableVolumeControl = c.disableVolume;
    m_config->m_disableMannerModeDetect = c.disableMannerMode;
    m_core->SetSoundStateKnown(c.soundKnown);
    // Sound off, vibration on, volume 3: the menu opens on its last item, so one down wraps to
    // item 0.
    StoreOptions(false, true, 3);
    CVolumeScene* scene = StartScene<CVolumeScene>();
    Press(KEYCODE_DOWN);  // from the last item (sound off) round to the first
    Frame();
    // The sound of that first move is taken away so that only the sounds of Choose are checked.
    TakeSounds();
    Choose(c.choice);
    EXPECT_EQ(scene->GetResult(), 1u);
    // Each down plays one "M" and the accept plays nothing, so a choice of 2 gives "MM".
    EXPECT_EQ(TakeSounds(), std::string(static_cast<size_t>(c.choice), 'M'));  // the accept is silent
    EXPECT_EQ(m_options->IsSoundOn(), c.sound);
    EXPECT_EQ(m_options->IsVibrationOn(), c.vibration);
    EXPECT_EQ(m_options->GetVolume(), c.volume);
    EXPECT_EQ(m_player->m_soundOn, c.sound);
    EXPECT_EQ(m_player->m_vibrationOn, c.vibration);
    EXPECT_EQ(m_player->m_volume, c.volume);
    const Prefs prefs = ReadPrefs();
    EXPECT_EQ(prefs.sound, c.sound ? 1 : 0);
    EXPECT_EQ(prefs.vibration, c.vibration ? 1 : 0);
    EXPECT_EQ(prefs.volume, c.volume);
    Stop();
  }
}

TEST_F(SettingsSceneTest, AFailedSaveShowsTheMessageThenTheMenuAgain) {
  FailSaves();
  StoreOptions(true, false, 6);
  CVolumeScene* scene = StartScene<CVolumeScene>();
  Choose(2);  // from level 6 down to level 2
  // Result 0 means the scene has not ended; it went to its save-error state instead.
  EXPECT_EQ(scene->GetResult(), 0u);
  EXPECT_EQ(State(), SettingsState_SaveError);
  CMessageScreen* message = dynamic_cast<CMessageScreen*>(Current());
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(Str(message->GetText()), u"16E");
  EXPECT_EQ(message->GetMovieId(), RES_LAYOUT_MOVIE_MESSAGE);
  // The message has no action key, so only back dismisses it.
  EXPECT_FALSE(message->GetSoftkeyWidget()->HasActionKey());
  // The setting stays applied in memory.
  EXPECT_EQ(m_options->GetVolume(), 2);
  EXPECT_EQ(m_player->m_volume, 2);
  // The message's intro must finish before back reaches it.
  Ready();
  Press(KEYCODE_BACK);
  Run();
  EXPECT_EQ(State(), SettingsState_Choice);
  EXPECT_NE(Menu(), nullptr);
  // Back pops the message, leaving the choice state alone on the stack rather than stacked under
  // it.
  EXPECT_EQ(Scene()->GetStateCount(), 1);
  // Saved this time: the menu opens on level 2.
  AllowSaves();
  Ready();
  EXPECT_EQ(Menu()->GetSelected(), 4);
  Choose(0);
  EXPECT_EQ(scene->GetResult(), 1u);
  EXPECT_EQ(ReadPrefs().volume, 2);
}

TEST_F(SettingsSceneTest, CheatsToggleTheirSwitches) {
  const struct {
    i32 item;
    // Returns the address of the switch that the item toggles; items 0 to 5 use cheat slots 1 to
    // 6, and item 6 uses the statistics' single-keypress flag.
    u8* (*flag)(CGameConfig*, CPlayerStats*);
    std::u16string offText, onText;
  } cases[] = {
      {0, [](CGameConfig* c, CPlayerStats*) { return &c->m_cheats[1]; }, u"181", u"180"},
      {1, [](CGameConfig* c, CPlayerStats*) { return &c->m_cheats[2]; }, u"183", u"182"},
      {2, [](CGameConfig* c, CPlayerStats*) { return &c->m_cheats[3]; }, u"185", u"184"},
      {3, [](CGameConfig* c, CPlayerStats*) { return &c->m_cheats[4]; }, u"187", u"186"},
      {4, [](CGameConfig* c, CPlayerStats*) { return &c->m_cheats[5]; }, u"189", u"188"},
      {5, [](CGameConfig* c, CPlayerStats*) { return &c->m_cheats[6]; }, u"18D", u"18C"},
      {6, [](CGameConfig*, CPlayerStats* s) { return &s->m_singleKeypress; }, u"18B", u"18A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item);
    u8* flag = c.flag(m_config.get(), m_stats);
    *flag = 0;
    // Two runs toggle the switch 0 to 1 and back to 1 to 0, so each case leaves its switch at 0
    // and later cases start with every switch clear.
    for (u8 before : {0, 1}) {
      CCheatsScene* scene = StartScene<CCheatsScene>();
      ASSERT_NE(Menu(), nullptr);
      EXPECT_EQ(Menu()->GetItemCount(), 7);
      EXPECT_EQ(Menu()->GetSelected(), 0);
      EXPECT_EQ(Str(Menu()->GetItemLabel(c.item)), before != 0 ? c.onText : c.offText);
      Choose(c.item);
      EXPECT_EQ(scene->GetResult(), 1u);
      EXPECT_EQ(*flag, before != 0 ? 0 : 1);
      Stop();
    }
    // The other switches are untouched.
    for (u32 i = 1; i < Cheat_Count; ++i) {
      if (&m_config->m_cheats[i] != flag) {
        EXPECT_EQ(m_config->m_cheats[i], 0) << i;
      }
    }
  }
  CCheatsScene* scene = StartScene<CCheatsScene>();
  Press(KEYCODE_BACK);
  Run();
  EXPECT_EQ(scene->GetResult(), 2u);
  // Toggling cheats, or backing out, never writes prefs.dat.
  EXPECT_FALSE(ReadPrefs().written);
}

TEST_F(SettingsSceneTest, OptionsPageSavesOnAccept) {
  const struct {
    const char* name;
    bool inGame;
    bool failSave;
    u32 key;
    u32 result;
    // Zero doubles as "no file expected", since the cases save 5 or nothing.
    u8 savedVolume;  // 0: no prefs.dat
  } cases[] = {
      {"accept saves", false, false, KEYCODE_ACTION, 1, 5},
      {"in the game, with margins", true, false, KEYCODE_ACTION, 1, 5},
      {"back saves nothing", false, false, KEYCODE_BACK, 2, 0},
      {"a failed save ends with 1 after the message", false, true, KEYCODE_ACTION, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(m_dir / "prefs.dat");
    if (c.failSave) FailSaves();
    // Volume 4; the down then right below moves to the second row and raises it to 5, which is
    // what an accept saves.
    StoreOptions(true, false, 4);
    COptionsScene* scene = StartScene<COptionsScene>(c.inGame);
    COptionsScreen* page = dynamic_cast<COptionsScreen*>(Current());
    ASSERT_NE(page, nullptr);
    // In the game the frame sits 6 pixels to the right of the first anchor.
    EXPECT_EQ(page->GetFrame()->GetRect()->x, screentest::kAnchors[0].x + (c.inGame ? 6 : 0));
    Press(KEYCODE_DOWN);
    Press(KEYCODE_RIGHT);
    Press(c.key);
    Run();
    if (c.failSave) {
      EXPECT_EQ(State(), SettingsState_SaveError);
      EXPECT_EQ(scene->GetResult(), 0u);
      ASSERT_NE(dynamic_cast<CMessageScreen*>(Current()), nullptr);
      // This message has movie id 0, unlike the volume scene's RES_LAYOUT_MOVIE_MESSAGE; back from
      // it still ends the scene with 1, with no file written.
      EXPECT_EQ(static_cast<CMessageScreen*>(Current())->GetMovieId(), 0u);
      Frame();
      Press(KEYCODE_BACK);
      Run();
      AllowSaves();
    }
    EXPECT_EQ(scene->GetResult(), c.result);
    const Prefs prefs = ReadPrefs();
    EXPECT_EQ(prefs.written, c.savedVolume != 0);
    if (prefs.written) {
      EXPECT_EQ(prefs.volume, c.savedVolume);
    }
    Stop();
  }
}

TEST_F(SettingsSceneTest, AppearanceStepsThroughThreePictureMenus) {
  m_stats->m_unlockedAppearance = 0x101;  // item 0 of steps 2 and 3
  // 7 marks "unchanged", so any value a step writes stands out.
  m_stats->m_appearance0 = m_stats->m_appearance1 = m_stats->m_appearance2 = 7;
  CAppearanceScene* scene = StartScene<CAppearanceScene>();
  auto pictures = [this]() { return dynamic_cast<CImageMenuScreen*>(Current()); };
  // A key plus six frames lets the pictures slide before the next key.
  auto move = [this](u32 key) {
    Press(key);
    for (int i = 0; i < 6; ++i) Frame();
  };
  ASSERT_NE(pictures(), nullptr);
  EXPECT_EQ(pictures()->GetItemCount(), 2);
  EXPECT_EQ(pictures()->GetTitleWidget()->GetText(), Text(0x21FF01D8));
  // Step 1: the second picture.
  move(KEYCODE_RIGHT);
  Press(KEYCODE_ACTION);
  Run();
  EXPECT_EQ(m_stats->m_appearance0, 1u);
  EXPECT_EQ(State(), AppearanceState_Step2);
  // Step 2: locked items show the locked caption; accepting one does
  // nothing.
  CImageMenuScreen* step2 = pictures();
  ASSERT_NE(step2, nullptr);
  EXPECT_EQ(step2->GetItemCount(), 4);
  EXPECT_TRUE(step2->IsItemUnlocked(0));
  EXPECT_FALSE(step2->IsItemUnlocked(1));
  EXPECT_EQ(std::u16string(step2->GetCaptionWidget(1)->GetText()), u"1F3");
  EXPECT_EQ(std::u16string(step2->GetCaptionWidget(0)->GetText()), u"1EF");
  // Item 1 of step 2 is locked: the accept leaves the state, the screen's result (0) and the
  // stored 7 unchanged.
  move(KEYCODE_RIGHT);
  Press(KEYCODE_ACTION);
  Run();
  EXPECT_EQ(State(), AppearanceState_Step2);
  EXPECT_EQ(step2->GetResult(), 0u);
  EXPECT_EQ(m_stats->m_appearance1, 7u);
  // Back to item 0 and on to step 3.
  move(KEYCODE_LEFT);
  Press(KEYCODE_ACTION);
  Run();
  EXPECT_EQ(m_stats->m_appearance1, 0u);
  EXPECT_EQ(State(), AppearanceState_Step3);
  EXPECT_EQ(Scene()->GetStateCount(), 3);
  // Back from step 3 returns to step 2, running again.
  Ready();
  Press(KEYCODE_BACK);
  Run();
  EXPECT_EQ(State(), AppearanceState_Step2);
  // Back from step 3 returns to the same step-2 screen object, with its result taken back to 0.
  EXPECT_EQ(Current(), step2);
  EXPECT_EQ(step2->GetResult(), 0u);
  Ready();
  Press(KEYCODE_BACK);
  Run();
  EXPECT_EQ(State(), AppearanceState_Step1);
  Ready();
  Press(KEYCODE_BACK);
  Run();
  // Backing out of step 1 ends with 2; the third field keeps 7 and savegame.dat stays empty, since
  // nothing was saved.
  EXPECT_EQ(scene->GetResult(), 2u);
  EXPECT_EQ(m_stats->m_appearance2, 7u);
  EXPECT_TRUE(ReadFile("savegame.dat").empty());
}

TEST_F(SettingsSceneTest, UnlockAllOpensEveryPicture) {
  // Cheat slot 6 unlocks every picture even with no unlocked bits.
  m_config->m_cheats[6] = 1;
  m_stats->m_unlockedAppearance = 0;
  CAppearanceScene* scene = StartScene<CAppearanceScene>();
  for (u32 step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    CImageMenuScreen* screen = dynamic_cast<CImageMenuScreen*>(Current());
    ASSERT_NE(screen, nullptr);
    for (i32 i = 0; i < screen->GetItemCount(); ++i) EXPECT_TRUE(screen->IsItemUnlocked(i)) << i;
    // On step 3, left from item 0 wraps to the last item, so the third field becomes 3, while
    // steps 1 and 2 accept item 0.
    if (step == 3) {
      Press(KEYCODE_LEFT);
      for (int i = 0; i < 6; ++i) Frame();
    }
    Press(KEYCODE_ACTION);
    Run();
    // Ready only between steps; after step 3 the scene has ended.
    if (step < 3) Ready();
  }
  EXPECT_EQ(scene->GetResult(), 1u);
  EXPECT_EQ(m_stats->m_appearance0, 0u);
  EXPECT_EQ(m_stats->m_appearance1, 0u);
  EXPECT_EQ(m_stats->m_appearance2, 3u);
  // The last screen's result is taken back: only the scene has ended.
  EXPECT_EQ(Current()->GetResult(), 0u);
}

TEST_F(SettingsSceneTest, DifficultyIsZeroOrTwo) {
  for (i32 choice : {0, 1}) {
    // 5 is a value no choice writes, so the check sees the new one: item 0 gives 0 and item 1
    // gives 2.
    m_stats->m_difficulty = 5;
    CDifficultyScene* scene = StartScene<CDifficultyScene>();
    ASSERT_NE(Menu(), nullptr);
    EXPECT_EQ(Menu()->GetItemCount(), 2);
    EXPECT_EQ(Str(Menu()->GetItemLabel(1)), u"1A8");
    Choose(choice);
    EXPECT_EQ(scene->GetResult(), 1u);
    EXPECT_EQ(Current()->GetResult(), 0u);
    EXPECT_EQ(m_stats->m_difficulty, choice == 0 ? 0u : 2u);
    Stop();
  }
  CDifficultyScene* scene = StartScene<CDifficultyScene>();
  Press(KEYCODE_BACK);
  Run();
  EXPECT_EQ(scene->GetResult(), 2u);
  // The last loop case left 2, and backing out keeps it.
  EXPECT_EQ(m_stats->m_difficulty, 2u);
}

TEST_F(SettingsSceneTest, UnknownStatesAndMissingNodesAreAssertions) {
  CVibrationScene vibration;
  // A non-null pointer that is never dereferenced, to show that CreateStateNode writes null for an
  // unknown state.
  CNode* node = reinterpret_cast<CNode*>(1);
  EXPECT_NE(vibration.CreateStateNode(&node, 9), 0);
  EXPECT_EQ(node, nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "FALSE");
  // A done call with a null node trips the assertion on the state pointer and leaves the result at
  // 0.
  vibration.OnStateDone(SettingsState_Choice, nullptr);
  EXPECT_STREQ(AssertGetLastExpression(), "pState != NULL");
  EXPECT_EQ(vibration.GetResult(), 0u);
  EXPECT_EQ(AssertGetCount(), 2u);
  // Two assertions were counted; the reset keeps them from reaching later tests.
  AssertReset();
}

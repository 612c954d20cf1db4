// The options screen: its rows by the device, the volume keys, choosers
// applied to the media player at once, back restoring the player, accept
// storing the values with the orientation flow (render suppression and the
// turn), and the chooser errors.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CGameData.h"
#include "COptionsScreen.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CSaveFiles.h"
#include "Debug.h"
#include "EventIds.h"
#include "KeyCodes.h"
#include "ScreenSupport.h"
#include "ScreenTestSupport.h"

namespace {

// Converts a screen text for comparison, giving an empty string when the buffer is null, so a
// missing text fails as a mismatch instead of crashing.
std::u16string Str(const CStrWChar& s) { return s.GetBuffer() != nullptr ? std::u16string(s.GetBuffer()) : u""; }

// Each test starts from stored sound on, vibration off and volume 7, with the media player holding
// the same three values. A later difference between the two therefore shows what the screen
// changed.
class OptionsScreenTest : public screentest::ScreenTest {
 protected:
  void SetUp() override {
    // The base set-up runs first because m_player, which SetStored writes to, belongs to the base
    // fixture.
    ScreenTest::SetUp();
    m_options = COptionsMgr::GetInstance();
    SetStored(true, false, 7);
  }
  // The stored options and the player as the start sequence leaves them.
  void SetStored(bool sound, bool vibration, u8 volume) {
    m_options->SetSoundOn(sound);
    m_options->SetVibrationOn(vibration);
    m_options->SetVolume(volume);
    // The player gets the same values as the stored options, so back can be checked as returning
    // the player to them.
    m_player->m_soundOn = sound;
    m_player->m_vibrationOn = vibration;
    m_player->m_volume = volume;
  }
  // Configured as the options scene does it.
  COptionsScreen* StartOptions(bool inGame = false) {
    // The screen is configured before Start; the margins are set only for the in-game variant.
    auto screen = std::make_unique<COptionsScreen>();
    screen->SetTitle(0x21FF013D);
    screen->SetStyle(5);
    if (inGame) screen->SetMargins(6, 8);
    screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
    // The scene surface is created before Start hands the screen over.
    CreateSceneSurface(screen.get());
    COptionsScreen* s = Start(std::move(screen));
    // Settle runs before the row checks in the tests.
    Settle();
    return s;
  }
  const CMedia* Sample() {
    CResource* r = nullptr;
    // Returns null when kSampleSoundId is not found; callers assert non-null before comparing the
    // played records against it.
    return m_manager->FindResource(screentest::kSampleSoundId, &r) ? static_cast<const CMedia*>(r->GetObject()) : nullptr;
  }

  COptionsMgr* m_options = nullptr;
};

}  // namespace

TEST_F(OptionsScreenTest, RowsFollowTheDevice) {
  // Each case gives the device's turn flags and current orientation, and the rows and orientation
  // choices the screen must build from them. With all six flags set there are five choices. With
  // the fifth flag cleared, 0x21FF0147 drops out and four remain. At orientation 0 only 0x21FF0145
  // and 0x21FF0149 remain.
  const struct {
    const char* name;
    bool soundKnown;
    std::vector<u8> orientations;  // empty: no turning
    i32 rows;
    std::u16string soundText;
    i32 soundValues;
    std::vector<u32> choices;
    // Defaults to 1; only the last case starts at the device's own orientation, 0.
    i32 orientation = 1;
  } cases[] = {
      {"sound usable, no turning", true, {}, 2, u"13E", 2, {}},
      {"sound state unknown: a fixed row", false, {}, 2, u"140", 1, {}},
      {"only keeping the orientation", true, {0, 1, 0, 0, 0, 1}, 3, u"13E", 2, {0x21FF0145}},
      {"every turn", true, {1, 1, 1, 1, 1, 1}, 3, u"13E", 2, {0x21FF0145, 0x21FF0146, 0x21FF0147, 0x21FF0148, 0x21FF0149}},
      {"next, half and the device's own", true, {1, 1, 1, 1, 0, 1}, 3, u"13E", 2,
       {0x21FF0145, 0x21FF0146, 0x21FF0148, 0x21FF0149}},
      // The device's own orientation (0 once restored) has no neighbours.
      {"at the device's own", true, {1, 1, 1, 1, 1, 1}, 3, u"13E", 2, {0x21FF0145, 0x21FF0149}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_core->SetSoundStateKnown(c.soundKnown);
    // The device is set up before StartOptions.
    m_core->SetOrientations(c.orientations, c.orientation);
    // The flag is cleared first, so the check after the start shows the screen set it.
    CGameData::GetInstance()->SetVolumeKeysIgnored(false);
    COptionsScreen* s = StartOptions();
    EXPECT_TRUE(CGameData::GetInstance()->AreVolumeKeysIgnored());
    // Three rows when there are orientation choices, otherwise only the sound and volume rows.
    EXPECT_EQ(s->GetPage()->GetItemCount(), c.rows);
    EXPECT_TRUE(s->GetPage()->GetWrapAround());
    EXPECT_EQ(Str(s->GetSoundText()), c.soundText);
    EXPECT_EQ(s->GetSoundRow()->GetItemCount(), c.soundValues);
    // When the sound state is unknown, the sound row has one fixed value at index 0 and cannot
    // take focus. Otherwise index 1 matches the stored sound-on.
    EXPECT_EQ(s->GetSoundRow()->GetIndex(), c.soundKnown ? 1 : 0);
    EXPECT_EQ(s->GetSoundRow()->IsFocusable(), c.soundKnown);
    EXPECT_EQ(s->GetSoundRow()->GetTag(), COptionsScreen::Row_Sound);
    // Eleven values cover volumes 0 to 10; the index and the text both follow the stored 7.
    EXPECT_EQ(s->GetVolumeRow()->GetItemCount(), 11);
    EXPECT_EQ(s->GetVolumeRow()->GetIndex(), 7);
    EXPECT_EQ(Str(s->GetVolumeText()), u"V7-7");
    std::vector<u32> choices;
    for (i32 i = 0; i < s->GetChoiceCount(); ++i) choices.push_back(s->GetChoice(i));
    EXPECT_EQ(choices, c.choices);
    if (!c.choices.empty()) {
      EXPECT_EQ(s->GetOrientationRow()->GetItemCount(), static_cast<i32>(c.choices.size()));
      EXPECT_EQ(Str(s->GetOrientationText()), u"145");
    }
    // While shown, the screen holds exactly one reference to each arrow image and the menu data;
    // Stop must drop every one to zero.
    for (u32 id : {COptionsScreen::kLeftArrowImage, COptionsScreen::kRightArrowImage, RES_MENU_DATA}) {
      EXPECT_EQ(RefCount(id), 1u) << id;
    }
    Stop();
    EXPECT_FALSE(CGameData::GetInstance()->AreVolumeKeysIgnored());
    for (u32 id : {COptionsScreen::kLeftArrowImage, COptionsScreen::kRightArrowImage, RES_MENU_DATA}) {
      EXPECT_EQ(RefCount(id), 0u) << id;
    }
  }
}

TEST_F(OptionsScreenTest, VolumeKeysStepWithinTheRange) {
  const struct {
    u8 stored;
    u32 key;
    u8 after;
  } cases[] = {{7, KEYCODE_VOLUME_UP, 8}, {7, KEYCODE_VOLUME_DOWN, 6}, {10, KEYCODE_VOLUME_UP, 10}, {0, KEYCODE_VOLUME_DOWN, 0}};
  for (const auto& c : cases) {
    // Combines the stored volume and the key into one trace number per case.
    SCOPED_TRACE(c.stored * 100 + c.key);
    SetStored(true, false, c.stored);
    // The sentinel 99 shows whether the player was told anything; it stays 99 in the clamped
    // cases, where the volume does not change.
    m_player->m_volume = 99;  // untouched unless the volume changes
    COptionsScreen* s = StartOptions();
    EXPECT_TRUE(Send(EventId_KeyPressed, c.key));
    EXPECT_EQ(s->GetVolume(), c.after);
    EXPECT_EQ(m_player->m_volume, c.after != c.stored ? c.after : 99);
    EXPECT_EQ(s->GetVolumeRow()->GetIndex(), c.after);
    const std::string n = std::to_string(c.after);
    EXPECT_EQ(Str(s->GetVolumeText()), u"V" + std::u16string(n.begin(), n.end()) + u"-" +
                                           std::u16string(n.begin(), n.end()));
    // Key presses change only the screen and player; the stored volume waits for accept.
    EXPECT_EQ(m_options->GetVolume(), c.stored);
    Stop();
  }
  // Other keys are the widget tree's.
  StartOptions();
  // An unhandled key returns false from Send.
  EXPECT_FALSE(Send(EventId_KeyPressed, KEYCODE_3));
}

TEST_F(OptionsScreenTest, ChoosersApplyAtOnceAndBackRestores) {
  SetStored(false, true, 5);
  COptionsScreen* s = StartOptions();
  // Sound on: the player switches and plays the sample once (priority 0).
  Press(KEYCODE_RIGHT);
  Frame();
  EXPECT_TRUE(s->IsSoundOn());
  EXPECT_TRUE(m_player->m_soundOn);
  EXPECT_TRUE(m_player->m_vibrationOn);
  ASSERT_NE(Sample(), nullptr);
  // The sample is played once with both numeric arguments 0.
  EXPECT_EQ(m_player->m_played, (std::vector<screentest::Played>{{Sample(), 0, 0}}));
  EXPECT_NE(s->GetSampleHandle(), 0u);
  EXPECT_EQ(Str(s->GetSoundText()), u"13E");
  // Sound off again: nothing plays.
  Press(KEYCODE_LEFT);
  Frame();
  EXPECT_FALSE(m_player->m_soundOn);
  EXPECT_EQ(m_player->m_played.size(), 1u);
  // The volume row, one step down.
  Press(KEYCODE_DOWN);
  Press(KEYCODE_LEFT);
  Frame();
  EXPECT_EQ(s->GetVolume(), 4);
  EXPECT_EQ(m_player->m_volume, 4);
  EXPECT_EQ(Str(s->GetVolumeText()), u"V4-4");
  // Back: the player gets the stored values; they stay as they were.
  Press(KEYCODE_RIGHT);  // the volume back to 5...
  Press(KEYCODE_RIGHT);  // ...and 6
  Frame();
  Press(KEYCODE_UP);
  Press(KEYCODE_RIGHT);  // sound on again
  Frame();
  ASSERT_TRUE(m_player->m_soundOn);
  // Back with sound on and volume 6 on screen must undo both on the player.
  Press(KEYCODE_BACK);
  Finish();
  // Back ends with result 2; accept in the next test ends with 1.
  EXPECT_EQ(s->GetResult(), 2u);
  EXPECT_FALSE(m_player->m_soundOn);
  EXPECT_TRUE(m_player->m_vibrationOn);
  EXPECT_EQ(m_player->m_volume, 5);
  EXPECT_FALSE(m_options->IsSoundOn());
  EXPECT_EQ(m_options->GetVolume(), 5);
  // Leaving stops the last sample as a sound and as a vibration.
  const u32 sample = s->GetSampleHandle();
  m_player->ClearRecords();
  Stop();
  EXPECT_EQ(m_player->m_stoppedSounds, (std::vector<u32>{sample}));
  EXPECT_EQ(m_player->m_stoppedVibrations, (std::vector<u32>{sample}));
}

TEST_F(OptionsScreenTest, AcceptStoresTheValuesAndTurnsTheDisplay) {
  const struct {
    const char* name;
    std::vector<u8> orientations;
    // Presses count from choice 0; with all six flags set, 1 to 4 presses reach turns 2, 4, 3 and
    // 5. Choosing the device's own orientation turns to 5 but stores 0.
    i32 steps;  // right presses on the orientation row
    bool refuse;
    std::vector<i32> turns;
    bool suppressed;  // rendering waits for the layout change of the turn
    u8 stored;
  } cases[] = {
      {"no turning: the current orientation is stored", {}, 0, false, {}, false, 1},
      {"kept", {1, 1, 1, 1, 1, 1}, 0, false, {}, false, 1},
      {"turned to the next", {1, 1, 1, 1, 1, 1}, 1, false, {2}, true, 2},
      {"turned back", {1, 1, 1, 1, 1, 1}, 2, false, {4}, true, 4},
      {"a half turn", {1, 1, 1, 1, 1, 1}, 3, false, {3}, true, 3},
      {"the device's own", {1, 1, 1, 1, 1, 1}, 4, false, {5}, true, 0},
      {"a refused turn renders on", {1, 1, 1, 1, 1, 1}, 1, true, {}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetStored(true, true, 3);
    // The value 9 matches no case, so every stored orientation must have come from accept.
    m_options->SetOrientation(9);
    m_core->SetOrientations(c.orientations, 1);
    m_core->m_turns.clear();
    // A refused turn records nothing, leaves rendering on and stores the current orientation 1.
    m_core->m_refuseTurns = c.refuse;
    // Cleared first, so suppression afterwards can only come from accept.
    CGameData::GetInstance()->SetSuppressRender(false);
    COptionsScreen* s = StartOptions();
    // Sound off, volume 4; then the orientation row.
    Press(KEYCODE_LEFT);
    Press(KEYCODE_DOWN);
    Press(KEYCODE_LEFT);
    Press(KEYCODE_DOWN);
    for (i32 i = 0; i < c.steps; ++i) Press(KEYCODE_RIGHT);
    Frame();
    EXPECT_EQ(s->GetOrientationChoice(), c.steps);
    Press(KEYCODE_ACTION);
    Finish();
    EXPECT_EQ(s->GetResult(), 1u);
    EXPECT_FALSE(m_options->IsSoundOn());
    EXPECT_TRUE(m_options->IsVibrationOn());
    // Volume 3 from SetStored, one step left, is stored as 2.
    EXPECT_EQ(m_options->GetVolume(), 2);
    EXPECT_FALSE(m_player->m_soundOn);
    EXPECT_EQ(m_player->m_volume, 2);
    EXPECT_EQ(m_core->m_turns, c.turns);
    EXPECT_EQ(CGameData::GetInstance()->IsRenderSuppressed(), c.suppressed);
    EXPECT_EQ(m_options->GetOrientation(), c.stored);
    Stop();
  }
}

TEST_F(OptionsScreenTest, AChangeFromSomethingElseIsAnAssertion) {
  COptionsScreen* s = StartOptions();
  CNavigatorWidget stray;
  // A navigator that is not one of the screen's rows triggers the "FALSE" assertion.
  stray.SetTag(2);
  const struct {
    uptr widget;
    const char* expression;
  } cases[] = {
      {0, "pNav"},
      {reinterpret_cast<uptr>(s->GetPage()), "pNav->GetClassId() == ClassId_CNavigatorWidget"},
      {reinterpret_cast<uptr>(&stray), "FALSE"},
  };
  for (const auto& c : cases) {
    // Resetting before each event makes the count of 1 belong to that event alone.
    AssertReset();
    Send(EventId_WidgetChanged, 0, c.widget);
    EXPECT_EQ(AssertGetCount(), 1u);
    EXPECT_STREQ(AssertGetLastExpression(), c.expression);
  }
  AssertReset();
  // None of the rejected events changed the screen's volume or sound.
  EXPECT_EQ(s->GetVolume(), 7);
  EXPECT_TRUE(s->IsSoundOn());
}

/*
 * Implements the settings sub-scenes (vibration, volume, cheats, options, appearance and
 * difficulty) as small state machines built on CSettingsScene. Each scene starts by pushing its
 * choice state. CreateStateNode builds the screen for that state, and OnStateDone reads the
 * finished screen's result and writes the choice to COptionsMgr, CGameConfig, CPlayerStats or the
 * media player. Most scenes first pass the result through TakeCommonEnd, which handles back,
 * unfinished screens and the save-error page, so each OnStateDone only sees an accepted choice.
 * Scenes that persist options end through SaveThenEnd, which turns a failed save into the
 * save-error state.
 */
#include "CSettingsScenes.h"

#include <new>

#include "CCore.h"
#include "CGameConfig.h"
#include "CImageMenuScreen.h"
#include "CMenuScreen.h"
#include "CMessageScreen.h"
#include "COptionsScreen.h"
#include "CPlayerStats.h"
#include "CSaveFiles.h"
#include "Debug.h"
#include "ICMediaPlayer.h"
#include "ScreenSupport.h"

namespace {

// The vibration sample.
constexpr u32 kSampleVibrationMs = 500;
// Highest priority value a u8 allows, passed with the sample vibration.
constexpr u8 kSamplePriority = 255;
// The options page's margins in the game.
constexpr i32 kInGameMarginH = 6;
constexpr i32 kInGameMarginV = 8;
// The message's margins.
constexpr i32 kMessageMarginH = 6;

// The volume levels of the volume menu's items.
constexpr u8 kVolumeLevels[6] = {10, 8, 6, 4, 2, 0};

// The first on-text of the cheat switches; a pair is its on- and off-text.
constexpr u32 kFirstCheatText = 0x21FF0180;
// The switches of CGameConfig::m_cheats by pair; single-keypress mode
// (pair 5) is the player statistics'.
constexpr u32 kSingleKeypressPair = 5;
// Index into CGameConfig::m_cheats for each pair; entry 5 is never read because SwitchOf diverts
// pair 5 to CPlayerStats before this lookup.
constexpr u32 kCheatIndexOfPair[7] = {1, 2, 3, 4, 5, 0, 6};
// The pair whose switch unlocks every appearance picture, as checked in
// CAppearanceScene::IsUnlocked.
constexpr u32 kUnlockAllPair = 6;

// The appearance steps.
struct Picture {
  u32 image;
  u32 text;
};
// One page of the three-step appearance choice: its title, menu style, up to four pictures and how
// many are in use, the picture shown in place of a locked one, and the first unlocked-mask bit.
struct AppearanceStep {
  u32 title;
  u32 style;
  Picture items[4];
  i32 count;
  // The locked picture's image also serves as the lock test in IsUnlocked: an image of 0 makes the
  // whole step unlocked.
  Picture locked;  // {0, 0}: every item is unlocked
  // Item i uses bit firstBit + i, so step 2 uses bits 0-3 and step 3 uses bits 8-11.
  u32 firstBit;    // bit of item 0 in the unlocked-appearance mask
};
// Indexed by appearance state minus one: step 1 has two always-unlocked items, and steps 2 and 3
// have four lockable items each.
constexpr AppearanceStep kAppearanceSteps[3] = {
    {0x21FF01D8, 9, {{709, 0x21FF01F9}, {663, 0x21FF01FA}}, 2, {0, 0}, 0},
    {0x21FF01D9, 1, {{698, 0x21FF01EF}, {716, 0x21FF01F0}, {653, 0x21FF01F1}, {677, 0x21FF01F2}}, 4,
     {724, 0x21FF01F3}, 0},
    {0x21FF01DA, 1, {{682, 0x21FF01F4}, {623, 0x21FF01F5}, {639, 0x21FF01F6}, {621, 0x21FF01F7}}, 4,
     {670, 0x21FF01F8}, 8},
};

// The options' values to the player.
ICMediaPlayer* Player() { return ICMediaPlayer::Find(); }

}  // namespace

// ---- Shared -----------------------------------------------------------------

CSettingsScene::CSettingsScene(u32 classId) : CStateMachineNode(classId), m_inGame(0) {}

// Every settings scene opens on its choice state; the base Enter has to run first so the machine
// is ready to take the transition.
i32 CSettingsScene::Enter() {
  CStateMachineNode::Enter();
  RequestTransition(SettingsState_Choice, Transition_Push);
  return 0;
}

// Builds the standard choice menu. The extras bit flags turn on paging to the bottom and silent
// accept. Returns null if allocation fails, and the caller stores that as the state's node.
CMenuScreen* CSettingsScene::NewMenu(u32 title, const u32* ids, i32 n, i32 selected, u32 extras, u32 style) {
  CMenuScreen* menu = new (std::nothrow) CMenuScreen();
  if (menu == nullptr) return nullptr;
  menu->SetTitle(title);
  menu->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
  menu->SetItems(ids, n);
  menu->SetSelected(selected);
  if ((extras & Menu_PageToBottom) != 0) menu->SetPageToBottom();
  if ((extras & Menu_SilentAccept) != 0) menu->SetSilentAccept();
  menu->SetStyle(style);
  menu->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
  CreateSceneSurface(menu);
  return menu;
}

// The save-failure page has only a back softkey, so leaving it always gives a non-zero result that
// TakeCommonEnd handles. Options uses it without the message movie.
CMessageScreen* CSettingsScene::NewSaveError(bool withMovie) {
  CMessageScreen* message = new (std::nothrow) CMessageScreen();
  if (message == nullptr) return nullptr;
  message->SetTitle(kSaveErrorTitle);
  message->SetMargins(kMessageMarginH, 0);
  message->SetSoftkeys(0, RES_SOFTKEY_BACK, true, true);
  message->SetText(kSaveErrorText);
  if (withMovie) message->SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
  CreateSceneSurface(message);
  return message;
}

// Success ends the scene with Accept. A missing options manager counts as a failure, so the
// save-error page replaces the current state.
void CSettingsScene::SaveThenEnd() {
  COptionsMgr* options = COptionsMgr::GetInstance();
  if (options != nullptr && options->Save()) {
    SetResult(NodeResult_Accept);
  } else {
    RequestTransition(SettingsState_SaveError, Transition_Replace);
  }
}

// Returns true when the finished state has been dealt with and the caller must stop. Cases: the
// node has not finished, or the scene already has a result; the save-error page, which either goes
// back to the choice or ends with Accept depending on choiceAgain; any non-Accept result, which
// ends with Back. Returns false only for an accepted choice.
bool CSettingsScene::TakeCommonEnd(u32 stateId, CNode* node, bool choiceAgain) {
  const u32 result = ResultOf(node);
  if (result == 0) return true;
  if (stateId == SettingsState_SaveError) {
    if (choiceAgain) {
      RequestTransition(SettingsState_Choice, Transition_Replace);
    } else {
      SetResult(NodeResult_Accept);
    }
    return true;
  }
  if (result != NodeResult_Accept) {
    SetResult(NodeResult_Back);
    return true;
  }
  return false;
}

// Returns 0 for "nothing to act on": a null node, or a scene that already has a result, so a
// second finish is ignored.
u32 CSettingsScene::ResultOf(CNode* node) {
  ASSERT_TEXT(node != nullptr, "pState != NULL");
  if (node == nullptr || GetResult() != 0) return 0;
  return node->GetResult();
}

// Reports failure (1) with no node for a state the scene does not define.
i32 CSettingsScene::UnknownState(CNode** outNode) {
  ASSERT_NOT_REACHED();
  *outNode = nullptr;
  return 1;
}

// ---- Vibration ----------------------------------------------------------------

CVibrationScene::CVibrationScene() : CSettingsScene(ClassId_CVibrationScene), m_itemIds{kOn, kOff} {}

// The menu's preselected item mirrors the player's current state: index 0 (on) if vibration is
// enabled, otherwise 1 (off).
i32 CVibrationScene::CreateStateNode(CNode** outNode, u32 stateId) {
  switch (stateId) {
    case SettingsState_Choice: {
      ICMediaPlayer* player = Player();
      // With no media player the menu starts on "off".
      const bool vibrating = player != nullptr && player->IsVibrationEnabled();
      *outNode = NewMenu(kTitle, m_itemIds, 2, vibrating ? 0 : 1, 0, 5);
      return 0;
    }
    case SettingsState_SaveError:
      *outNode = NewSaveError(true);
      return 0;
    default:
      return UnknownState(outNode);
  }
}

// Reached only for an accepted choice, because TakeCommonEnd returns on everything else.
void CVibrationScene::OnStateDone(u32 stateId, CNode* node) {
  if (TakeCommonEnd(stateId, node, true)) return;
  COptionsMgr* options = COptionsMgr::GetInstance();
  ICMediaPlayer* player = Player();
  // Looks up the item id rather than trusting the index order, so the check holds only if the
  // index is within m_itemIds' two entries.
  const bool on = m_itemIds[static_cast<CMenuScreen*>(node)->GetSelected()] == kOn;
  if (options != nullptr) options->SetVibrationOn(on);
  if (player != nullptr) {
    player->SetVibrationEnabled(on);
    if (on) {
      // Vibration stands in for the sound; the sound option is kept.
      player->SetSoundEnabled(false);
      // A sample vibration lets the player feel the setting right away.
      player->Vibrate(kSampleVibrationMs, kSamplePriority);
    }
  }
  SaveThenEnd();
}

// ---- Volume -------------------------------------------------------------------

CVolumeScene::CVolumeScene() : CSettingsScene(ClassId_CVolumeScene), m_itemIds{}, m_itemCount(0) {}

// With volume control enabled (or no config) the menu lists six levels, kVolume10 upward;
// otherwise it lists only sound on and off.
i32 CVolumeScene::CreateStateNode(CNode** outNode, u32 stateId) {
  switch (stateId) {
    case SettingsState_Choice: {
      const CGameConfig* config = CGameConfig::GetInstance();
      const bool levels = config == nullptr || config->m_disableVolumeControl == 0;
      m_itemCount = levels ? 6 : 2;
      // The ids are rebuilt on every entry, since the config can change which list applies.
      for (i32 i = 0; i < m_itemCount; ++i) {
        m_itemIds[i] = levels ? kVolume10 + static_cast<u32>(i) : (i == 0 ? kSoundOn : kSoundOff);
      }
      ICMediaPlayer* player = Player();
      // Defaults to the last item, the lowest level or "sound off", when sound is disabled or
      // there is no player.
      i32 selected = m_itemCount - 1;
      if (player != nullptr && player->IsSoundEnabled()) {
        // The volume is rounded down to even so it maps onto the two-step levels. Example: volume
        // 7 gives 6, then (10 - 6) / 2 = 2, which is the third item, level 6 in kVolumeLevels.
        const i32 even = player->GetVolume() & ~1;
        // In sound on/off mode, enabled sound selects item 0 ("sound on").
        selected = levels ? (10 - even) / 2 : 0;
      }
      *outNode = NewMenu(levels ? kVolumeTitle : kSoundTitle, m_itemIds, m_itemCount, selected,
                         Menu_PageToBottom | Menu_SilentAccept, 1);
      return 0;
    }
    case SettingsState_SaveError:
      *outNode = NewSaveError(true);
      return 0;
    default:
      return UnknownState(outNode);
  }
}

// The choice is applied to both the saved options and the live player, and only then saved.
void CVolumeScene::OnStateDone(u32 stateId, CNode* node) {
  if (TakeCommonEnd(stateId, node, true)) return;
  const i32 selected = static_cast<CMenuScreen*>(node)->GetSelected();
  // An index out of range gives id 0, which falls through to the assert branch below without
  // saving.
  const u32 id = selected >= 0 && selected < m_itemCount ? m_itemIds[selected] : 0;
  COptionsMgr* options = COptionsMgr::GetInstance();
  ICMediaPlayer* player = Player();
  // Both the options manager and the player are needed. If either is missing, nothing is changed
  // or saved.
  if (options == nullptr || player == nullptr) return;
  // Every item except the silent level, kSoundOff included, first goes through the sound-on path.
  // For on/off items the branch at the bottom then sets the final state.
  if (id != kVolume0) {
    // Sound comes on unless the device keeps it muted.
    const CGameConfig* config = CGameConfig::GetInstance();
    // Muting detection is skipped when the config disables it. Without a config, detection stays
    // on.
    const bool detect = config == nullptr || config->m_disableMannerModeDetect == 0;
    // Sound that cannot be used keeps the option off even though the player chose an audible
    // level.
    const bool muted = detect && !IsSoundUsable();
    options->SetSoundOn(!muted);
    // Sound and vibration are exclusive: turning sound on turns vibration off in both the options
    // and the player.
    player->SetSoundEnabled(options->IsSoundOn());
    if (options->IsSoundOn()) {
      options->SetVibrationOn(false);
      player->SetVibrationEnabled(false);
    }
  } else {
    options->SetSoundOn(false);
    player->SetSoundEnabled(false);
  }
  // A level item's offset from kVolume10 indexes kVolumeLevels. Example: kVolume10 + 1 gives level
  // 8.
  if (id >= kVolume10 && id <= kVolume0) {
    const u8 level = kVolumeLevels[id - kVolume10];
    player->SetVolume(level);
    options->SetVolume(level);
  } else if (id == kSoundOn || id == kSoundOff) {
    // For the on/off menu this overrides the sound-on path above, so "sound off" ends with sound
    // disabled.
    player->SetSoundEnabled(id == kSoundOn);
    options->SetSoundOn(id == kSoundOn);
  } else {
    ASSERT_NOT_REACHED();
    return;
  }
  SaveThenEnd();
}

// ---- Cheats -------------------------------------------------------------------

const u32 CCheatsScene::kOnTexts[kItems] = {0x21FF0180, 0x21FF0182, 0x21FF0184, 0x21FF0186,
                                            0x21FF0188, 0x21FF018C, 0x21FF018A};

CCheatsScene::CCheatsScene() : CSettingsScene(ClassId_CCheatsScene), m_itemIds{} {}

// Returns the byte that holds a cheat pair's switch, or null when its owner is missing or the pair
// is 7 or above. Pair 5 lives in the player statistics; every other pair lives in the game config.
u8* CCheatsScene::SwitchOf(u32 pair) {
  if (pair == kSingleKeypressPair) {
    CPlayerStats* stats = CPlayerStats::GetInstance();
    return stats != nullptr ? &stats->m_singleKeypress : nullptr;
  }
  CGameConfig* config = CGameConfig::GetInstance();
  // Pairs above the table's seven entries have no switch.
  if (pair >= 7 || config == nullptr) return nullptr;
  return &config->m_cheats[kCheatIndexOfPair[pair]];
}

// Only the choice state exists; the cheats scene has no save-error page.
i32 CCheatsScene::CreateStateNode(CNode** outNode, u32 stateId) {
  if (stateId != SettingsState_Choice) return UnknownState(outNode);
  for (i32 i = 0; i < kItems; ++i) {
    // The on-text's offset from the first one, halved, is its pair. Example: (0x21FF018C -
    // 0x21FF0180) / 2 = 6, the unlock-all pair, so menu item 5 is pair 6 and item 6 is pair 5.
    const u8* on = SwitchOf((kOnTexts[i] - kFirstCheatText) / 2);
    // Each item shows its switch's current state: the on-text when the switch is set, otherwise
    // the off-text that follows it.
    m_itemIds[i] = on != nullptr && *on != 0 ? kOnTexts[i] : kOnTexts[i] + 1;
  }
  *outNode = NewMenu(kTitle, m_itemIds, kItems, 0, 0, 5);
  return 0;
}

// Toggles the chosen switch and ends with Accept. Nothing is saved here; the shell rebuilds this
// scene to show the new value.
void CCheatsScene::OnStateDone(u32 stateId, CNode* node) {
  if (TakeCommonEnd(stateId, node, true)) return;
  const i32 selected = static_cast<CMenuScreen*>(node)->GetSelected();
  // An out-of-range index gives id 0, which fails the threshold below and produces no switch.
  const u32 id = selected >= 0 && selected < kItems ? m_itemIds[selected] : 0;
  // Halving the offset maps an off-text to the same pair as its on-text. Example: off-text
  // 0x21FF018D gives 13 / 2 = 6.
  u8* flag = id >= kFirstCheatText ? SwitchOf((id - kFirstCheatText) / 2) : nullptr;
  ASSERT(flag != nullptr);
  // Flips between 0 and 1; any non-zero value counts as on.
  if (flag != nullptr) *flag = *flag != 0 ? 0 : 1;
  SetResult(NodeResult_Accept);
}

// ---- Options ------------------------------------------------------------------

COptionsScene::COptionsScene() : CSettingsScene(ClassId_COptionsScene) {}

// The options page is a self-contained screen; this scene only frames it and saves afterwards.
i32 COptionsScene::CreateStateNode(CNode** outNode, u32 stateId) {
  switch (stateId) {
    case SettingsState_Choice: {
      COptionsScreen* screen = new (std::nothrow) COptionsScreen();
      if (screen != nullptr) {
        screen->SetTitle(kTitle);
        screen->SetStyle(5);
        // Inside the game the page gets extra margins on both axes.
        if (m_inGame != 0) screen->SetMargins(kInGameMarginH, kInGameMarginV);
        screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
        CreateSceneSurface(screen);
      }
      *outNode = screen;
      return 0;
    }
    case SettingsState_SaveError:
      *outNode = NewSaveError(false);
      return 0;
    default:
      return UnknownState(outNode);
  }
}

// The save-error page ends the scene with Accept instead of returning to the options page.
void COptionsScene::OnStateDone(u32 stateId, CNode* node) {
  if (TakeCommonEnd(stateId, node, false)) return;
  SaveThenEnd();
}

// ---- Appearance ---------------------------------------------------------------

CAppearanceScene::CAppearanceScene() : CSettingsScene(ClassId_CAppearanceScene) {}

// An item is unlocked if its step has no locked picture, if the unlock-all cheat is on, or if its
// bit is set in the player's unlocked-appearance mask. Any state outside the three steps reports
// locked.
bool CAppearanceScene::IsUnlocked(u32 step, i32 i) {
  if (step < AppearanceState_Step1 || step > AppearanceState_Step3) return false;
  const AppearanceStep& s = kAppearanceSteps[step - 1];
  // Step 1 has a zero locked image, so its items are always available.
  if (s.locked.image == 0) return true;
  const u8* unlockAll = CCheatsScene::SwitchOf(kUnlockAllPair);
  if (unlockAll != nullptr && *unlockAll != 0) return true;
  const CPlayerStats* stats = CPlayerStats::GetInstance();
  // Example: step 3, item 2 tests bit 8 + 2 = 10. With no player statistics, the item is locked.
  return stats != nullptr && (stats->m_unlockedAppearance & (1u << (s.firstBit + static_cast<u32>(i)))) != 0;
}

// Each step is a state, so going back pops to the previous step's picture menu.
i32 CAppearanceScene::CreateStateNode(CNode** outNode, u32 stateId) {
  if (stateId < AppearanceState_Step1 || stateId > AppearanceState_Step3) return UnknownState(outNode);
  const AppearanceStep& step = kAppearanceSteps[stateId - 1];
  u32 images[4];
  u32 texts[4];
  // Locked items show the step's shared locked picture and text in place of their own.
  for (i32 i = 0; i < step.count; ++i) {
    const bool unlocked = IsUnlocked(stateId, i);
    images[i] = unlocked ? step.items[i].image : step.locked.image;
    texts[i] = unlocked ? step.items[i].text : step.locked.text;
  }
  CImageMenuScreen* screen = new (std::nothrow) CImageMenuScreen();
  if (screen != nullptr) {
    screen->SetTitle(step.title);
    screen->SetSoftkeys(RES_SOFTKEY_ACCEPT, RES_SOFTKEY_BACK, true, true);
    screen->SetItems(images, texts, step.count);
    screen->SetStyle(step.style);
    screen->SetMovie(RES_LAYOUT_MOVIE_PICTURES);
    CreateSceneSurface(screen);
    // Locking is set after the surface exists, so the screen can mark those items. The same
    // IsUnlocked test is repeated here.
    for (i32 i = 0; i < step.count; ++i) {
      if (!IsUnlocked(stateId, i)) screen->SetItemUnlocked(i, false);
    }
  }
  *outNode = screen;
  return 0;
}

// Walks through the steps: each accepted pick stores the index and pushes the next step, and the
// third pick ends the scene.
void CAppearanceScene::OnStateDone(u32 stateId, CNode* node) {
  const u32 result = ResultOf(node);
  // Result 0 means the screen has not finished or the scene already has a result.
  if (result == 0) return;
  CImageMenuScreen* screen = static_cast<CImageMenuScreen*>(node);
  CPlayerStats* stats = CPlayerStats::GetInstance();
  // Back on the first step leaves the scene; on later steps it pops to the previous step.
  if (result != NodeResult_Accept) {
    if (stateId == AppearanceState_Step1) {
      SetResult(NodeResult_Back);
    } else {
      RequestTransition(0, Transition_Pop);
    }
    return;
  }
  const i32 index = screen->GetSelected();
  // Clearing the screen's result keeps it on display and waiting for input, so the player must
  // pick an unlocked picture.
  if (!screen->IsItemUnlocked(index)) {
    // Accepting a locked picture does nothing.
    screen->ClearResult();
    return;
  }
  switch (stateId) {
    case AppearanceState_Step1:
      // Stores the picked index; saving is left to the shell.
      if (stats != nullptr) stats->m_appearance0 = static_cast<u32>(index);
      RequestTransition(AppearanceState_Step2, Transition_Push);
      break;
    case AppearanceState_Step2:
      if (stats != nullptr) stats->m_appearance1 = static_cast<u32>(index);
      RequestTransition(AppearanceState_Step3, Transition_Push);
      break;
    case AppearanceState_Step3:
      if (stats != nullptr) stats->m_appearance2 = static_cast<u32>(index);
      // The screen's result is cleared before the scene's result is set.
      screen->ClearResult();
      SetResult(NodeResult_Accept);
      break;
    default:
      ASSERT_NOT_REACHED();
      break;
  }
}

// ---- Difficulty ---------------------------------------------------------------

CDifficultyScene::CDifficultyScene() : CSettingsScene(ClassId_CDifficultyScene), m_itemIds{kEasy, kHard} {}

// The menu always opens on the first item, whatever difficulty is stored.
i32 CDifficultyScene::CreateStateNode(CNode** outNode, u32 stateId) {
  if (stateId != SettingsState_Choice) return UnknownState(outNode);
  *outNode = NewMenu(kTitle, m_itemIds, 2, 0, 0, 5);
  return 0;
}

// Stores difficulty 0 for the first item and 2 for any other, then ends with Accept.
void CDifficultyScene::OnStateDone(u32 stateId, CNode* node) {
  if (TakeCommonEnd(stateId, node, true)) return;
  CMenuScreen* menu = static_cast<CMenuScreen*>(node);
  if (CPlayerStats* stats = CPlayerStats::GetInstance()) {
    // Any selection other than 0 is treated as the second item, so an out-of-range index cannot
    // read past m_itemIds.
    stats->m_difficulty = m_itemIds[menu->GetSelected() == 0 ? 0 : 1] == kEasy ? 0 : 2;
  }
  // The menu's result is cleared so this finish is not handled again.
  menu->ClearResult();
  SetResult(NodeResult_Accept);
}

/*
 * Edits sound, volume and display orientation on rows of navigator widgets, previewing each change
 * through the media player while the stored options stay untouched until Accept. The constructor
 * copies the stored options into m_soundOn, m_vibrationOn and m_volume. Load acquires the arrow
 * images and a sample sound once, tracked by m_held, and Unload or destruction releases them.
 * Build adds the rows, UpdateTexts rebuilds their texts and the orientation choice list after each
 * layout and each change, and HandleMessage routes volume keys, row changes, accept and back. Back
 * reapplies the stored options to the player, so previews are discarded.
 */
#include "COptionsScreen.h"

#include "CCore.h"
#include "CFontMgr.h"
#include "CGameData.h"
#include "CGraphicFont.h"
#include "CResourceMedia.h"
#include "CSaveFiles.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameText.h"
#include "ICMediaPlayer.h"
#include "ICStdUtil.h"
#include "KeyCodes.h"
#include "ScreenResources.h"
#include "ScreenSupport.h"

namespace {

constexpr i32 kRowFont = 3;
// The most characters of the volume text.
constexpr u32 kVolumeTextChars = 64;

}  // namespace

COptionsScreen::COptionsScreen()
    : m_soundOn(0),
      m_vibrationOn(0),
      m_volume(0),
      m_orientationChoice(0),
      m_pLeftArrowImage(nullptr),
      m_pRightArrowImage(nullptr),
      m_pSample(nullptr),
      m_held(0),
      m_choices{},
      m_choiceCount(0),
      m_sampleHandle(0) {
  // Without an options manager the screen starts with sound and vibration off and volume 0.
  if (const COptionsMgr* options = COptionsMgr::GetInstance()) {
    m_soundOn = options->IsSoundOn() ? 1 : 0;
    m_vibrationOn = options->IsVibrationOn() ? 1 : 0;
    m_volume = options->GetVolume();
  }
  // Set before Load, which loads the movie.
  SetMovie(RES_LAYOUT_MOVIE_MESSAGE);
}

COptionsScreen::~COptionsScreen() { ReleaseHeld(); }

void COptionsScreen::ReleaseHeld() {
  // Arrows are detached from every row before the images are released, so no row keeps a pointer
  // to a released image.
  for (CNavigatorWidget* row : {&m_soundRow, &m_volumeRow, &m_orientationRow}) {
    row->SetLeftArrow(nullptr);
    row->SetRightArrow(nullptr);
  }
  // Only what Load acquired is released; m_held prevents a second release when Unload is followed
  // by destruction.
  if (m_held != 0) {
    for (u32 id : {kLeftArrowImage, kRightArrowImage, RES_MENU_DATA}) ReleaseScreenResource(id);
  }
  m_held = 0;
  m_pLeftArrowImage = nullptr;
  m_pRightArrowImage = nullptr;
  m_pSample = nullptr;
}

i32 COptionsScreen::Enter() {
  const i32 result = CSoftkeyScreen::Enter();
  // The game data ignores the volume keys while the screen is active; here HandleMessage turns
  // them into volume changes.
  if (CGameData* data = CGameData::GetInstance()) data->SetVolumeKeysIgnored(true);
  return result;
}

void COptionsScreen::Exit() {
  CSoftkeyScreen::Exit();
  if (CGameData* data = CGameData::GetInstance()) data->SetVolumeKeysIgnored(false);
  // A positive handle means a sample was started; both its sound and its vibration are stopped on
  // leaving.
  if (m_sampleHandle > 0) {
    if (ICMediaPlayer* player = ICMediaPlayer::Find()) {
      player->StopSound(m_sampleHandle);
      player->StopVibration(m_sampleHandle);
    }
  }
}

void COptionsScreen::Load() {
  CWidgetScreen::Load();
  // Resources are acquired once per load cycle; a second Load while they are held skips
  // acquisition.
  if (m_held != 0) return;
  AcquireScreenImage(kLeftArrowImage, &m_pLeftArrowImage);
  AcquireScreenImage(kRightArrowImage, &m_pRightArrowImage);
  void* sample = nullptr;
  // The sample is requested as a CResourceMedia object and kept as a CMedia for PlaySound.
  AcquireScreenObject(RES_MENU_DATA, ClassId_CResourceMedia, &sample);
  m_pSample = static_cast<CMedia*>(sample);
  m_held = 1;
}

void COptionsScreen::Unload() {
  CWidgetScreen::Unload();
  ReleaseHeld();
}

void COptionsScreen::Build() {
  CWidgetScreen::Build();
  m_page.SetWrapAround(true);
  CFontMgr* fonts = CFontMgr::GetInstance();
  CFont* font = fonts != nullptr ? fonts->GetFont(kRowFont) : nullptr;
  // Shared row setup: arrows only when asked for, and focusable rows are also selectable; rows
  // join the page in call order, which fixes their display order.
  auto setUp = [&](CNavigatorWidget* row, u32 tag, bool arrows, bool focusable) {
    row->SetTag(tag);
    row->SetAlignment((m_style & ScreenStyle_Centred) != 0 ? Align_HCenter : Align_Left);
    row->SetColors(kScreenBackground, kScreenForeground, kScreenFocus);
    row->SetTransparent((m_style & ScreenStyle_Transparent) != 0);
    row->SetFont(font);
    row->SetLeftArrow(arrows ? m_pLeftArrowImage : nullptr);
    row->SetRightArrow(arrows ? m_pRightArrowImage : nullptr);
    row->SetFocusable(focusable);
    row->SetSelectable(focusable);
    m_page.AddItem(row);
  };

  const bool soundUsable = IsSoundUsable();
  setUp(&m_soundRow, Row_Sound, soundUsable, soundUsable);
  // Without usable sound the row has one entry, no arrows and no focus, and shows the unavailable
  // text.
  m_soundRow.SetItemCount(soundUsable ? 2 : 1);
  m_soundRow.SetIndex(soundUsable ? m_soundOn : 0);

  setUp(&m_volumeRow, Row_Volume, true, true);
  // kMaxVolume + 1 entries, so the index equals the volume, from 0 to kMaxVolume.
  m_volumeRow.SetItemCount(kMaxVolume + 1);
  m_volumeRow.SetIndex(m_volume);

  CCore* core = CCore::GetInstance();
  // The orientation row is added only when the core can change orientation; its count and index
  // are set in UpdateTexts.
  if (core != nullptr && core->CanChangeOrientation()) setUp(&m_orientationRow, Row_Orientation, true, true);
}

void COptionsScreen::Layout() {
  CWidgetScreen::Layout();
  // Texts are refreshed after every layout, so the orientation choices follow the current
  // orientation.
  UpdateTexts();
}

void COptionsScreen::UpdateTexts() {
  // Three cases: unavailable, on or off.
  LoadStringResource(m_soundText, !IsSoundUsable() ? kSoundUnavailable : (m_soundOn != 0 ? kSoundOn : kSoundOff));

  // The format comes from the archive: it is given exactly the two numbers
  // and nothing it asks for beyond them is read.
  CStrWChar format;
  LoadStringResource(format, kVolumeFormat);
  // Zero-filled so the volume text is empty when the format does not load.
  char16_t volume[kVolumeTextChars] = {};
  if (format.GetBuffer() != nullptr) {
    // The same volume value fills both arguments.
    const CPrintArg args[] = {CPrintArg(static_cast<int>(m_volume)), CPrintArg(static_cast<int>(m_volume))};
    ICStdUtil::SNWPrintfArgs(volume, kVolumeTextChars, format.GetBuffer(), args, 2);
  }
  m_volumeText = volume;

  // The choice list is rebuilt from scratch each time, so choices appear or vanish with the core's
  // current abilities.
  m_choiceCount = 0;
  m_orientationText.Clear();
  CCore* core = CCore::GetInstance();
  if (core != nullptr && core->CanChangeOrientation()) {
    // Keep is the first choice, index 0, whenever the row exists.
    m_choices[m_choiceCount++] = kKeepOrientation;
    // Turns are relative to the current orientation; the device's own (0
    // once restored) has no neighbours to turn to.
    const i32 current = core->GetOrientation();
    if (current >= 1 && current <= 4) {
      if (core->CanRotateNext()) m_choices[m_choiceCount++] = kRotateNext;
      if (core->CanRotatePrev()) m_choices[m_choiceCount++] = kRotatePrev;
      if (core->CanRotateHalf()) m_choices[m_choiceCount++] = kRotateHalf;
    }
    if (core->IsOrientationSupported(COptionsMgr::kDeviceOrientation)) m_choices[m_choiceCount++] = kDefaultOrientation;
    m_orientationRow.SetItemCount(m_choiceCount);
    // A stored choice past the new list falls back to keep: choice 3 with only keep and default
    // listed becomes 0.
    if (m_orientationChoice >= m_choiceCount) m_orientationChoice = 0;
    m_orientationRow.SetIndex(m_orientationChoice);
    LoadStringResource(m_orientationText, m_choices[m_orientationChoice]);
  }

  // The rows get the member strings' buffers; the orientation row gets empty text when orientation
  // cannot change.
  m_soundRow.SetItemText(m_soundText.GetBuffer());
  m_volumeRow.SetItemText(m_volumeText.GetBuffer());
  m_orientationRow.SetItemText(m_orientationText.GetBuffer());
}

void COptionsScreen::OnRowChanged(uptr widget) {
  CUIWidget* changed = reinterpret_cast<CUIWidget*>(widget);
  ASSERT_TEXT(changed != nullptr, "pNav");
  // p2 carries the changed widget; widgets that are not navigators are ignored.
  if (changed == nullptr) return;
  ASSERT_TEXT(changed->GetClassId() == ClassId_CNavigatorWidget, "pNav->GetClassId() == ClassId_CNavigatorWidget");
  if (changed->GetClassId() != ClassId_CNavigatorWidget) return;
  const CNavigatorWidget* row = static_cast<const CNavigatorWidget*>(changed);
  ICMediaPlayer* player = ICMediaPlayer::Find();
  switch (row->GetTag()) {
    case Row_Sound:
      // Index 1 of the two-entry sound row means on.
      m_soundOn = row->GetIndex() != 0 ? 1 : 0;
      // A sound change is previewed at once, reapplying vibration and volume, and turning sound on
      // plays the sample, whose handle Exit stops.
      if (player != nullptr) {
        player->SetSoundEnabled(m_soundOn != 0);
        player->SetVibrationEnabled(m_vibrationOn != 0);
        player->SetVolume(m_volume);
        if (m_soundOn != 0 && m_pSample != nullptr) m_sampleHandle = player->PlaySound(m_pSample, 0, 0);
      }
      break;
    case Row_Volume:
      // The index is the volume itself, applied at once as a preview.
      m_volume = static_cast<u8>(row->GetIndex());
      if (player != nullptr) player->SetVolume(m_volume);
      break;
    case Row_Orientation:
      // The choice is only recorded here; the turn happens in Accept.
      m_orientationChoice = static_cast<u8>(row->GetIndex());
      break;
    default:
      ASSERT_NOT_REACHED();
      return;
  }
  // Texts are rebuilt and the whole root repainted after any change.
  UpdateTexts();
  m_root.RequestRepaint();
}

void COptionsScreen::Accept() {
  COptionsMgr* options = COptionsMgr::GetInstance();
  // The stored options and the player both receive the edited values.
  if (options != nullptr) {
    options->SetSoundOn(m_soundOn != 0);
    options->SetVibrationOn(m_vibrationOn != 0);
    options->SetVolume(m_volume);
  }
  if (ICMediaPlayer* player = ICMediaPlayer::Find()) {
    player->SetSoundEnabled(m_soundOn != 0);
    player->SetVibrationEnabled(m_vibrationOn != 0);
    player->SetVolume(m_volume);
  }
  CCore* core = CCore::GetInstance();
  if (core == nullptr) return;
  CGameData* data = CGameData::GetInstance();
  if (core->CanChangeOrientation()) {
    // Nothing is drawn between the turn and the layout for the new display
    // (the application renders again once the layout has changed).
    if (data != nullptr) data->SetSuppressRender(true);
    bool turned = false;
    // A choice outside the list is treated as keep.
    switch (m_orientationChoice < m_choiceCount ? m_choices[m_orientationChoice] : kKeepOrientation) {
      case kRotateNext:
        turned = core->RotateNext();
        break;
      case kRotatePrev:
        turned = core->RotatePrev();
        break;
      case kRotateHalf:
        turned = core->RotateHalf();
        break;
      case kDefaultOrientation:
        turned = core->RestoreDefaultOrientation();
        break;
      default:
        break;
    }
    // No turn (kept, or refused by the device): no layout change follows.
    if (!turned && data != nullptr) data->SetSuppressRender(false);
  }
  // The orientation stored is the one the core reports after the attempt, so a refused turn stores
  // the unchanged orientation.
  if (options != nullptr) options->SetOrientation(static_cast<u8>(core->GetOrientation()));
}

bool COptionsScreen::HandleMessage(u32 id, uptr p1, uptr p2) {
  switch (id) {
    case EventId_KeyPressed: {
      const u32 key = static_cast<u32>(p1);
      // Other keys fall through to the base handler; volume keys are always consumed, even at the
      // limits.
      if (key != KEYCODE_VOLUME_UP && key != KEYCODE_VOLUME_DOWN) break;
      const u8 before = m_volume;
      // Clamped to 0 through kMaxVolume: up at kMaxVolume leaves it unchanged and nothing is
      // updated.
      if (key == KEYCODE_VOLUME_UP && m_volume < kMaxVolume) ++m_volume;
      if (key == KEYCODE_VOLUME_DOWN && m_volume > 0) --m_volume;
      if (m_volume != before) {
        if (ICMediaPlayer* player = ICMediaPlayer::Find()) player->SetVolume(m_volume);
        m_volumeRow.SetIndex(m_volume);
        UpdateTexts();
      }
      return true;
    }
    case EventId_WidgetChanged:
      OnRowChanged(p2);
      return true;
    case EventId_WidgetAction:
      Accept();
      // Accept writes the options before the result ends the screen.
      SetResult(NodeResult_Accept);
      return true;
    case EventId_WidgetBack:
      // Back undoes previews by reapplying the stored options to the player; nothing is written.
      if (ICMediaPlayer* player = ICMediaPlayer::Find()) {
        if (const COptionsMgr* options = COptionsMgr::GetInstance()) {
          player->SetSoundEnabled(options->IsSoundOn());
          player->SetVibrationEnabled(options->IsVibrationOn());
          player->SetVolume(options->GetVolume());
        }
      }
      SetResult(NodeResult_Back);
      return true;
    default:
      break;
  }
  return CWidgetScreen::HandleMessage(id, p1, p2);
}

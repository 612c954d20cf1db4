// Song loading in steps, the per-song reset, and the release of everything
// the loading took.
#include "CGameConfig.h"
#include "CHud.h"
#include "CMathFixed.h"
#include "CRandGen.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CApp.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "CStarParticle.h"
#include "CStrumvaleGame.h"
#include "Debug.h"
#include "GameSpriteHooks.h"
#include "GameSprites.h"
#include "GameText.h"
#include "SG_Home.h"
#include "SG_Presenter.h"

using gamesprites::Make;

namespace {

// Loads a song's assets in numbered steps through LoadStep, resets per-song state, and releases
// everything the loading acquired. Step 2 picks sprite sets from the player's stats and queues
// archetype/character pairs on SG_Home. Step 3 drains that queue. Step 4 builds presenters and
// particles from those pairs, and later steps load song data, parse the chart, build the HUD and
// acquire sounds. UnloadSprites, ReleasePresenters, DeleteParticles, ReleaseSounds and
// ReleaseSongMedia undo these steps, and the m_spritesQueued and m_soundsLoaded flags make a
// repeated unload or release do nothing. m_sets is shared state: the queueing, the presenters and
// the unloading all read the same pairs from it.
enum : u32 { Set_A = 0, Set_B = 1, Set_C = 2, Set_D = 3 };

// Fixed pairs of the load list.
constexpr i32 kSongEndArchetype = 10;
// One queued pair, made five times with animations 0 to 4 for the two danger presenters and the
// three anchor presenters.
constexpr i32 kIndicatorArchetype = 4;
constexpr i32 kNoteArchetype = 0;
constexpr i32 kLaneArchetype = 1;
constexpr i32 kBurstArchetype = 6;
constexpr i32 kButtonArchetype = 2;
constexpr i32 kButtonAreaArchetype = 3;
constexpr i32 kButtonAreaAnimation = 15;
constexpr i32 kStarButtonIdle = 14;
// The first and last lane share character 2, so queueing lane characters 0 to 2 (the c < 3 loop)
// covers every lane.
constexpr i32 kLaneCharacters[kLaneCount] = {2, 1, 0, 2};
// Indexed by note row; all four characters are queued by the c < 4 loop in step 2.
constexpr i32 kNoteCharacters[4] = {2, 1, 0, 3};
constexpr i32 kFlameAnimation = 2;
// Only the last lane's flame uses this animation; the other lanes use kFlameAnimation.
constexpr i32 kFourthFlameAnimation = 8;
constexpr i32 kFourthButtonAnimation = 7;

// PickHintText adds Rand(kHintTextCount) to this base to choose the hint id.
constexpr u32 kHintTextBase = 0x21FF01FB;
constexpr u32 kHintTextCount = 20;

// Sound effects of a song.
constexpr u32 kSndStarPowerOn = 0x090002D3;  // also the streak milestone
constexpr u32 kSndMissInstrument2 = 0x090002BD;
constexpr u32 kSndMissInstrument1 = 0x090002D5;
constexpr u32 kSndMissOther = 0x090002B0;
constexpr u32 kSndSlideIn = 0x09000294;
constexpr u32 kSndOutro = 0x090002AD;
constexpr u32 kSndPhraseDone = 0x09000289;
constexpr u32 kSndStarPowerReady = 0x09000277;
constexpr u32 kSndStarPowerOn2 = 0x09000251;
constexpr u32 kSndStarPowerOff = 0x090002B6;
constexpr u32 kSndMeterUp66 = 0x090002C7;
constexpr u32 kSndMeterDown33 = 0x0900024D;
constexpr u32 kSndMeterDown66 = 0x09000260;
constexpr u32 kSndMeterUp33 = 0x0900024E;
constexpr u32 kSnd48 = 0x0900025E;  // loaded and released with the others; nothing plays it

// Pairs a resource id with a pointer-to-member of CPlayerStats, so LoadSounds and ReleaseSounds
// fill and clear every slot in one loop, and the ids released are the same ids acquired.
struct SoundSlot {
  u32 id;
  CMedia* CPlayerStats::*slot;
};
// Every sound but the miss, whose id goes by instrument.
constexpr SoundSlot kSounds[] = {
    {kSndStarPowerOn, &CPlayerStats::m_sndStarPowerOn},   {kSndSlideIn, &CPlayerStats::m_sndSlideIn},
    {kSndOutro, &CPlayerStats::m_sndOutro},               {kSndPhraseDone, &CPlayerStats::m_sndPhraseDone},
    {kSndStarPowerReady, &CPlayerStats::m_sndStarPowerReady},
    {kSndStarPowerOn2, &CPlayerStats::m_sndStarPowerOn2}, {kSndStarPowerOff, &CPlayerStats::m_sndStarPowerOff},
    {kSndMeterUp66, &CPlayerStats::m_sndMeterUp66},       {kSndMeterDown33, &CPlayerStats::m_sndMeterDown33},
    {kSndMeterDown66, &CPlayerStats::m_sndMeterDown66},   {kSndMeterUp33, &CPlayerStats::m_sndMeterUp33},
    {kSnd48, &CPlayerStats::m_snd48},
};

// Scales by 65536 in 64 bits before narrowing, matching the >> 16 applied to fixed products below;
// e.g. 3 becomes 196608.
constexpr Fixed ToFixed(i32 v) { return static_cast<Fixed>(static_cast<i64>(v) * 65536); }

// resource starts null, so a lookup that writes nothing yields null, as does a missing resource
// manager.
CMedia* AcquireSound(u32 id) {
  CResourceManager* manager = CApp::GetResourceManager();
  CResource* resource = nullptr;
  if (manager == nullptr) return nullptr;
  manager->GetResourceByHandle(id, &resource);
  return resource != nullptr ? static_cast<CMedia*>(resource->GetObject()) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Sprite sets and layout points

void CStrumvaleGame::ChooseSpriteSets(const CPlayerStats& stats, SpriteSet sets[4]) {
  // Instrument 2 selects archetype 12 or 14 and reads m_appearance2; any other instrument selects
  // 11 or 13 and reads m_appearance1. A nonzero m_appearance0 picks the lower archetype number of
  // each pair.
  const bool second = stats.m_instrument == 2;
  const bool look = stats.m_appearance0 != 0;
  SpriteSet& a = sets[Set_A];
  a.archetype = second ? (look ? 12 : 14) : (look ? 11 : 13);
  const u32 style = second ? stats.m_appearance2 : stats.m_appearance1;
  // Styles 1 and 3 swap characters between instruments: style 1 gives 3 (1 for instrument 2),
  // style 3 gives the reverse, and an unknown style falls back to 0.
  switch (style) {
    case 1: a.character = second ? 1 : 3; break;
    case 2: a.character = 2; break;
    case 3: a.character = second ? 3 : 1; break;
    default: a.character = 0; break;
  }
  a.animation = 0;
  static const i32 kVenues[3] = {17, 15, 16};
  static const i32 kSetCCharacters[3] = {2, 0, 1};
  // The stage index wraps modulo 3; e.g. stage 4 gives 1, so venue 15 and Set C character 0.
  const u32 stage = stats.m_stageIndex % 3;
  sets[Set_B] = {kVenues[stage], 0, 0};
  sets[Set_C] = {7, kSetCCharacters[stage], 0};
  sets[Set_D] = {look ? 8 : 9, 0, 0};
}

void CStrumvaleGame::SetDefaultLayoutPoints() {
  i32 w = 0;
  i32 h = 0;
  gamesprites::ScreenSize(&w, &h);
  CLayoutPoint* p = m_pPlayerStats->m_layoutPoints;
  const i32 hw = w >> 1;
  const i32 q = w >> 2;
  const i32 q4 = h >> 2;
  const i32 e = q4 >> 1;
  // Worked case for a 240x320 screen: hw=120, q=60, q4=80, e=40, so p[4]=(22,80), p[5]=(90,320),
  // p[6]=(105,80), p[9]=(53,320) and p[10]=(120,320).
  p[0] = {w / 2, h};
  p[4] = {q / 4 + q / 8, q4};
  p[5] = {q + q / 2, h};
  p[6] = {hw - q / 4, q4};
  p[7] = {hw, q4};
  p[8] = {hw + q / 4, q4};
  p[9] = {q - q / 8, h};
  p[10] = {hw, h};
  p[11] = {hw + q + q / 8, h};
  // The lanes' points at the strike line follow the highway's outer edge;
  // a slope of the edge that would divide by zero counts as flat.
  const i32 dy9 = p[6].y - p[9].y + 1;
  const Fixed slope9 = dy9 != 0 ? CMathFixed::Div(ToFixed(-e), ToFixed(dy9)) : 0;
  // With the 240x320 case, dy9=-239 and slope9 is about 40/239, so k=(53*0.167)>>16 gives 8. The
  // points below then come out as p[12]=(-59,-40) and p[14]=(59,-40), symmetric about the centre.
  const i32 k = CMathFixed::Mul(ToFixed(p[6].x - p[9].x + 1), slope9) >> 16;
  const i32 a2 = (p[5].y - p[4].y + 1) >> 1;
  const i32 dy4 = p[4].y - p[5].y + 1;
  const Fixed slope4 = dy4 != 0 ? CMathFixed::Div(ToFixed(a2), ToFixed(dy4)) : 0;
  // With the same case, a2=120, dy4=-239 and slope4 is about -0.502, so k2 is about 33 and p[2] is
  // about (57,-120).
  const i32 k2 = CMathFixed::Mul(ToFixed(p[4].x - p[5].x + 1), slope4) >> 16;
  p[2] = {p[5].x - k2, -a2};
  p[12] = {p[9].x + k - hw, -e};
  p[13] = {0, -e};
  p[14] = {hw - (p[9].x + k), -e};
}

void CStrumvaleGame::MeasureHookedPresenters() {
  CRect r{0, 0, 0, 0};
  for (SG_Presenter* p : {m_pDangerB, m_pAnchorA, m_pAnchorB, m_pAnchorC, m_pVenue}) {
    if (p != nullptr) p->GetBounds(&r);
  }
  // When the button area presenter is null, m_buttonAreaWidth and m_buttonAreaHeight keep their
  // previous values.
  if (m_pButtonArea != nullptr) gamesprites::BoundsSize(m_pButtonArea, &m_buttonAreaWidth, &m_buttonAreaHeight);
}

// ---------------------------------------------------------------------------
// Loading steps

void CStrumvaleGame::LoadStep(i32 step) {
  // Runs one numbered step per call; numbers not listed do nothing. Later steps rely on earlier
  // ones: step 4 needs the pairs chosen in step 2 and loaded by step 3.
  SG_Home* home = SG_Home::GetInstance();
  switch (step) {
    case 0:
      // Clears the sustain state of every lane before the new song.
      for (LaneSustain& s : m_pLaneSustains) s = LaneSustain{};
      SetDefaultLayoutPoints();
      break;
    case 2: {
      if (home == nullptr) break;
      home->Init();
      ChooseSpriteSets(*m_pPlayerStats, m_sets);
      // These pairs must match the ones UnloadSprites unloads, or queued sprites would stay
      // loaded.
      home->QueueLoad(m_sets[Set_A].archetype, m_sets[Set_A].character);
      home->QueueLoad(kSongEndArchetype, 0);
      home->QueueLoad(m_sets[Set_B].archetype, m_sets[Set_B].character);
      home->QueueLoad(kIndicatorArchetype, 0);
      home->QueueLoad(m_sets[Set_D].archetype, m_sets[Set_D].character);
      home->QueueLoad(m_sets[Set_C].archetype, m_sets[Set_C].character);
      for (i32 c = 0; c < 4; ++c) home->QueueLoad(kNoteArchetype, c);
      for (i32 c = 0; c < 3; ++c) home->QueueLoad(kLaneArchetype, c);
      home->QueueLoad(kBurstArchetype, 0);
      home->QueueLoad(kButtonArchetype, 0);
      // Set as soon as anything is queued, even before the queue has run, so UnloadSprites knows
      // there is something to unload.
      m_spritesQueued = 1;
      break;
    }
    case 3: {
      bool ok = true;
      // The step repeats until the queue is done.
      if (home != nullptr && home->ProcessQueue(SG_LoadSliceMs, &ok)) m_loadStep -= 1;
      break;
    }
    case 4:
      CreatePresenters();
      CreateParticles();
      break;
    case 5:
      LoadSongData();
      break;
    case 6:
      // A refused chart (or a song without media) is a failed load: the
      // song is never started.
      if (!ParseChart()) {
        m_loadFailed = 1;
        if (CGameConfig* config = CGameConfig::GetInstance()) config->SetSongLoadFailed(true);
      }
      break;
    case 7:
      if (m_pSong != nullptr) {
        m_title = m_pSong->GetTitle();
        LoadStringResource(m_byText, kTextBy);
        m_artist = m_pSong->GetArtist();
      }
      break;
    case 9: Layout(); break;
    case 10: ArmNoteGrid(); break;
    case 11:
      // Any HUD from an earlier load is deleted first. If allocation fails, m_pHud stays null and
      // SetHud receives null.
      delete m_pHud;
      m_pHud = new (std::nothrow) CHud();
      if (m_pHud != nullptr) m_pHud->Init();
      gamehooks::SetHud(m_pHud);
      break;
    case 12: LoadSounds(); break;
    case 13:
      // Every load turns the debug readout cheat off and restarts the debug key timer.
      if (CGameConfig* config = CGameConfig::GetInstance()) config->m_cheats[Cheat_DebugReadout] = 0;
      m_pPlayerStats->m_debugKeyTimerMs = 0;
      break;
    case kLastLoadStep: SetPhase(SongPhase_Ready); break;
    default: break;
  }
}

void CStrumvaleGame::CreatePresenters() {
  // Releases earlier presenters first, so running this step again replaces them instead of adding
  // to them.
  ReleasePresenters();
  i32 w = 0;
  i32 h = 0;
  gamesprites::ScreenSize(&w, &h);
  // Point 0 is refreshed from the current screen size, as SetDefaultLayoutPoints also does.
  m_pPlayerStats->m_layoutPoints[0] = {w / 2, h};

  const SpriteSet& a = m_sets[Set_A];
  m_pStarPowerFx = Make(a.archetype, a.character, 0, true);
  m_pDangerA = Make(kIndicatorArchetype, 0, 0, false);
  m_pDangerB = Make(kIndicatorArchetype, 0, 1, false);
  m_pAnchorA = Make(kIndicatorArchetype, 0, 2, false);
  m_pAnchorB = Make(kIndicatorArchetype, 0, 3, false);
  m_pAnchorC = Make(kIndicatorArchetype, 0, 4, false);
  for (SG_Presenter* p : {m_pDangerA, m_pDangerB, m_pAnchorA, m_pAnchorB, m_pAnchorC}) {
    if (p != nullptr) p->SetHookFlags(SG_HookFlag_Sprite);
  }
  const SpriteSet& d = m_sets[Set_D];
  const SpriteSet& c = m_sets[Set_C];
  const SpriteSet& b = m_sets[Set_B];
  m_pSetD = Make(d.archetype, d.character, d.animation, false);
  m_pSetC = Make(c.archetype, c.character, c.animation, true);
  m_pSongEnd = Make(kSongEndArchetype, 0, 0, true);
  m_pVenue = Make(b.archetype, b.character, b.animation, true);
  if (m_pVenue != nullptr) m_pVenue->SetHookFlags(SG_HookFlag_Sprite);
  m_pButtonArea = Make(kButtonAreaArchetype, 0, kButtonAreaAnimation, false);
  // Runs only after the hooked presenters and the button area exist, since it reads them.
  MeasureHookedPresenters();
  // The star power button is made only on touchscreens.
  if (m_touchscreen) m_pStarPowerButton = Make(kButtonArchetype, 0, kStarButtonIdle, false);

  for (u32 row = 0; row < 4; ++row) {
    for (u32 col = 0; col < 4; ++col) {
      // A plain note sprite shows a fixed frame equal to its column, while the star note of the
      // same cell plays animation col+1; e.g. row 3, column 2 uses character 3, frame 2 and star
      // animation 3.
      m_pNoteSprites[row][col] = Make(kNoteArchetype, kNoteCharacters[row], 0, false);
      if (m_pNoteSprites[row][col] != nullptr) m_pNoteSprites[row][col]->SetFrame(col);
      m_pStarNoteSprites[row][col] = Make(kNoteArchetype, kNoteCharacters[row], static_cast<i32>(col) + 1, true);
    }
  }
  for (u32 lane = 0; lane < kLaneCount; ++lane) {
    m_pLaneButtons[lane] = Make(kLaneArchetype, kLaneCharacters[lane], 0, false);
    m_pLaneFlames[lane] =
        Make(kLaneArchetype, kLaneCharacters[lane], lane == kLaneCount - 1 ? kFourthFlameAnimation : kFlameAnimation,
             false);
    m_pLaneBursts[lane] = Make(kBurstArchetype, 0, 0, false);
  }
  ResetLaneButtons();
}

void CStrumvaleGame::ResetLaneButtons() {
  // Every lane but the last plays animation 0. The last lane is rested through RestPressButton
  // with animation 7, matching its separate press animation.
  for (u32 lane = 0; lane + 1 < kLaneCount; ++lane) {
    if (m_pLaneButtons[lane] != nullptr) m_pLaneButtons[lane]->PlayAnimation(0);
  }
  gamesprites::RestPressButton(m_pLaneButtons[kLaneCount - 1], kFourthButtonAnimation);
}

void CStrumvaleGame::ReleasePresenters() {
  using gamesprites::Delete;
  // This list must cover every single presenter CreatePresenters makes, including the optional
  // star power button.
  for (SG_Presenter** p : {&m_pStarPowerFx, &m_pDangerA, &m_pDangerB, &m_pAnchorA, &m_pAnchorB, &m_pAnchorC,
                           &m_pSetD, &m_pSetC, &m_pSongEnd, &m_pVenue, &m_pButtonArea, &m_pStarPowerButton}) {
    Delete(*p);
  }
  for (u32 i = 0; i < 4; ++i) {
    for (u32 j = 0; j < 4; ++j) {
      Delete(m_pNoteSprites[i][j]);
      Delete(m_pStarNoteSprites[i][j]);
    }
  }
  for (u32 lane = 0; lane < kLaneCount; ++lane) {
    Delete(m_pLaneButtons[lane]);
    Delete(m_pLaneFlames[lane]);
    Delete(m_pLaneBursts[lane]);
  }
}

void CStrumvaleGame::UnloadSprites() {
  SG_Home* home = SG_Home::GetInstance();
  // The flag makes a second call do nothing, and it keeps a load that never reached step 2 from
  // unloading.
  if (!m_spritesQueued || home == nullptr) return;
  m_spritesQueued = 0;
  // A load still running is finished first: the queue must be idle before
  // anything is unloaded.
  bool ok = true;
  while (home->ProcessQueue(SG_LoadSliceMs, &ok)) {
  }
  // Pairs are read again from m_sets, so ChooseSpriteSets must not run with other stats between
  // queueing and unloading, or different pairs would be unloaded.
  for (u32 set : {Set_A, Set_B, Set_C, Set_D}) home->Unload(m_sets[set].archetype, m_sets[set].character);
  home->Unload(kSongEndArchetype, 0);
  home->Unload(kIndicatorArchetype, 0);
  for (i32 c = 0; c < 4; ++c) home->Unload(kNoteArchetype, c);
  for (i32 c = 0; c < 3; ++c) home->Unload(kLaneArchetype, c);
  home->Unload(kBurstArchetype, 0);
  home->Unload(kButtonArchetype, 0);
}

// ---------------------------------------------------------------------------
// Particles

void CStrumvaleGame::CreateParticles() {
  // SetScreenScale runs before any particle is constructed. A failed allocation leaves its slot
  // null, and every particle loop skips null slots.
  DeleteParticles();
  CStarParticle::SetScreenScale();
  for (CStarParticle*& p : m_pParticles) p = new (std::nothrow) CStarParticle();
}

void CStrumvaleGame::ResetParticles() {
  for (CStarParticle* p : m_pParticles) {
    if (p != nullptr) p->Kill();
  }
}

void CStrumvaleGame::DeleteParticles() {
  for (CStarParticle*& p : m_pParticles) {
    delete p;
    p = nullptr;
  }
}

void CStrumvaleGame::SpawnStarParticle(i32 x, i32 y, i32 value) {
  // Reuses the first dead particle; when all are alive, the spawn is dropped.
  for (CStarParticle* p : m_pParticles) {
    if (p != nullptr && !p->IsAlive()) {
      p->Spawn(x, y, value);
      return;
    }
  }
}

void CStrumvaleGame::UpdateParticles(i32 dtMs) {
  for (CStarParticle* p : m_pParticles) {
    if (p != nullptr && p->IsAlive()) p->Update(dtMs);
  }
}

// ---------------------------------------------------------------------------
// Sounds and media

void CStrumvaleGame::LoadSounds() {
  // Drops any earlier set first, so repeating step 12 does not acquire twice.
  ReleaseSounds();
  CPlayerStats& s = *m_pPlayerStats;
  for (const SoundSlot& sound : kSounds) s.*sound.slot = AcquireSound(sound.id);
  // The chosen id is kept so ReleaseSounds frees the same id even if m_instrument changes before
  // then.
  m_missSoundId = s.m_instrument == 2 ? kSndMissInstrument2 : s.m_instrument == 1 ? kSndMissInstrument1 : kSndMissOther;
  s.m_sndMiss = AcquireSound(m_missSoundId);
  m_soundsLoaded = 1;
}

void CStrumvaleGame::ReleaseSounds() {
  if (!m_soundsLoaded) return;
  m_soundsLoaded = 0;
  CPlayerStats& s = *m_pPlayerStats;
  CResourceManager* manager = CApp::GetResourceManager();
  for (const SoundSlot& sound : kSounds) {
    // Each slot is cleared along with its release, so no stats pointer is left referring to a
    // released resource.
    s.*sound.slot = nullptr;
    if (manager != nullptr) manager->ReleaseResourceByHandle(sound.id);
  }
  s.m_sndMiss = nullptr;
  if (manager != nullptr) manager->ReleaseResourceByHandle(m_missSoundId);
}

void CStrumvaleGame::ReleaseSongMedia() {
  CSong* song = m_pSong;
  // When m_pSong is null, the song list's current song is released instead.
  if (song == nullptr) {
    CSongListMgr* list = CSongListMgr::GetInstance();
    song = list != nullptr ? list->GetCurrentSong() : nullptr;
  }
  // The chart reads the note tracks the media holds: it goes first.
  m_chart.Clear();
  SetChartBlobs(nullptr, 0, nullptr, 0);
  if (song != nullptr) song->ReleaseMedia();
  m_mainTrack = nullptr;
  m_instrumentTrack = nullptr;
}

// ---------------------------------------------------------------------------
// Per-song reset and hint texts

void CStrumvaleGame::ResetForSong() {
  // Resets play and input state, so a restarted song begins with the pointer up at (0,0), no
  // countdown, and the song-end state set to playing.
  ResetPlayState();
  ResetLaneButtons();
  m_pPlayerStats->m_highwayFxState = 0;
  m_pointerDown = 0;
  m_pointerX = 0;
  m_pointerY = 0;
  m_pPlayerStats->m_countdownMs = 0;
  m_pPlayerStats->m_songEndState = SongEnd_Playing;
  m_pPlayerStats->m_highwayFxState = 1;
}

void CStrumvaleGame::PickHintText() {
  // Uses the CPlayerStats singleton rather than m_pPlayerStats. Without a random generator, the
  // offset is 0 and kHintTextBase itself is chosen.
  CPlayerStats* stats = CPlayerStats::GetInstance();
  CRandGen* random = CRandGen::GetInstance();
  if (stats != nullptr) stats->m_hintTextId = kHintTextBase + (random != nullptr ? random->Rand(kHintTextCount) : 0);
}

void CStrumvaleGame::ClearHintText() {
  if (CPlayerStats* stats = CPlayerStats::GetInstance()) stats->m_hintTextId = 0;
}

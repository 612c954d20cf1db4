/*
 * SetUp makes the config and the sound core, plus the fake player unless the platform player is
 * used. Start registers the resource kinds and builds the archive of texts, sprite data, fonts and
 * sounds. It then writes the song's part files, loads the song's media and the shared screen
 * sprites, and enters and activates CStrumvaleGame. Step advances the manual clock and then
 * updates the node; LoadAll, StepUntil and StartPlaying are loops over it. GameNodePlayerTest adds
 * the headless host and the platform player and drives whole frames.
 */
#include "GameNodeTestSupport.h"

#include "BigPack.h"
#include "CAppProperties.h"
#include "CBinary.h"
#include "BlitUtil.h"
#include "CFontMgr.h"
#include "CHud.h"
#include "CResourceMedia.h"
#include "CSong.h"
#include "CSongListMgr.h"
#include "DataTestSupport.h"
#include "FontTestSupport.h"
#include "GraphicsResourceKinds.h"
#include "HostScript.h"
#include "ImageFixtures.h"
#include "RSBFormat.h"
#include "RenderSurfaceDesc.h"
#include "SG_Home.h"
#include "SpriteDb.h"

namespace gamenodetest {

namespace {

using datatest::Put32;
using datatest::Res;
using songtest::Bytes;

// Handles of the sprite data in the archive. The keyset written in Start lists the first three in
// this order, and archetype id is stored under kArchetypeBase + id.
constexpr u32 kDatabaseHandle = 0x00000300;
constexpr u32 kArchetypeBase = 0x00000400;
constexpr u32 kImageBase = 0x00000500;
constexpr u32 kBmpBase = 0x700;
constexpr u32 kBundle = 0x180;
constexpr u32 kArchetypeCount = 18;
constexpr u32 kAnimationCount = 16;
constexpr u32 kSongId = 101;
// Position in this list gives the sprite index, Sprite_TagBase + position: tag 9 is at position 6,
// so sprite 10, and tag 48 is at position 15, so sprite 19.
const u8 kLayoutTags[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 48};

// Sound effects of a song: a few PCM bytes each.
const u32 kSounds[] = {0x090002D3, 0x090002BD, 0x090002D5, 0x090002B0, 0x09000294, 0x090002AD, 0x09000289, 0x09000277,
                       0x09000251, 0x090002B6, 0x090002C7, 0x0900024D, 0x09000260, 0x0900024E, 0x0900025E};

// Push order sets each sprite's index and must match the header's enum: 0 plain, 1 and 2 the
// tagged text sprites, 3 wide, 4 to 19 the layout tags, 20 flame, 21 mark, 22 to 24 the note
// sizes, 25 the star note. The fourth field is the sprite's tag.
spritedb::Database Database() {
  spritedb::Database db;
  db.rectSprites.push_back({0xFF00FF00, 8, 8, 0});
  db.rectSprites.push_back({0xFF0000FF, 6, 4, 1});
  db.rectSprites.push_back({0xFF0000FF, 6, 4, 2});
  db.rectSprites.push_back({0xFF0000FF, 20, 6, 0});
  for (u8 tag : kLayoutTags) db.rectSprites.push_back({0xFFFF00FF, 2, 2, static_cast<i8>(tag)});
  db.rectSprites.push_back({0xFF000000u | kFlameColor, 2, 10, 0});
  db.rectSprites.push_back({0xFF000000u | kMarkColor, 24, 2, 0});
  for (u16 size : {6, 4, 2}) db.rectSprites.push_back({0xFF00FF00, size, size, 0});
  db.rectSprites.push_back({0xFF000000u | kStarNoteColor, 8, 8, 0});
  db.archetypeCount = kArchetypeCount;
  return db;
}

// Linear search of kLayoutTags; a tag not in the list gets the plain sprite.
u16 TagSprite(u8 tag) {
  for (u16 i = 0; i < sizeof(kLayoutTags); ++i) {
    if (kLayoutTags[i] == tag) return static_cast<u16>(Sprite_TagBase + i);
  }
  return Sprite_Plain;
}

// Every animation runs three frames of 100 ms over the layer of the plain
// sprite; the display's meters and panels, the lanes' flames, lane 3's
// button, the ready star-power button, the note heads' sizes (animation 0
// of the notes' archetype, one frame a size, nearest first), the star notes,
// the danger indicators' warning and (optionally) the anchors and the star
// meter's pieces have layers of their own.
spritedb::Archetype Archetype(u32 id, const Options& o) {
  spritedb::Archetype a;
  // Layers are indexed by push order, and the frames below name them by that index.
  a.layers.push_back({{{Sprite_Plain, -4, -4}}});             // 0
  a.layers.push_back({{{Sprite_Wide, -10, -3}}});             // 1
  a.layers.push_back({{{Sprite_Score, -3, -2}}});             // 2
  a.layers.push_back({{{Sprite_Streak, -3, -2}}});            // 3
  a.layers.push_back({{{TagSprite(9), 10, -30}}});            // 4
  a.layers.push_back({{{Sprite_Flame, -1, -20}}});            // 5
  a.layers.push_back({{{Sprite_Mark, -12, -6}}});             // 6
  a.layers.push_back({{{Sprite_Note6, -3, -3}}});             // 7
  a.layers.push_back({{{Sprite_Note4, -2, -2}}});             // 8
  a.layers.push_back({{{Sprite_Note2, -1, -1}}});             // 9
  a.layers.push_back({{{Sprite_StarNote, -4, -4}}});          // 10
  a.layers.push_back({{{Sprite_Wide, 10, -3}}});              // 11
  a.frames.push_back({{{0, 0, 0}}});                           // 0: plain
  a.frames.push_back({{{1, 0, 0}}});                           // 1: wide
  // A frame with two entries draws both layers: each panel shows its tagged text sprite together
  // with the wide one.
  a.frames.push_back({{{2, 0, 0}, {1, 0, 0}}});                // 2: score panel
  a.frames.push_back({{{3, 0, 0}, {1, 0, 0}}});                // 3: streak panel
  a.frames.push_back({{{4, 0, 0}, {0, 0, 0}}});                // 4: layout anchor
  a.frames.push_back({{{5, 0, 0}}});                           // 5: flame
  a.frames.push_back({{{6, 0, 0}}});                           // 6: mark
  for (u16 layer = 7; layer <= 10; ++layer) a.frames.push_back({{{layer, 0, 0}}});  // 7..9: sizes, 10: star note
  a.frames.push_back({{{11, 0, 0}}});                          // 11: wide, rightwards
  for (u32 n = 0; n < kAnimationCount; ++n) {
    u16 frame = 0;
    // An animation that no check matches shows frame 0, the plain sprite.
    if (id == CHud::kArchetype && (n == 0 || n == 7 || n == 8)) frame = 1;
    if (id == CHud::kArchetype && n == 3) frame = 2;
    if (id == CHud::kArchetype && n == 5) frame = 3;
    if (id == CHud::kArchetype && o.contentStarMeter && n == 1) frame = 6;  // the rock meter's overlay
    if (id == CHud::kArchetype && o.contentStarMeter && n == 9) frame = 11;  // the star fill
    if (id == 4 && n == 2 && o.layoutTags) frame = 4;
    if (id == 1 && (n == 2 || n == 8)) frame = 5;  // the lanes' flames
    if (id == 1 && n == 7) frame = 6;              // lane 3's button
    if (id == CHud::kArchetype && n == 13) frame = 6;  // the star-power button, ready
    if (id == 0 && n >= 1 && n <= 4) frame = 10;     // the star notes
    if (id == 4 && (n == 5 || n == 6)) frame = 6;      // the danger indicators' warning
    spritedb::Animation anim;
    anim.frames = {{frame, 10}, {frame, 10}, {frame, 10}};
    // Animation 0 of archetype 0 alone has four frames: plain, then frames 7, 8 and 9, so the note
    // head steps through sizes 0 to 3.
    if (id == 0 && n == 0) anim.frames = {{0, 10}, {7, 10}, {8, 10}, {9, 10}};  // the note sizes
    a.animations.push_back(anim);
  }
  // Every archetype, not only the HUD's, gets CHud::kCharacterCount default characters.
  a.characters.resize(CHud::kCharacterCount);
  return a;
}

// A render-surface resource over a BMP resource of the size.
void AddImage(bigpack::Archive* a, u32 id, u32 bmpKey, u32 w, u32 h) {
  // The BMP holds the fixture pattern of w by h pixels under bmpKey. The surface resource under id
  // refers to it by that key through 32-bit (id, value) parameter pairs.
  a->resources.push_back(Res(bmpKey, MimeKey_Bmp, fixtures::WriteBmp(fixtures::Pattern(w, h), fixtures::BmpParams())));
  std::vector<u8> pairs;
  Put32(&pairs, ParamId_PointerToSourceImageStream);
  Put32(&pairs, bmpKey);
  Put32(&pairs, ParamId_ColorBufferFormat);
  Put32(&pairs, 0xFFFFFFFFu);
  a->resources.push_back(Res(id, MimeKey_Surface1, pairs));
}

// A notes package (big-endian): counts 3 and 3, the ten sizes, the tracks.
Bytes Package(const std::vector<Bytes>& tracks) {
  // Both counts and all sizes precede the track bodies, so each body's offset is the sum of the
  // sizes before it. With one-byte tracks, track k starts k bytes after the size table.
  Bytes p{3, 3};
  for (const Bytes& t : tracks) songtest::Put32(&p, static_cast<u32>(t.size()), true);
  for (const Bytes& t : tracks) p.insert(p.end(), t.begin(), t.end());
  return p;
}

}  // namespace

void GameNodeTest::SetUp() {
  // The blit instance is destroyed here and again in TearDown, so no test starts with one left by
  // an earlier test.
  SongFolderTest::SetUp();
  CBlitUtil::DestroyInstance();
  m_clock.Install();
  m_config = std::make_unique<CGameConfig>();
  m_core = std::make_unique<gameplaytest::CSoundCore>();
  // A fixture using the platform's player leaves m_player null; GameNodePlayerTest takes its
  // player from the host instead.
  if (!m_platformPlayer) m_player = new gameplaytest::CFakeMediaPlayer();
  m_stats = CPlayerStats::GetInstance();
  ASSERT_NE(m_stats, nullptr);
}

void GameNodeTest::TearDown() {
  // The game is released before the home screen, font manager, renderers and sound core that Start
  // set up ahead of it. Either device may be null if Start never ran or stopped early.
  m_game.reset();
  delete SG_Home::GetInstance();
  delete CFontMgr::GetInstance();
  if (m_g2d) m_g2d->Shutdown();
  m_g2d.reset();
  if (m_graphics) m_graphics->Shutdown();
  m_graphics.reset();
  m_core.reset();
  m_config.reset();
  SongFolderTest::TearDown();
  // The graphics kinds are unregistered only when Start registered them.
  if (m_graphicsKinds) UnregisterGraphicsResourceKinds();
  CBlitUtil::DestroyInstance();
}

void GameNodeTest::Start(const ChartPlan& chart, const Options& o) {
  m_options = o;
  m_graphics = std::make_unique<CGraphics_Memory>(o.width, o.height, RSBFormat_X8R8G8B8);
  ASSERT_TRUE(m_graphics->Init(nullptr));
  m_g2d = std::make_unique<CGraphics2d_Lite>();
  ASSERT_TRUE(m_g2d->Init());
  m_graphicsKinds = RegisterGraphicsResourceKinds();
  ASSERT_TRUE(m_graphicsKinds);
  m_mediaKinds = RegisterMediaResourceKind();
  ASSERT_TRUE(m_mediaKinds);

  bigpack::Archive a;
  a.hasMetadata = true;
  a.metadata.locales = {{kBundle, "en", "English"}};
  std::vector<std::pair<u32, std::string>> texts;
  // Message i gets the text 'A' followed by i, keyed by the low 16 bits of its id. With the
  // default font, only the 'A' has a glyph.
  for (u32 i = 0; i < CHud::kMessageCount; ++i) texts.push_back({(CHud::kMessageTextIds[i] & 0xFFFF), "A" + std::to_string(i)});
  texts.push_back({CStrumvaleGame::kTextBy & 0xFFFF, "AA"});
  a.resources.push_back(datatest::TextBundle(kBundle, texts));

  std::string error;
  std::vector<u8> bytes;
  a.resources.push_back(Res(RES_SPRITE_KEYSET, spritedb::kKeysetAttribute,
                            spritedb::WriteKeyset({kDatabaseHandle, kArchetypeBase, kImageBase})));
  // The database and then each archetype are serialized into the one reused buffer, which is
  // cleared before each archetype.
  ASSERT_TRUE(spritedb::WriteDatabase(Database(), &bytes, &error)) << error;
  a.resources.push_back(Res(kDatabaseHandle, spritedb::kDatabaseAttribute, bytes));
  for (u32 id = 0; id < kArchetypeCount; ++id) {
    bytes.clear();
    ASSERT_TRUE(spritedb::WriteArchetype(Archetype(id, o), 0, &bytes, &error)) << error;
    a.resources.push_back(Res(kArchetypeBase + id, spritedb::kArchetypeAttribute, bytes));
  }

  fonttest::FontDesc font;
  font.spacing = 0;
  // One glyph, 'A', unless fullFont replaces it with one per character from space to tilde, all
  // with the same metrics.
  font.glyphs = {{u'A', 0, 0, 4, 6, 0, 0, 6}};
  if (o.fullFont) {
    font.glyphs.clear();
    for (char16_t c = u' '; c <= u'~'; ++c) font.glyphs.push_back({c, 0, 0, 4, 6, 0, 0, 6});
  }
  // Four fonts, each an 8 by 6 image under kBmpBase + f and a metrics blob under the id
  // CFontMgr::kFonts lists.
  for (u32 f = 0; f < 4; ++f) {
    AddImage(&a, CFontMgr::kFonts[f].image, kBmpBase + f, 8, 6);
    a.resources.push_back(Res(CFontMgr::kFonts[f].metrics, ClassId_CBinary, fonttest::BuildFontBlob(font)));
  }
  for (u32 id : kSounds) a.resources.push_back(Res(id, MimeKey_Pcm, {1, 2, 3, 4}));
  ASSERT_TRUE(StartArchive(a));

  CAppProperties* props = CAppProperties::GetInstance();
  if (o.touchscreen) props->Add("Vex-Touchscreen", "true");
  m_config->m_cheats[Cheat_Enabled] = o.cheats ? 1 : 0;

  // The song: its notes package and audio parts, loaded by the catalogue
  // in steps from the part files.
  CSongListMgr* list = Catalogue(5);
  LoadSongs(list, {songtest::Song(kSongId, "AA A")});
  const i32 difficulty = 1;
  // Every notes track starts as the single byte 0xEE. The header goes in track 0 and the plan's
  // notes in track 1 + 3 * instrument + difficulty, so instrument 0 at difficulty 1 fills track 2
  // and instrument 1 fills track 5.
  std::vector<Bytes> tracks(NUM_NOTESTRACKS, Bytes{0xEE});
  tracks[0] = chart.Header();
  tracks[1 + 3 * o.instrument + difficulty] = chart.Notes();
  // badChart swaps the header for two zero bytes after it was built, leaving the notes track as
  // planned.
  if (o.badChart) tracks[0] = {0, 0};
  WriteFile("65g.sng", Package(tracks));
  const char* audio[3][2] = {{"65h.sng", "65i.sng"}, {"65j.sng", "65k.sng"}, {"65l.sng", "65m.sng"}};
  // Each instrument has two audio part files, both written with the same 64-byte negated pattern.
  for (const char* name : audio[o.instrument]) WriteFile(name, songtest::Negated(songtest::Pattern(64)));
  CSong* song = list->FindSong(kSongId);
  ASSERT_NE(song, nullptr);
  // The song re-reads which part files are present, after they were written and before its media
  // is requested.
  song->RefreshPresentParts();
  list->SetCurrentSongId(kSongId);
  ASSERT_TRUE(song->RequestMedia(static_cast<i32>(o.instrument), difficulty));
  auto loaded = [&] { return song->GetMedia() != nullptr && song->GetMedia()->state == SONGMEDIA_STATE_LOADED; };
  // At most 20 loading steps. A step that returns false, or media still not loaded after 20 steps,
  // fails the test.
  for (int step = 0; step < 20 && !loaded(); ++step) ASSERT_TRUE(list->StepSongLoading(nullptr));
  ASSERT_TRUE(loaded());

  // The shared screen sprites (archetype 3, character 0) stay loaded from
  // the intro on.
  SG_Home* home = SG_Home::GetInstance();
  home->Init();
  home->QueueLoad(3, 0);
  bool ok = true;
  // The load queue is drained in slices of SG_LoadSliceMs until ProcessQueue returns false; ok
  // reports whether loading succeeded.
  while (home->ProcessQueue(SG_LoadSliceMs, &ok)) {
  }
  ASSERT_TRUE(ok);

  // The stats carry the instrument and difficulty the media was requested with. They are set
  // before the node is created and entered.
  m_stats->m_instrument = o.instrument;
  m_stats->m_difficulty = static_cast<u32>(difficulty);
  m_game = std::make_unique<CStrumvaleGame>();
  ASSERT_EQ(m_game->Enter(), 0);
  m_game->Activate();
}

void GameNodeTest::Step(u32 dtMs) {
  // The clock advances before the update, so the update sees the new time.
  m_clock.Advance(dtMs);
  m_game->Update(dtMs);
}

u32 GameNodeTest::LoadAll(u32 dtMs) {
  u32 n = 0;
  // Capped at 1000 updates. A node that never leaves loading returns 1000, and StartPlaying's
  // phase assertion then fails.
  while (m_stats->m_phase == SongPhase_Loading && n < 1000) {
    Step(dtMs);
    ++n;
  }
  return n;
}

bool GameNodeTest::StepUntil(u32 phase, u32 dtMs, u32 limit) {
  // The phase is checked before each step, so an already reached phase takes no step and returns
  // true.
  for (u32 i = 0; i < limit && m_stats->m_phase != phase; ++i) Step(dtMs);
  return m_stats->m_phase == phase;
}

void GameNodeTest::StartPlaying() {
  LoadAll();
  ASSERT_EQ(m_stats->m_phase, SongPhase_Ready);
  // After StartSong, one update of 2001 ms must reach the slide-in phase, and one of 751 ms the
  // playing phase at song time 0.
  m_game->StartSong();
  Step(2001);
  ASSERT_EQ(m_stats->m_phase, SongPhase_SlideIn);
  Step(751);
  ASSERT_EQ(m_stats->m_phase, SongPhase_Playing);
  ASSERT_EQ(m_game->m_songMs, 0);
}

bool GameNodeTest::PaintFrame() { return m_game->Paint(); }

u32 GameNodeTest::Pixel(i32 x, i32 y) {
  // Alpha is masked off so the result compares against the header's 24-bit colours.
  return fonttest::GetPixel(m_graphics->GetTargetSurface(), static_cast<u32>(x), static_cast<u32>(y)) & 0xFFFFFF;
}

std::vector<CLayoutPoint> GameNodeTest::GlyphOrigins() {
  std::vector<CLayoutPoint> origins;
  // Rows outer, columns inner, so origins come in reading order.
  for (i32 y = 0; y < static_cast<i32>(m_options.height); ++y) {
    for (i32 x = 0; x < static_cast<i32>(m_options.width); ++x) {
      if (Pixel(x, y) == kGlyphOriginColor) origins.push_back({x, y});
    }
  }
  return origins;
}

void GameNodeTest::ClearScreen() {
  m_graphics->SetClearColor(0xFF000000u);
  m_graphics->Clear(GraphicsClear_All);
}

// ---------------------------------------------------------------------------

void GameNodePlayerTest::SetUp() {
  GameNodeTest::SetUp();
  // The base's ASSERTs only return from its SetUp, so a fatal failure there is checked here before
  // the host starts.
  if (HasFatalFailure()) return;
  HostConfig config;
  config.backend = HostBackend::Headless;
  config.runtimeDir = m_dir.string();
  ASSERT_TRUE(HostInit(config));
  m_clock.Install();  // the host put its own clock in; the test's stays
  m_core->SetSmartphoneAudio(true);  // the game's phones: sound and vibration at once
  // The host's media player singleton must be a CMediaPlayer; otherwise the cast yields null and
  // the test fails.
  m_platform = dynamic_cast<CMediaPlayer*>(ICMediaPlayer::GetInstance());
  ASSERT_NE(m_platform, nullptr);
  m_platform->SetSoundEnabled(true);
  m_platform->SetVolume(10);
  // Both tracks last 8000 ms, and the main one has twice the instrument's level.
  m_main = gameplaytest::WaveTrack(8000, 1000);
  m_instrument = gameplaytest::WaveTrack(8000, 500);
}

void GameNodePlayerTest::TearDown() {
  m_game.reset();
  delete m_platform;  // closes the device before the tracks and the host go
  m_platform = nullptr;
  m_main.reset();
  m_instrument.reset();
  // The host shuts down only after the player and the tracks are gone; the base then releases the
  // rest.
  HostShutdown();
  GameNodeTest::TearDown();
}

void GameNodePlayerTest::StartPlayingTracks(const ChartPlan& chart) {
  Start(chart);
  LoadAll();
  ASSERT_EQ(m_stats->m_phase, SongPhase_Ready);
  // The node's tracks are replaced with the WAVE tracks after loading and before the song starts.
  m_game->m_mainTrack = m_main.get();
  m_game->m_instrumentTrack = m_instrument.get();
  m_platform->Tick(50);  // the output opens
  m_game->StartSong();
  ASSERT_TRUE(FrameUntil(SongPhase_Playing));
}

void GameNodePlayerTest::Frame(u32 dtMs) {
  Sleep(dtMs);
  Step(dtMs);
  m_platform->Tick(dtMs);
}

bool GameNodePlayerTest::FrameUntil(u32 phase, u32 dtMs, u32 limit) {
  for (u32 i = 0; i < limit && m_stats->m_phase != phase; ++i) Frame(dtMs);
  return m_stats->m_phase == phase;
}

i32 GameNodePlayerTest::PositionMs(u32 handle) {
  u32 ms = 0;
  // Parameter 4 is the position. A handle that is not playing, or a position the player cannot
  // give, yields -1.
  if (!m_platform->IsSoundPlaying(handle) || !m_platform->GetSoundParameter(handle, 4, &ms)) return -1;
  return static_cast<i32>(ms);
}

}  // namespace gamenodetest

/*
 * Builds a small content archive for scene tests and the fixture that runs the game app on it.
 * SceneArchive fills a bigpack::Archive with text bundles, short sounds, glyph sheets, rectangle
 * sprites, layout movies, images and a song list, shaped by a SceneContent. Start writes that
 * archive, creates and initialises CGameApp, optionally puts a CHostRoot around a given scene,
 * swaps in a CRecordingPlayer, loads the sprite archetypes and sends the start event. Frame
 * advances the fake clock, ticks and paints. Once RecordDrawing has put a CDrawRecorder in place
 * of the renderer, the Drawn* queries turn its recorded blits and fills back into texts, sprite
 * positions and image positions.
 */
#include "SceneFixture.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "CBinary.h"
#include "CFontMgr.h"
#include "CGraphics2d_Lite.h"
#include "CMedia.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CSongListMgr.h"
#include "CSongScoreMgr.h"
#include "CRenderSurface.h"
#include "CWidgetScreen.h"
#include "EventIds.h"
#include "FontTestSupport.h"
#include "GraphicsResourceKinds.h"
#include "ICMediaPlayer.h"
#include "ImageFixtures.h"
#include "MovieWriter.h"
#include "RSBFormat.h"
#include "RenderSurfaceDesc.h"
#include "SG_Defines.h"
#include "SG_Home.h"
#include "SpriteDb.h"
#include "Transform2x3.h"

namespace scenetest {

namespace {

// The surface of an archive image, when it is loaded.
const ICRenderSurface* LoadedImage(u32 id) {
  // Only a resource the manager already holds is returned. The cast assumes the id names an image.
  CResourceManager* manager = CApp::GetResourceManager();
  CResource* r = nullptr;
  if (manager == nullptr || !manager->FindResource(id, &r) || r == nullptr) return nullptr;
  return static_cast<const ICRenderSurface*>(r->GetObject());
}

}  // namespace

// The renderer of the application that also notes, within the clip, the
// source and the place of every blit and the colour and the top left of
// every rectangle filled.
class CDrawRecorder : public CGraphics2d_Lite {
 public:
  // sourceX is kept because glyphs share one sheet and differ only by their x on it.
  struct Blitted {
    const ICRenderSurface* source;
    i32 sourceX;
    i32 x, y;
  };
  struct Filled {
    u32 colour;
    i32 x, y;
  };

  // The colour is remembered so that later rectangle fills can be tagged with it.
  void SetColor(u32 argb) override {
    m_colour = argb;
    CGraphics2d_Lite::SetColor(argb);
  }
  // A stride of 0 means tightly packed vertices of 2 bytes per component, the int16 layout that
  // DrawPrimitives decodes.
  void SetVertexSource(u32 components, u32 typeKey, u32 stride, const void* data) override {
    m_components = components;
    m_type = typeKey;
    m_stride = stride != 0 ? stride : 2 * components;
    m_data = static_cast<const u8*>(data);
    CGraphics2d_Lite::SetVertexSource(components, typeKey, stride, data);
  }
  void DrawPrimitives(u32 type, i32 first, i32 count) override {
    // Only rectangle lists of two-component int16 vertices are read. Each rectangle is two
    // consecutive vertices, top left then bottom right. Vertices (10,20) and (18,30) under a
    // translation of (5,0) record a fill at (15,20) of size 8 x 10.
    if (type == Primitive_RectList && m_type == G2dVertexType_Int16 && m_components == 2 && m_data != nullptr) {
      const auto [tx, ty] = Offset();
      // The loop steps over vertex pairs, and a last unpaired vertex is ignored.
      for (i32 i = first; i + 1 < first + count; i += 2) {
        i16 corners[4];
        std::memcpy(corners, m_data + static_cast<size_t>(i) * m_stride, 4);
        std::memcpy(corners + 2, m_data + static_cast<size_t>(i + 1) * m_stride, 4);
        const i32 x = corners[0] + tx;
        const i32 y = corners[1] + ty;
        if (Visible(x, y, corners[2] - corners[0], corners[3] - corners[1])) m_fills.push_back({m_colour, x, y});
      }
    }
    CGraphics2d_Lite::DrawPrimitives(type, first, count);
  }
  // Without a source rectangle the whole source is taken as its size. The place comes from the top
  // transform's translation alone.
  void Blit(ICRenderSurface* source, u32 flip, const CRect* sourceRect) override {
    u32 w = 0;
    u32 h = 0;
    if (source != nullptr) source->GetSize(&w, &h);
    const CRect r = sourceRect != nullptr ? *sourceRect : CRect{0, 0, static_cast<i16>(w), static_cast<i16>(h)};
    const auto [x, y] = Offset();
    if (Visible(x, y, r.w, r.h)) m_blits.push_back({source, r.x, x, y});
    CGraphics2d_Lite::Blit(source, flip, sourceRect);
  }
  // Frame calls this before each tick, so the lists hold one frame's drawing.
  void Clear() {
    m_blits.clear();
    m_fills.clear();
  }

  std::vector<Blitted> m_blits;
  std::vector<Filled> m_fills;

 private:
  // The translation is 16.16 fixed point and its integer part is kept, so tx 0x000A8000 gives 10.
  // With no transform the offset is (0,0).
  std::pair<i32, i32> Offset() {
    const Transform2x3* top = GetTopTransform();
    return top != nullptr ? std::pair<i32, i32>{top->tx >> 16, top->ty >> 16} : std::pair<i32, i32>{0, 0};
  }
  // Records only non-empty areas that overlap the effective clip, whose right and bottom edges are
  // exclusive. With a clip starting at x 0, a 5-wide area at x -5 ends at 0 and is not recorded.
  bool Visible(i32 x, i32 y, i32 w, i32 h) const {
    const CRect* c = GetEffectiveClipRect();
    return w > 0 && h > 0 && x < c->x + c->w && x + w > c->x && y < c->y + c->h && y + h > c->y;
  }

  u32 m_colour = 0;
  u32 m_components = 0;
  u32 m_type = 0;
  u32 m_stride = 0;
  const u8* m_data = nullptr;
};

// Each char16_t is narrowed to char, which keeps ASCII text as it is; that is all the fixture's
// glyphs cover.
void PrintTo(const DrawnText& t, std::ostream* os) {
  *os << "{\"" << std::string(t.text.begin(), t.text.end()) << "\", font " << t.font << ", " << t.x << ", " << t.y
      << "}";
}

void PrintTo(const DrawnAt& at, std::ostream* os) { *os << "{" << at.x << ", " << at.y << "}"; }

// Entries are read as {animation, w, h} by SpriteWidth and SpriteHeight. Animations not listed
// fall back to 4 x 4.
const SpriteSize kSpriteSizes[] = {
    {8, 10, 6},   {9, 10, 6},   {10, 8, 8},   {11, 8, 8},   {12, 8, 6},   {15, 8, 8},   {17, 10, 10},
    {18, 4, 10},  {19, 4, 10},  {21, 18, 10}, {22, 6, 10},  {23, 6, 10},  {28, 8, 8},   {29, 8, 8},
    {30, 16, 12}, {31, 16, 12}, {32, 16, 12}, {33, 14, 12}, {34, 14, 12}, {35, 14, 12}, {36, 20, 14},
};
const u32 kSpriteSizeCount = static_cast<u32>(std::size(kSpriteSizes));

u16 SpriteWidth(i32 animation) {
  for (const SpriteSize& s : kSpriteSizes) {
    if (s.animation == animation) return s.w;
  }
  return 4;
}

u16 SpriteHeight(i32 animation) {
  for (const SpriteSize& s : kSpriteSizes) {
    if (s.animation == animation) return s.h;
  }
  return 4;
}

// Each animation gets its own fill colour, which is how DrawnSprites tells them apart: animation 3
// gives 0xFF102033.
u32 SpriteColour(i32 animation) { return 0xFF102030u + static_cast<u32>(animation); }

u32 CRecordingPlayer::PlaySound(CMedia* data, u8 loop, u8 priority) {
  // Each play gets a new handle and is appended in call order. StopSound only records the handle
  // it is given.
  const u32 handle = NextHandle();
  m_played.push_back({data, loop, priority, handle});
  return handle;
}

void CRecordingPlayer::StopSound(u32 handle) { m_stopped.push_back(handle); }

namespace {

using datatest::Put32;
using datatest::Res;

// Bundle keys of locale 0 and locale 1. Any extra locale points at the second.
constexpr u32 kTextBundles[2] = {0x180, 0x181};
constexpr u32 kWave = 0xFD8A7754;
constexpr u32 kBinary = ClassId_CBinary;
// Keys of the sprite database and archetypes, and of the BMPs behind the
// images.
constexpr u32 kSpriteDatabase = 0x300;
constexpr u32 kArchetypeBase = 0x400;
constexpr u32 kBmpBase = 0x1000;
constexpr i32 kMenuArchetype = 3;
constexpr i32 kBarArchetype = 5;
constexpr i32 kMenuAnimations = 40;

void Put16(std::vector<u8>* v, u32 x) {
  // Little-endian, low byte first.
  v->push_back(static_cast<u8>(x));
  v->push_back(static_cast<u8>(x >> 8));
}

// A few samples of 8 kHz mono 16-bit WAVE.
std::vector<u8> TinyWave(u8 level) {
  // RIFF size 44 is the 36 remaining header bytes plus 8 data bytes. The fmt chunk holds PCM,
  // mono, 8000 Hz, 16000 bytes per second, 2-byte blocks and 16 bits. The 8 data bytes form four
  // samples 0, level x 256, 0 and the negative of that; level 0x10 gives 4096 and -4096.
  std::vector<u8> v = {'R', 'I', 'F', 'F'};
  Put32(&v, 44);
  v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(&v, 16);
  Put16(&v, 1);
  Put16(&v, 1);
  Put32(&v, 8000);
  Put32(&v, 16000);
  Put16(&v, 2);
  Put16(&v, 16);
  v.insert(v.end(), {'d', 'a', 't', 'a'});
  Put32(&v, 8);
  v.insert(v.end(), {0, 0, 0, level, 0, 0, 0, static_cast<u8>(-level)});
  return v;
}

// The texts the screens show (member key -> text).
const std::pair<u32, std::string> kDefaultTexts[] = {
    {0x109, "Sound?"},      {0x10A, "Silent?"},    {0x10B, "Intro"},     {0x157, "High scores"},
    {0x159, "Your name"},   {0x15A, "Enter name"}, {0x15B, "Loading"},   {0x167, "Yes"},
    {0x168, "No"},          {0x16F, "Save lost"},  {0x170, "Reset"},     {0x1A2, "Deeds"},
    {0x1A9, "Set list"},    {0x1DB, "Lead"},       {0x1DC, "Bass"},      {0x1DD, "Drums"},
    {0x1E8, "Network?"},    {0x1EC, "Locked"},
    // The main menu the front end opens with.
    {0x1A0, "Play"},        {0x1A1, "Practice"},   {0x1A4, "Looks"},     {0x10F, "Boards"},
    {0x111, "Settings"},    {0x112, "Options"},    {0x12D, "Language"},  {0x131, "Exit"},
};

// Image stores a generated BMP under the next key from kBmpBase and a surface resource under id
// whose parameters point at that BMP's key. Add stores the bytes as they are.
class Builder {
 public:
  explicit Builder(bigpack::Archive* a) : m_a(a) {}
  void Image(u32 id, u32 w, u32 h) {
    const u32 bmp = kBmpBase + m_bmps++;
    m_a->resources.push_back(Res(bmp, MimeKey_Bmp, fixtures::WriteBmp(fixtures::Pattern(w, h), fixtures::BmpParams())));
    std::vector<u8> pairs;
    Put32(&pairs, ParamId_PointerToSourceImageStream);
    Put32(&pairs, bmp);
    Put32(&pairs, ParamId_ColorBufferFormat);
    Put32(&pairs, 0xFFFFFFFFu);
    m_a->resources.push_back(Res(id, MimeKey_Surface1, pairs));
  }
  void Add(u32 id, u32 attribute, std::vector<u8> data) { m_a->resources.push_back(Res(id, attribute, std::move(data))); }

 private:
  bigpack::Archive* m_a;
  u32 m_bmps = 0;
};

// Glyphs of the printable ASCII range, kGlyphAdvance apart on one sheet.
void AddFonts(Builder* b) {
  // Glyph c lies at x (c - 33) x kGlyphAdvance on a sheet 94 advances wide, which covers codes
  // 33..126. Space has no glyph and only advances, so DrawnTexts infers spaces from gaps. Every
  // font in kFonts gets the same sheet and metrics.
  fonttest::FontDesc font;
  font.spacing = 0;
  for (char16_t c = 33; c < 127; ++c) {
    font.glyphs.push_back({c, static_cast<i16>((c - 33) * kGlyphAdvance), 0, 5, 8, 0, 0, kGlyphAdvance});
  }
  font.controls = {{u' ', kGlyphAdvance}};
  for (const CFontMgr::FontResources& f : CFontMgr::kFonts) {
    b->Image(f.image, 94 * kGlyphAdvance, 8);
    b->Add(f.metrics, kBinary, fonttest::BuildFontBlob(font));
  }
}

// The menu archetype: animation a shows one rectangle of its size; the
// progress bar's archetype: two rectangles.
void AddSprites(Builder* b) {
  spritedb::Database db;
  spritedb::Archetype menu;
  // Animation anim shows rectangle sprite anim, with colour SpriteColour(anim) and its size from
  // the table.
  for (i32 anim = 0; anim < kMenuAnimations; ++anim) {
    const u16 sprite = static_cast<u16>(anim);
    db.rectSprites.push_back({SpriteColour(anim), SpriteWidth(anim), SpriteHeight(anim), 0});
    menu.layers.push_back({{{sprite, 0, 0}}});
    menu.frames.push_back({{{sprite, 0, 0}}});
    spritedb::Animation a;
    a.frames = {{sprite, 10}};
    menu.animations.push_back(a);
  }
  menu.characters = {{{}, -1}};
  spritedb::Archetype bar;
  for (u16 i = 0; i < 2; ++i) {
    const u16 sprite = static_cast<u16>(kMenuAnimations + i);
    db.rectSprites.push_back({0xFF405060u, 100, 6, 0});
    bar.layers.push_back({{{sprite, 0, 0}}});
    bar.frames.push_back({{{i, 0, 0}}});
    spritedb::Animation a;
    a.frames = {{i, 10}};
    bar.animations.push_back(a);
  }
  bar.characters = {{{}, -1}};
  // The count reaches the bar's index, so both archetype indices are valid.
  db.archetypeCount = kBarArchetype + 1;
  std::string error;
  std::vector<u8> bytes;
  // The bytes buffer is reused for each write. A failed write is reported but its resource is
  // still added.
  EXPECT_TRUE(spritedb::WriteDatabase(db, &bytes, &error)) << error;
  b->Add(kSpriteDatabase, spritedb::kDatabaseAttribute, bytes);
  EXPECT_TRUE(spritedb::WriteArchetype(menu, 0, &bytes, &error)) << error;
  b->Add(kArchetypeBase + kMenuArchetype, spritedb::kArchetypeAttribute, bytes);
  EXPECT_TRUE(spritedb::WriteArchetype(bar, 0, &bytes, &error)) << error;
  b->Add(kArchetypeBase + kBarArchetype, spritedb::kArchetypeAttribute, bytes);
  b->Add(RES_SPRITE_KEYSET, spritedb::kKeysetAttribute,
         spritedb::WriteKeyset({kSpriteDatabase, kArchetypeBase, kBmpBase + 0x4000}));
}

// Layout movies of 300 ms (intro 0-100, idle 100-200, outro 200-300) whose
// anchors all show from the start; anchors are given in screen pixels. The
// content may leave one out or cut one short.
void AddMovies(Builder* b, const SceneContent& content) {
  using movietest::MakeAnchor;
  struct Rect {
    i16 x, y;
    u16 w, h;
  };
  // By anchor index: every layout reads the roles it knows.
  const Rect anchors[] = {
      {10, 40, 220, 240},  // 0
      {10, 40, 220, 240},  // 1 (frame of the set list, picture of the achievements)
      {20, 8, 200, 16},    // 2
      {20, 8, 200, 16},    // 3 (title of the set list, neighbour of the achievements)
      {150, 80, 40, 40},   // 4
      {30, 80, 40, 40},    // 5
      {190, 80, 30, 30},   // 6
      {20, 270, 200, 12},  // 7 (counter)
      {120, 20, 60, 60},   // 8
      {4, 100, 10, 10},    // 9
      {226, 100, 10, 10},  // 10
      {20, 8, 200, 16},    // 11
      {100, 140, 40, 40},  // 12
      {60, 60, 120, 120},  // 13
  };
  // One movie per layout id, nine ids inclusive, each 300 ms long and carrying every anchor.
  for (u32 id = RES_LAYOUT_MOVIE_BASE; id <= RES_LAYOUT_MOVIE_BASE + 8; ++id) {
    movietest::MovieWriter w(kScreenW, kScreenH, 300);
    w.Chapters({100, 200, 250, 270, 280, 290});
    for (u32 i = 0; i < std::size(anchors); ++i) {
      Rect r = anchors[i];
      // The set list's frame (anchor 1) holds a few rows only; its arrows
      // (anchor 0) lie in the title bar.
      if (id == RES_LAYOUT_MOVIE_SETLIST && i == 1) r.h = kSetListFrameHeight;
      if (id == RES_LAYOUT_MOVIE_SETLIST && i == 0) r = anchors[2];
      // Anchors are stored relative to the screen centre: x 10 is stored as 10 - kScreenW / 2.
      w.Anchor(255, {MakeAnchor(0, static_cast<i16>(r.x - kScreenW / 2), static_cast<i16>(r.y - kScreenH / 2), r.w, r.h)});
    }
    // Every movie is built first, and the one named missingMovie is then left out of the archive.
    if (id == content.missingMovie) continue;
    std::vector<u8> bytes = w.Bytes();
    // The header and one byte of the first record.
    if (id == content.damagedMovie) bytes.resize(11);
    b->Add(id, kBinary, bytes);
  }
}

}  // namespace

bigpack::Archive SceneArchive(const SceneContent& content) {
  bigpack::Archive a;
  Builder b(&a);
  for (u32 id : {0x0300025Cu, 0x0300026Eu, 0x0300028Bu}) b.Add(id, kBinary, {0});
  // Content texts come first, and a default is added only for a key the content does not give, so
  // content overrides defaults. Deed texts take keys 0x1B9 to 0x1D7. In the second locale every
  // text is upper-cased, so "Play" shows as "PLAY".
  for (int locale = 0; locale < (content.secondLocale ? 2 : 1); ++locale) {
    std::vector<std::pair<u32, std::string>> texts = content.texts;
    for (const auto& [key, text] : kDefaultTexts) {
      bool given = false;
      for (const auto& t : content.texts) given = given || t.first == key;
      if (!given) texts.emplace_back(key, text);
    }
    for (u32 i = 0; i < 31; ++i) texts.emplace_back(0x1B9 + i, "Deed " + std::to_string(i));
    if (locale == 1) {
      for (auto& [key, text] : texts) {
        for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      }
    }
    a.resources.push_back(datatest::TextBundle(kTextBundles[locale], texts));
  }
  a.hasMetadata = true;
  a.metadata.locales = {{kTextBundles[0], "en", "English"}};
  if (content.secondLocale) a.metadata.locales.push_back({kTextBundles[1], "de", "Deutsch"});
  // Extra locales share the second bundle's key under their own codes "x0", "x1" and so on.
  for (u32 i = 0; i < content.extraLocales; ++i) {
    a.metadata.locales.push_back({kTextBundles[1], "x" + std::to_string(i), "Extra " + std::to_string(i)});
  }

  const u32 sounds[] = {0x09000254, 0x09000274, 0x090002A8, 0x090002C4};
  // Each of the four sounds gets its own sample level, 0x10 to 0x40.
  for (u32 i = 0; i < std::size(sounds); ++i) b.Add(sounds[i], kWave, TinyWave(static_cast<u8>(0x10 * (i + 1))));
  if (content.introSplashSound) b.Add(0x090002C7, kWave, TinyWave(0x50));
  for (u32 id : content.sounds) b.Add(id, kWave, TinyWave(0x60));
  AddFonts(&b);
  AddSprites(&b);
  AddMovies(&b, content);
  // Softkeys, arrows, the logo, the splashes and the achievement pictures.
  for (u32 id : {CWidgetScreen::kScrollThumb, CWidgetScreen::kScrollTrack, CWidgetScreen::kScrollTopCap,
                 CWidgetScreen::kScrollBottomCap}) {
    b.Image(id, 6, 6);
  }
  b.Image(614, 12, 10);
  b.Image(693, 14, 10);
  b.Image(0x2A4, 8, 8);
  b.Image(0x290, 8, 8);
  b.Image(710, 160, 40);
  b.Image(0x2C9, 100, 60);
  b.Image(0x250, 120, 80);
  // 35 images whose widths run from 24 to 58, one width per id.
  for (u32 id = 0x21D; id <= 0x23F; ++id) b.Image(id, 24 + (id - 0x21D), 20);
  for (u32 id : content.images) b.Image(id, 8, 8);
  if (content.resBankKeyset) {
    std::vector<u32> keys;
    // Key i holds a one-byte binary with the value i. With resBankMissingMember, the keyset also
    // lists a key that has no resource.
    for (u32 i = 0; i < content.resBankKeys; ++i) {
      keys.push_back(0x03000780 + i);
      b.Add(0x03000780 + i, kBinary, {static_cast<u8>(i)});
    }
    if (content.resBankMissingMember) keys.push_back(0x03000777);
    b.Add(0x05000240, spritedb::kKeysetAttribute, spritedb::WriteKeyset(keys));
  }
  std::vector<u8> songs = songtest::SongListBytes(content.songs, false);
  b.Add(0x0300028A, kBinary, songs);
  return a;
}

// The fake clock is installed only when the base setup succeeded, so an app is never ticked
// without it.
void SceneTest::SetUp() {
  GameAppTest::SetUp();
  if (HasFatalFailure()) return;
  m_clock.Install();
  m_core->SetSoftkeysEnabled(true);
}

void SceneTest::Start(const SceneContent& content, std::function<CNode*()> make, bool begin, bool loadSprites) {
  Start(SceneArchive(content), std::move(make), begin, loadSprites);
}

void SceneTest::Start(const bigpack::Archive& archive, std::function<CNode*()> make, bool begin, bool loadSprites) {
  m_recorder = nullptr;
  // The archive is written before the app exists so that Init loads it. The custom root replaces
  // the app's own root after Init.
  WriteArchive(archive);
  m_app = std::make_unique<CGameApp>();
  ASSERT_EQ(m_app->Init(), 0);
  if (make) {
    delete m_app->m_pRootNode;
    m_app->m_pRootNode = new CHostRoot(std::move(make));
  }
  // The recording player in place of the device's.
  delete ICMediaPlayer::Find();
  m_app->m_pMediaPlayer = nullptr;
  m_player = new CRecordingPlayer();
  m_app->m_pMediaPlayer = m_player;
  // The song catalogue (the archive's list) and the score store are loaded
  // by the start sequence.
  if (loadSprites) LoadSprites();
  if (begin) Begin();
}

void SceneTest::LoadSprites() {
  SG_Home* home = SG_Home::GetInstance();
  home->Init();
  for (i32 archetype : {kMenuArchetype, kBarArchetype}) home->QueueLoad(archetype, 0);
  bool ok = true;
  // Steps the load queue 25 at a time until it reports nothing left, with at most 1000 steps. ok
  // ends false if loading failed.
  for (int guard = 0; guard < 1000 && home->ProcessQueue(25, &ok); ++guard) {
  }
  EXPECT_TRUE(ok);
}

void SceneTest::Begin() {
  // The start event alone does not advance the app; one tick runs what it started.
  m_app->HandleEvent(EventId_AppStart, 0, 0);
  m_app->Tick();
}

void SceneTest::RecordDrawing() {
  // A second call changes nothing. The current renderer is shut down and deleted, and a recorder
  // is made and initialised in its place.
  if (m_recorder != nullptr) return;
  if (ICGraphics2d* renderer = ICGraphics2d::GetInstance()) {
    renderer->Shutdown();
    delete renderer;
  }
  m_recorder = new CDrawRecorder();
  EXPECT_TRUE(m_recorder->Init());
}

std::vector<DrawnText> SceneTest::DrawnTexts() const {
  std::vector<DrawnText> texts;
  if (m_recorder == nullptr) return texts;
  // The glyph sheets hold the glyphs in code order, kGlyphAdvance apart.
  const ICRenderSurface* sheets[FONT_LAST];
  // The font index is the position of the blit's source among the glyph sheets. A sheet that is
  // not loaded stays null and matches no blit.
  for (i32 i = 0; i < FONT_LAST; ++i) sheets[i] = LoadedImage(CFontMgr::kFonts[i].image);
  i32 end = 0;
  for (const CDrawRecorder::Blitted& b : m_recorder->m_blits) {
    const i32 font = static_cast<i32>(std::find(sheets, sheets + FONT_LAST, b.source) - sheets);
    // Blits from other surfaces are skipped, and end is not moved by them.
    if (b.source == nullptr || font == FONT_LAST) continue;
    // The code comes back from the sheet x, since sourceX / kGlyphAdvance + 33 inverts the glyph
    // layout.
    const char16_t code = static_cast<char16_t>(33 + b.sourceX / kGlyphAdvance);
    DrawnText* last = texts.empty() ? nullptr : &texts.back();
    const bool sameLine = last != nullptr && last->font == font && last->y == b.y;
    // Text continues on the same font and row when the glyph starts at end, or one advance later,
    // which stands for a space. With H at x, i at x + a and z at x + 3a, where a is the advance,
    // the result is "Hi z".
    if (sameLine && b.x == end + kGlyphAdvance) last->text.push_back(u' ');
    if (sameLine && (b.x == end || b.x == end + kGlyphAdvance)) {
      last->text.push_back(code);
    } else {
      texts.push_back({std::u16string(1, code), font, b.x, b.y});
    }
    end = b.x + kGlyphAdvance;
  }
  return texts;
}

std::vector<DrawnAt> SceneTest::DrawnSprites(i32 animation) const {
  std::vector<DrawnAt> at;
  if (m_recorder == nullptr) return at;
  for (const CDrawRecorder::Filled& f : m_recorder->m_fills) {
    // Only fills of exactly that animation's colour count.
    if (f.colour == SpriteColour(animation)) at.push_back({f.x, f.y});
  }
  return at;
}

std::vector<DrawnAt> SceneTest::DrawnImages(u32 id) const {
  std::vector<DrawnAt> at;
  const ICRenderSurface* image = LoadedImage(id);
  // An image that is not loaded gives no positions.
  if (m_recorder == nullptr || image == nullptr) return at;
  for (const CDrawRecorder::Blitted& b : m_recorder->m_blits) {
    if (b.source == image) at.push_back({b.x, b.y});
  }
  return at;
}

namespace {

CRenderSurface* ScreenTarget() {
  ICGraphics* graphics = ICGraphics::GetInstance();
  return graphics != nullptr ? dynamic_cast<CRenderSurface*>(graphics->GetTargetSurface()) : nullptr;
}

}  // namespace

u32 SceneTest::ScreenPixel(i32 x, i32 y) {
  CRenderSurface* target = ScreenTarget();
  const bool onScreen = x >= 0 && y >= 0 && x < kScreenW && y < kScreenH;
  // Off screen, or when there is no target, the result is 0xDEADBEEF. Other results fit in 24
  // bits, so it never equals one of them.
  if (target == nullptr || !onScreen) return 0xDEADBEEF;
  const u32 v = fonttest::GetPixel(target, static_cast<u32>(x), static_cast<u32>(y));
  // Wider formats are masked to RGB, while R5G6B5 values come back packed.
  return target->GetFormat() != RSBFormat_R5G6B5 ? v & 0xFFFFFF : v;
}

u32 SceneTest::Shown(u32 argb) {
  CRenderSurface* target = ScreenTarget();
  if (target != nullptr && target->GetFormat() != RSBFormat_R5G6B5) return argb & 0xFFFFFF;
  // Packs the top 5, 6 and 5 bits of red, green and blue, matching ScreenPixel on 565 targets.
  // 0xFFFF8000 gives 0xF800 | 0x400 = 0xFC00.
  return ((argb >> 19) & 0x1F) << 11 | ((argb >> 10) & 0x3F) << 5 | ((argb >> 3) & 0x1F);
}

void SceneTest::Frame(u32 ms) {
  // Clearing first means the recorder holds only this frame's drawing when the tick and paint are
  // done.
  if (m_recorder != nullptr) m_recorder->Clear();
  m_clock.Advance(ms);
  m_app->Tick();
  if (Root() != nullptr) Root()->Paint();
}

void SceneTest::Press(u16 keyCode) {
  // Both events are queued before the single frame, so the frame sees one complete press.
  m_app->HandleEvent(EventId_KeyPressed, keyCode, 0);
  m_app->HandleEvent(EventId_KeyReleased, keyCode, 0);
  Frame();
}

void SceneTest::Send(u32 id, u32 p1, u32 p2) { m_app->HandleEvent(id, p1, p2); }

u32 SceneTest::RunToEnd() {
  // Runs at most 20 frames while the intro lasts. The shell is reported as it is, and an exit
  // counted by the core is reported as RootState_Exit.
  for (int i = 0; i < 20 && Root()->GetCurrentState() == RootState_Intro; ++i) Frame();
  if (Root()->GetCurrentState() == RootState_Shell) return RootState_Shell;
  return m_core->m_exits > 0 ? RootState_Exit : Root()->GetCurrentState();
}

CNode* SceneTest::Current() const { return Root() != nullptr ? Root()->GetCurrentNode() : nullptr; }

CMedia* SceneTest::Media(u32 id) const {
  CResourceManager* manager = CApp::GetResourceManager();
  CResource* r = nullptr;
  // Like LoadedImage, this returns only a resource the manager already holds.
  if (manager == nullptr || !manager->FindResource(id, &r) || r == nullptr) return nullptr;
  return static_cast<CMedia*>(r->GetObject());
}

int SceneTest::PlayedCount(CMedia* media) const {
  int n = 0;
  for (const Played& p : m_player->m_played) n += p.media == media ? 1 : 0;
  return n;
}

u32 SceneTest::RefCount(u32 id) const {
  CResourceManager* manager = CApp::GetResourceManager();
  CResource* r = nullptr;
  // An unknown id gives 0.
  return manager != nullptr && manager->FindResource(id, &r) ? r->GetRefCount() : 0;
}

}  // namespace scenetest

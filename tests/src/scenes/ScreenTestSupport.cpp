/*
 * Builds the screen tests' archive and runs the ScreenTest fixture over it. ScreenArchive packs
 * one English text bundle, three fonts, the small and test images, an image keyset, nine layout
 * movies, a sample sound and the bar sprite. SetUp starts the application, the memory graphics
 * device and that archive, then points the menu sounds at blank media and forwards input, widget
 * and layout events to the node under test through Deliver. Frame advances the manual clock, ticks
 * the application and then updates and paints the node. TearDown releases all of this in roughly
 * the reverse order.
 */
#include "ScreenTestSupport.h"

#include <cstdio>

#include "CBinary.h"
#include "CFontMgr.h"
#include "CHandleGenerator.h"
#include "CMessage.h"
#include "CPlayerStats.h"
#include "CResource.h"
#include "CResourceManager.h"
#include "CResourceMedia.h"
#include "CSaveFiles.h"
#include "CWidgetScreen.h"
#include "Debug.h"
#include "EventIds.h"
#include "FontTestSupport.h"
#include "GraphicsResourceKinds.h"
#include "ImageResources.h"
#include "MovieElements.h"
#include "MovieWriter.h"
#include "RSBFormat.h"
#include "SG_Defines.h"
#include "SG_Home.h"
#include "SG_Presenter.h"
#include "ScreenFixtures.h"
#include "SpriteDb.h"

namespace screentest {

// Seven anchor rectangles in top-left screen coordinates, placed in this order by LayoutMovie;
// anchor 4 is the one that blinks.
const AnchorRect kAnchors[7] = {
    {10, 40, 220, 200}, {20, 8, 200, 16}, {20, 26, 200, 10}, {0, 280, 240, 10},
    {30, 60, 180, 150}, {0, 290, 20, 20}, {220, 290, 20, 20},
};

// Ten anchor rectangles for ShellMovie; entry 2 is the table, whose height scales with the screen.
const AnchorRect kShellAnchors[10] = {
    {20, 8, 200, 16},   {40, 30, 160, 16},  {10, 60, 220, 64},   {228, 60, 8, 64},   {30, 60, 180, 150},
    {0, 28, 20, 20},    {220, 28, 20, 20},  {10, 130, 220, 14},  {10, 150, 220, 12}, {20, 8, 200, 16},
};

namespace {

using datatest::Put32;
using datatest::Res;

// Where the fixtures' own resources live (clear of the game's ids).
constexpr u32 kTextBundle = 0x180;
// Bitmap keys count up from here: the three font bitmaps first, then the images in the order
// ScreenArchive adds them.
constexpr u32 kBmpBase = 0x800;

// Every text id the screens and scenes show.
constexpr u32 kTextIds[] = {
    0x21FF0109, 0x21FF010A, 0x21FF0111, 0x21FF0112, 0x21FF0113, 0x21FF0114, 0x21FF0115, 0x21FF0116, 0x21FF0117,
    0x21FF0118, 0x21FF0119, 0x21FF011A, 0x21FF011B, 0x21FF011C, 0x21FF011D, 0x21FF011E, 0x21FF011F, 0x21FF0120,
    0x21FF012B, 0x21FF012C, 0x21FF0130, 0x21FF0133, 0x21FF0134, 0x21FF0135, 0x21FF0136, 0x21FF0137, 0x21FF0138,
    0x21FF0139, 0x21FF013A, 0x21FF013B, 0x21FF013C, 0x21FF013D, 0x21FF013E, 0x21FF013F, 0x21FF0140, 0x21FF0144,
    0x21FF0145, 0x21FF0146, 0x21FF0147, 0x21FF0148, 0x21FF0149, 0x21FF014B, 0x21FF014C, 0x21FF014E, 0x21FF0152,
    0x21FF0153, 0x21FF0154, 0x21FF0155, 0x21FF015B, 0x21FF016D, 0x21FF016E, 0x21FF017F, 0x21FF0180, 0x21FF0181,
    0x21FF0182, 0x21FF0183, 0x21FF0184, 0x21FF0185, 0x21FF0186, 0x21FF0187, 0x21FF0188, 0x21FF0189, 0x21FF018A,
    0x21FF018B, 0x21FF018C, 0x21FF018D, 0x21FF01A5, 0x21FF01A6, 0x21FF01A8, 0x21FF01D8, 0x21FF01D9, 0x21FF01DA,
    0x21FF01EF, 0x21FF01F0, 0x21FF01F1, 0x21FF01F2, 0x21FF01F3, 0x21FF01F4, 0x21FF01F5, 0x21FF01F6, 0x21FF01F7,
    0x21FF01F8, 0x21FF01F9, 0x21FF01FA, 0x21FF0157, 0x21FF018F, 0x21FF0191, 0x21FF0192, 0x21FF0193,
    0x21FF0194, 0x21FF0195, 0x21FF0196, 0x21FF0197, 0x21FF0198, 0x21FF0199, 0x21FF019C, 0x21FF019D, 0x21FF019E,
    0x21FF019F, 0x21FF01EC, 0x21FF01ED, 0x21FF01FD,
};
// The only text not shown as its number; ScreenArchive stores the caller's volume format under
// this id.
constexpr u32 kVolumeFormat = 0x21FF0144;

// The 16 x 12 images: softkeys, chooser arrows, appearance pictures, the
// scroll indicator's parts.
constexpr u32 kSmallImages[] = {614, 693, 676, 656, 709, 663, 698, 716, 653, 677,
                                724, 682, 623, 639, 621, 670, 603, 632, 691, 699};

// Each UTF-16 unit becomes one char, which leaves Text's ASCII hex digits unchanged.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

// All fonts share kGlyphAdvance and differ only in line height, so text widths are the glyph count
// times the advance.
void AddFont(bigpack::Archive* a, i32 index, u32 bmpKey, i32 lineHeight) {
  screenfixtures::AddFont(a, index, bmpKey, lineHeight, kGlyphAdvance);
}

// An anchor's key frame, given from the screen's centre.
movietest::AnchorKey Key(u32 t, const AnchorRect& r, u8 visible) {
  // Movie anchors are relative to the screen's centre, so half the screen size is taken off the
  // top-left position.
  return movietest::MakeAnchor(t, static_cast<i16>(r.x - kScreenWidth / 2), static_cast<i16>(r.y - kScreenHeight / 2),
                               static_cast<u16>(r.w), static_cast<u16>(r.h), visible);
}

// The layout movie (see kAnchors).
std::vector<u8> LayoutMovie() {
  // A 700 ms movie with six chapter marks at 100 ms steps.
  movietest::MovieWriter movie(kScreenWidth, kScreenHeight, 700);
  movie.Chapters({100, 200, 300, 400, 500, 600});
  const auto key = Key;
  for (u32 i = 0; i < 7; ++i) {
    // Anchor 4 toggles at each key: hidden at 0, shown at 200, hidden at 300, shown at 400 and
    // hidden from 500 on, so its visibility depends on the movie time.
    if (i == 4) {
      movie.Anchor(255, {key(0, kAnchors[i], 0), key(200, kAnchors[i], 1), key(300, kAnchors[i], 0),
                         key(400, kAnchors[i], 1), key(500, kAnchors[i], 0)});
    } else {
      // Each other anchor has a single visible key, so it stays shown throughout.
      movie.Anchor(255, {key(0, kAnchors[i], 1)});
    }
  }
  return movie.Bytes();
}

// The leaderboards' movie (see kShellAnchors): every anchor always shown;
// the table's height scales with the screen's.
std::vector<u8> ShellMovie() {
  movietest::MovieWriter movie(kScreenWidth, kScreenHeight, 700);
  movie.Chapters({100, 200, 300, 400, 500, 600});
  for (u32 i = 0; i < std::size(kShellAnchors); ++i) {
    movietest::AnchorKey key = Key(0, kShellAnchors[i], 1);
    // Only the table anchor carries the scale-height flag.
    if (i == 2) key.flags = MoviePlace_ScaleHeight;
    movie.Anchor(255, {key});
  }
  return movie.Bytes();
}

// The menu archetype 3 and the bar archetype 5.
void AddSprites(bigpack::Archive* a) {
  spritedb::Archetype bar;
  // The bar has two layers, one per screen-wide rectangle; the -3 offset is half of the 6-pixel
  // rectangle height.
  bar.layers = {{{{2, -kScreenWidth, -3}}}, {{{3, -kScreenWidth, -3}}}};
  bar.frames = {{{{0, 0, 0}}}, {{{1, 0, 0}}}};
  bar.animations.resize(2);
  // Animation 0 shows frame 0 and animation 1 shows frame 1, each for 10.
  bar.animations[0].frames = {{0, 10}};
  bar.animations[1].frames = {{1, 10}};
  bar.characters = {{{}, -1}};
  screenfixtures::AddSprites(a,
                             {{0xFF000000 | kBarFrameColour, kScreenWidth, 6, 0},
                              {0xFF000000 | kBarFillColour, kScreenWidth, 6, 0}},
                             {{5, bar}});
}

}  // namespace

// A text is the low 12 bits of its id in hex, so 0x21FF0109 reads "109"; three hex digits and the
// terminator fit in the buffer.
std::u16string Text(u32 id) {
  if (id == kVolumeFormat) return u"V%i-%i";
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%X", id & 0xFFF);
  const std::string narrow(buffer);
  return std::u16string(narrow.begin(), narrow.end());
}

bool CScreenCore::SetOrientation(i32 orientation) {
  // Each accepted turn is appended to m_turns; refused turns leave all state untouched, and values
  // outside 1..4 are stored as 0.
  if (m_refuseTurns || !IsOrientationSupported(orientation)) return false;
  m_turns.push_back(orientation);
  m_orientationSet = true;
  m_orientation = (orientation >= 1 && orientation <= 4) ? orientation : 0;
  return true;
}

void CScreenCore::SetOrientations(const std::vector<u8>& table, i32 current) {
  // Table slots past the vector's end are zeroed, and entries beyond OrientationTable_Size are
  // ignored.
  for (u32 i = 0; i < OrientationTable_Size; ++i) m_orientationTable[i] = i < table.size() ? table[i] : 0;
  m_orientationSet = true;
  m_orientation = current;
}

bigpack::Archive ScreenArchive(const std::string& volumeFormat) {
  bigpack::Archive a;
  std::vector<std::pair<u32, std::string>> texts;
  // Members are keyed by the id's low 16 bits; apart from the volume format, every text is Text's
  // number.
  for (u32 id : kTextIds) texts.push_back({id & 0xFFFF, id == kVolumeFormat ? volumeFormat : Narrow(Text(id))});
  a.resources.push_back(datatest::TextBundle(kTextBundle, texts));
  a.hasMetadata = true;
  a.metadata.locales = {{kTextBundle, "en", "English"}};
  AddFont(&a, 0, kBmpBase, kFont0Height);
  AddFont(&a, 3, kBmpBase + 1, kFont3Height);
  AddFont(&a, 4, kBmpBase + 2, kFont4Height);
  // Continues after the three font bitmaps, so the small images take kBmpBase + 3 onward in
  // kSmallImages order.
  u32 bmp = kBmpBase + 3;
  for (u32 id : kSmallImages) fixtures::AddImageResource(&a, id, bmp++, 16, 12);
  fixtures::AddImageResource(&a, kImageKeyA, bmp++, 20, 30);
  fixtures::AddImageResource(&a, kImageKeyB, bmp++, 40, 50);
  fixtures::AddImageResource(&a, kImageKeyC, bmp++, 8, 8);
  fixtures::AddImageResource(&a, kImageKeyTall, bmp++, 10, 260);
  // The keyset payload starts with the bytes 3 and 0, followed by images A, B and C as Put32
  // writes them.
  std::vector<u8> keys = {3, 0};
  for (u32 k : {kImageKeyA, kImageKeyB, kImageKeyC}) Put32(&keys, k);
  a.resources.push_back(Res(kImageSetKey, spritedb::kKeysetAttribute, keys));
  // Nine layout movies; the shell's id gets ShellMovie and the other eight get LayoutMovie.
  for (u32 id = RES_LAYOUT_MOVIE_BASE; id <= RES_LAYOUT_MOVIE_BASE + 8; ++id) {
    a.resources.push_back(Res(id, ClassId_CBinary, id == RES_LAYOUT_MOVIE_SHELL ? ShellMovie() : LayoutMovie()));
  }
  // Sixteen zero bytes serve as the sample PCM sound.
  a.resources.push_back(Res(kSampleSoundId, MimeKey_Pcm, std::vector<u8>(16, 0)));
  AddSprites(&a);
  return a;
}

// The order matters: the data folder comes first and setup stops on its fatal failure; the clock
// is installed before EventId_AppStart; graphics and resource kinds are in place before the
// archive and menu sprites load.
void ScreenTest::SetUp() {
  DataFolderTest::SetUp();
  if (HasFatalFailure()) return;
  m_clock.Install();
  m_app->HandleEvent(EventId_AppStart, 0, 0);
  m_core = std::make_unique<CScreenCore>();
  m_config = std::make_unique<CGameConfig>();
  m_graphics = std::make_unique<CGraphics_Memory>(kScreenWidth, kScreenHeight, RSBFormat_X8R8G8B8);
  ASSERT_TRUE(m_graphics->Init(nullptr));
  m_g2d = std::make_unique<CGraphics2d_Lite>();
  ASSERT_TRUE(m_g2d->Init());
  ASSERT_TRUE(RegisterGraphicsResourceKinds());
  ASSERT_TRUE(RegisterMediaResourceKind());
  ASSERT_TRUE(StartArchive(ScreenArchive(m_volumeFormat)));
  ASSERT_TRUE(screenfixtures::LoadMenuSprites());
  m_player = new CRecordingPlayer();
  CPlayerStats* stats = CPlayerStats::GetInstance();
  // The menu sounds are distinct blank media objects, so TakeSounds can tell them apart by
  // pointer.
  for (auto& sound : m_sounds) sound = std::make_unique<CMedia>();
  stats->m_sndMenuSelect = m_sounds[0].get();
  stats->m_sndMenuBack = m_sounds[1].get();
  stats->m_sndMenuMove = m_sounds[2].get();
  // Each listed event is routed to Deliver with this fixture as user data.
  m_listener.Init(CHandleGenerator::GetInstance()->NextHandle(), this, &ScreenTest::Deliver);
  for (u32 id : {EventId_InputUp, EventId_InputDown, EventId_InputLeft, EventId_InputRight, EventId_InputAction,
                 EventId_InputBack, EventId_InputSoftkeyAction, EventId_InputSoftkeyBack, EventId_WidgetAction,
                 EventId_WidgetBack, EventId_WidgetChanged, EventId_KeyPressed, EventId_LayoutChanged}) {
    m_listener.Listen(id);
  }
}

void ScreenTest::TearDown() {
  // The node goes before the listener and the singletons it may still use.
  m_node.reset();
  m_listener.UnlistenAll();
  if (CSingleton* stats = CSingleton::Find(ClassId_CPlayerStats)) {
    CPlayerStats* s = static_cast<CPlayerStats*>(stats);
    s->m_sndMenuSelect = s->m_sndMenuBack = s->m_sndMenuMove = nullptr;
    // The shared title presenters go before the sprites they show.
    for (SG_Presenter*& p : s->m_pScreenPresenter) {
      delete p;
      p = nullptr;
    }
  }
  delete m_player;
  m_player = nullptr;
  delete CFontMgr::GetInstance();
  delete SG_Home::GetInstance();
  if (m_g2d) m_g2d->Shutdown();
  m_g2d.reset();
  if (m_graphics) m_graphics->Shutdown();
  m_graphics.reset();
  m_config.reset();
  m_core.reset();
  // Any Debug assert raised during the test fails it, reporting the last expression.
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
  DataFolderTest::TearDown();
  // The resource kinds are unregistered only after the data folder's teardown.
  UnregisterMediaResourceKind();
  UnregisterGraphicsResourceKinds();
}

// Takes at most two message parameters, defaulting missing ones to 0. With no node it returns
// false and logs nothing; otherwise it logs the id in m_delivered and returns the node's answer.
bool ScreenTest::Deliver(CEvent* event, CEventListener* listener) {
  ScreenTest* self = static_cast<ScreenTest*>(listener->GetUserData());
  const CMessage* m = static_cast<const CMessage*>(event);
  const uptr p1 = m->GetParameterCount() > 0 ? m->GetParam(0)->value : 0;
  const uptr p2 = m->GetParameterCount() > 1 ? m->GetParam(1)->value : 0;
  if (self->m_node == nullptr) return false;
  self->m_delivered.push_back(event->GetId());
  return self->m_node->HandleMessage(event->GetId(), p1, p2);
}

void ScreenTest::Stop() {
  // Deactivate comes before Exit, mirroring the activation order, then the node is destroyed.
  if (m_node == nullptr) return;
  m_node->Deactivate();
  m_node->Exit();
  m_node.reset();
}

void ScreenTest::Frame(u32 ms) {
  m_clock.Advance(ms);
  // The application ticks even when no node is present.
  m_app->Tick();
  if (m_node == nullptr) return;
  m_node->Update(ms);
  m_node->Paint();
}

void ScreenTest::Settle() {
  CWidgetScreen* screen = dynamic_cast<CWidgetScreen*>(m_node.get());
  // Stops once the transition is idle, after at most 20 frames, or immediately for nodes that are
  // not widget screens.
  for (int i = 0; i < 20 && screen != nullptr && screen->GetTransitionState() != Transition_Idle; ++i) Frame();
}

void ScreenTest::Finish() {
  // Runs at most six frames, stopping as soon as the node reports a nonzero result or is gone.
  for (int i = 0; i < 6 && m_node != nullptr && m_node->GetResult() == 0; ++i) Frame();
}

void ScreenTest::Press(u32 keyCode) {
  // Press and release both go through the application before the frame, so the node sees them in
  // that frame.
  m_app->HandleEvent(EventId_KeyPressed, keyCode, 0);
  m_app->HandleEvent(EventId_KeyReleased, keyCode, 0);
  Frame();
}

u32 ScreenTest::RefCount(u32 id) {
  CResource* r = nullptr;
  // Yields 0 for a resource that is not loaded.
  return m_manager->FindResource(id, &r) ? r->GetRefCount() : 0;
}

// Turns the recorded plays into letters, e.g. select then move gives "SM" and unknown media gives
// '?'. It expects every play to be non-looping and each menu sound at priority 255, then clears
// the record.
std::string ScreenTest::TakeSounds() {
  std::string out;
  for (const Played& p : m_player->m_played) {
    EXPECT_EQ(p.loop, 0);
    if (p.media == SelectSound()) {
      out += 'S';
    } else if (p.media == BackSound()) {
      out += 'B';
    } else if (p.media == MoveSound()) {
      out += 'M';
    } else {
      out += '?';
    }
    if (out.back() != '?') {
      EXPECT_EQ(p.priority, 255);
    }
  }
  m_player->m_played.clear();
  return out;
}

u32 ScreenTest::Pixel(i32 x, i32 y) {
  // Only the RGB bits are kept, so the surface's top byte never affects comparisons.
  return fonttest::GetPixel(m_graphics->GetTargetSurface(), static_cast<u32>(x), static_cast<u32>(y)) & 0xFFFFFF;
}

void ScreenTest::StoreOptions(bool sound, bool vibration, u8 volume) {
  COptionsMgr* options = COptionsMgr::GetInstance();
  options->SetSoundOn(sound);
  options->SetVibrationOn(vibration);
  options->SetVolume(volume);
  // The player's own flags are set as well, because the recording player never reads the options
  // manager.
  m_player->m_soundOn = sound;
  m_player->m_vibrationOn = vibration;
  m_player->m_volume = volume;
}

void ScreenTest::Repaint() {
  // Clearing to black first means Lit counts only what this Paint drew.
  m_graphics->SetClearColor(0u);
  m_graphics->Clear(GraphicsClear_Color);
  if (m_node != nullptr) m_node->Paint();
}

// Counts the non-black pixels in the w-by-h rectangle; Lit(0, 0, 2, 2) checks four pixels.
int ScreenTest::Lit(i32 x, i32 y, i32 w, i32 h) {
  int n = 0;
  for (i32 j = y; j < y + h; ++j) {
    for (i32 i = x; i < x + w; ++i) n += Pixel(i, j) != 0 ? 1 : 0;
  }
  return n;
}

}  // namespace screentest

#pragma once
// The scenes' and screens' test bed: the game's application object on the
// headless host and the memory graphics device, in a data folder of its own
// per test, over an archive written at test time (texts of two locales, the
// five fonts, the menu sprites, the layout movies, images, sounds, a
// resource-bank keyset and the built-in song list). A media player that
// records what it is asked to play takes the place of the device's, and on
// request a renderer that notes the texts, sprites and images drawn. The
// node under test is the root node's first state (or, with the real root,
// the intro scene), driven frame by frame on a manual clock.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "BigPack.h"
#include "CGameApp.h"
#include "CMediaPlayer.h"
#include "CRootNode.h"
#include "Debug.h"
#include "GameAppTestSupport.h"
#include "SongTestSupport.h"
#include "SvTypes.h"

class CMedia;

namespace scenetest {

// Screen size of the memory device.
constexpr i32 kScreenW = 240;
constexpr i32 kScreenH = 320;

// Every glyph of the test fonts advances this many pixels.
constexpr i32 kGlyphAdvance = 6;
// The set list's frame: (10, 40) and 220 wide, this high.
constexpr i32 kSetListFrameHeight = 70;

// Sizes of the menu sprites (archetype 3) by animation; those not listed
// are 4 x 4.
struct SpriteSize {
  i32 animation;
  u16 w, h;
};
extern const SpriteSize kSpriteSizes[];
extern const u32 kSpriteSizeCount;
u16 SpriteWidth(i32 animation);
u16 SpriteHeight(i32 animation);
// Each menu sprite is one rectangle of a colour of its own.
u32 SpriteColour(i32 animation);

// One play request the player saw.
struct Played {
  CMedia* media;
  u8 loop;
  u8 priority;
  u32 handle;
};

// A media player that records and starts nothing: every PlaySound gets the
// next handle.
class CRecordingPlayer : public CMediaPlayer {
 public:
  u32 PlaySound(CMedia* data, u8 loop, u8 priority) override;
  void StopSound(u32 handle) override;
  std::vector<Played> m_played;
  std::vector<u32> m_stopped;

 protected:
  bool OpenSoundDevice() override { return true; }
  void CloseSoundDevice() override {}
  bool OpenVibrationDevice() override { return true; }
  void CloseVibrationDevice() override {}
  bool StartSound(CSoftwareChannel*) override { return false; }
  bool StartVibration(CVibration*) override { return false; }
};

// The root node whose intro state is the node under test.
class CHostRoot : public CRootNode {
 public:
  explicit CHostRoot(std::function<CNode*()> make) : m_make(std::move(make)) {}

 protected:
  CNode* CreateIntroScene() override { return m_make ? m_make() : nullptr; }
  // A plain node stands for the shell.
  CNode* CreateShellScene() override { return new CNode(); }

 private:
  std::function<CNode*()> m_make;
};

// What goes into the test archive beyond the fixed content.
struct SceneContent {
  // Extra texts (member key -> text) of the first locale; the second locale
  // has the same texts in upper case.
  std::vector<std::pair<u32, std::string>> texts;
  std::vector<songtest::Record> songs;
  bool secondLocale = true;
  bool resBankKeyset = true;      // the loading screen's keyset 0x05000240
  u32 resBankKeys = 3;             // how many members it lists (all present)
  bool resBankMissingMember = false;  // it also names a key that is absent
  u32 extraLocales = 0;            // locales beyond the two (same texts)
  bool introSplashSound = true;
  std::vector<u32> sounds;         // further sounds (archive keys)
  std::vector<u32> images;         // further pictures (archive keys), 8 x 8
  u32 missingMovie = 0;            // a layout movie left out of the archive
  u32 damagedMovie = 0;            // a layout movie cut short after its header
};

bigpack::Archive SceneArchive(const SceneContent& content);

// A run of glyphs one font drew side by side on one line (a gap of one
// glyph reads as a space): the text, the font's slot and the top left of its
// first glyph.
struct DrawnText {
  std::u16string text;
  i32 font;
  i32 x, y;
  bool operator==(const DrawnText&) const = default;
};
void PrintTo(const DrawnText& t, std::ostream* os);

// The top left of a menu sprite's rectangle or of an image, as drawn.
struct DrawnAt {
  i32 x, y;
  bool operator==(const DrawnAt&) const = default;
};
void PrintTo(const DrawnAt& at, std::ostream* os);

class CDrawRecorder;

// The application fixture (GameAppTest) with a manual clock and a device
// with softkeys.
class SceneTest : public GameAppTest {
 protected:
  SceneTest() : GameAppTest("/tmp/sv-scenes-XXXXXX") {}

  void SetUp() override;
  // Writes the archive, starts the application with the recording player
  // and, with make, a root whose first state is make's node (else the real
  // root). Unless loadSprites is false, the menu and progress-bar sprites
  // are loaded (the intro does that in the game). Runs the start sequence
  // (EventId_AppStart and its tick, which starts the song catalogue and the
  // score store) unless begin is false.
  void Start(const SceneContent& content, std::function<CNode*()> make, bool begin = true, bool loadSprites = true);
  // The same over an archive of the caller's (the game's generated content,
  // for one).
  void Start(const bigpack::Archive& archive, std::function<CNode*()> make, bool begin = true,
             bool loadSprites = true);
  void LoadSprites();
  void Begin();
  // One frame of ms milliseconds: the application's tick (its update and
  // render), and the root node painted (the application paints only while
  // the program is in the foreground).
  void Frame(u32 ms = 50);
  // A key pressed and released (game key code), then one frame.
  void Press(u16 keyCode);
  // An event handed to the application as the shell would.
  void Send(u32 id, u32 p1 = 0, u32 p2 = 0);
  CNode* Current() const;
  // Frames (at most a second) until the root's first state has ended; then
  // RootState_Shell when it ended with 1 (the stand-in shell is current),
  // RootState_Exit when the application was asked to exit, else the root's
  // state.
  u32 RunToEnd();
  CRootNode* Root() const { return m_app->m_pRootNode; }
  // The archive resource's media object (sounds).
  CMedia* Media(u32 id) const;
  // How often the sound was asked to play (since the last ClearPlayed).
  int PlayedCount(CMedia* media) const;
  void ClearPlayed() { m_player->m_played.clear(); }
  u32 RefCount(u32 id) const;
  // From now on the renderer also notes every blit and rectangle fill that
  // the clip lets through; each frame starts a new record.
  void RecordDrawing();
  // What the last frame drew: its texts in drawing order, and where the
  // sprite of the menu animation and the archive's image went.
  std::vector<DrawnText> DrawnTexts() const;
  std::vector<DrawnAt> DrawnSprites(i32 animation) const;
  std::vector<DrawnAt> DrawnImages(u32 id) const;
  // The screen's pixel as the display holds it (0xDEADBEEF off the screen),
  // and a colour (0xAARRGGBB) as the display holds it.
  static u32 ScreenPixel(i32 x, i32 y);
  static u32 Shown(u32 argb);

  CManualClock m_clock;
  CRecordingPlayer* m_player = nullptr;  // owned by the application
  CDrawRecorder* m_recorder = nullptr;    // owned by the application
};

}  // namespace scenetest

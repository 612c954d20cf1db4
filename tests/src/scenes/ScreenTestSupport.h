#pragma once
// The test bed of the game's screens and settings scenes: the test
// application with a data folder of its own, device services with knobs, the
// configuration object, the memory graphics device with the software 2-D
// renderer, a media player that records what it is asked, and an archive
// written at test time with the texts, three fonts, the images, the layout
// movies, a sample sound and the sprites of the menus and the progress bar.
//
// The node under test gets the events the application would hand it: key
// presses reach the key mappings, and the input, widget and layout events
// they post are delivered to the node on the next frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BigPack.h"
#include "CEventListener.h"
#include "CGameConfig.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "CMedia.h"
#include "CNode.h"
#include "DataTestSupport.h"
#include "ICMediaPlayer.h"
#include "SvTypes.h"

namespace screentest {

constexpr i32 kScreenWidth = 240;
constexpr i32 kScreenHeight = 320;

// Every glyph of the three fonts advances this far; lines of font 0 are
// kFont0Height high, of font 3 kFont3Height, of font 4 kFont4Height.
constexpr i32 kGlyphAdvance = 6;
constexpr i32 kFont0Height = 12;
constexpr i32 kFont3Height = 10;
constexpr i32 kFont4Height = 8;

// The archive's sample sound (the options screen's).
constexpr u32 kSampleSoundId = 0x09000271;
// Images of the archive: the softkeys, the chooser arrows, the pictures of
// the appearance menus, the leaderboard's two images and the parts of the
// scroll indicator are 16 x 12; kImageKeyA .. kImageKeyC are free
// keys of other sizes (20 x 30, 40 x 50, 8 x 8) and kImageKeyTall is
// 10 x 260; kImageSetKey is a key list of kImageKeyA, kImageKeyB,
// kImageKeyC.
constexpr u32 kImageKeyA = 0x2F0;
constexpr u32 kImageKeyB = 0x2F1;
constexpr u32 kImageKeyC = 0x2F2;
constexpr u32 kImageKeyTall = 0x2F3;
constexpr u32 kImageSetKey = 0x05000400;

// The anchors of every layout movie, on the 240 x 320 screen: 0 the frame
// (10, 40, 220, 200); 1 the title bar (20, 8, 200, 16); 2 (20, 26, 200, 10);
// 3 the progress bar (0, 280, 240, 10); 4 (30, 60, 180, 150), shown only
// in chapters 2 and 4; 5 the left arrow (0, 290, 20, 20); 6 the right arrow
// (220, 290, 20, 20). Seven chapters of 100 ms each: intro, idle, the two
// moves in 2 and 4, and the outros in 2 and 6.
struct AnchorRect {
  i32 x, y, w, h;
};
extern const AnchorRect kAnchors[7];
// The leaderboards' movie (0x03000107) has anchors of its own, all shown
// from the start: 0 and 9 the title bar (20, 8, 200, 16); 1 the table's
// title (40, 30, 160, 16); 2 the table (10, 60, 220, 64), six rows of font
// 3, as high in proportion on a screen of another height; 3 the scroll
// indicator (228, 60, 8, 64); 4 (30, 60, 180, 150); 5 the left arrow (0, 28,
// 20, 20); 6 the right arrow (220, 28, 20, 20); 7 the player's row (10, 130,
// 220, 14); 8 the award icons (10, 150, 220, 12).
extern const AnchorRect kShellAnchors[10];

// The bar sprites (archetype 5): the frame is green, the fill red, both
// the full screen width and 6 rows high, drawn left of and centred on the
// point they are drawn at.
constexpr u32 kBarFrameColour = 0x00FF00;
constexpr u32 kBarFillColour = 0xFF0000;

// The text of a text id: its low 12 bits in hexadecimal ("133" for
// 0x21FF0133); the volume format 0x21FF0144 is "V%i-%i".
std::u16string Text(u32 id);

// What the recording player was asked.
struct Played {
  const CMedia* media;
  u8 loop;
  u8 priority;
  bool operator==(const Played&) const = default;
};

// A media player that keeps its switches and records sounds, vibrations
// and stops; every sound or vibration gets a new handle (from 1).
class CRecordingPlayer : public ICMediaPlayer {
 public:
  void SetSoundEnabled(bool on) override { m_soundOn = on; }
  void SetVibrationEnabled(bool on) override { m_vibrationOn = on; }
  void SetVolume(u8 volume) override { m_volume = volume > 10 ? 10 : volume; }
  bool IsSoundEnabled() override { return m_soundOn; }
  bool IsVibrationEnabled() override { return m_vibrationOn; }
  u8 GetVolume() override { return m_volume; }
  bool CanSetSoundParameter(u32) override { return false; }
  bool CanSetListenerParameter(u32) override { return false; }
  bool CanGetSoundParameter(u32) override { return false; }
  bool CanGetListenerParameter(u32) override { return false; }
  bool SetSoundParameter(u32, u32, u32) override { return false; }
  bool SetListenerParameter(u32, u32) override { return false; }
  bool SetSound3dParameter(u32, u32, Fixed) override { return false; }
  bool SetListener3dParameter(u32, Fixed) override { return false; }
  bool SetSoundVector(u32, u32, const Fixed*, u32) override { return false; }
  bool SetListenerVector(u32, const Fixed*, u32) override { return false; }
  bool GetSoundParameter(u32, u32, u32*) override { return false; }
  bool GetListenerParameter(u32, u32*) override { return false; }
  bool GetSound3dParameter(u32, u32, Fixed*) override { return false; }
  bool GetListener3dParameter(u32, Fixed*) override { return false; }
  bool GetSoundVector(u32, u32, Fixed*, u32) override { return false; }
  bool GetListenerVector(u32, Fixed*, u32) override { return false; }
  bool IsSoundPlaying(u32) override { return false; }
  bool IsSoundPaused(u32) override { return false; }
  bool IsVibrating(u32) override { return false; }
  bool IsVibrationPaused(u32) override { return false; }
  u32 PlaySound(CMedia* data, u8 loop, u8 priority) override {
    m_played.push_back({data, loop, priority});
    return ++m_lastHandle;
  }
  void StopSound(u32 handle) override { m_stoppedSounds.push_back(handle); }
  void PauseSound(u32) override {}
  void ResumeSound(u32) override {}
  u32 Vibrate(u32 durationMs, u8 priority) override {
    m_vibrations.push_back({durationMs, priority});
    return ++m_lastHandle;
  }
  void StopVibration(u32 handle) override { m_stoppedVibrations.push_back(handle); }
  void PauseVibration(u32) override {}
  void ResumeVibration(u32) override {}
  void Suspend() override {}
  void Resume() override {}
  void Tick(u32) override {}

  // Forgets what was recorded (the switches stay).
  void ClearRecords() {
    m_played.clear();
    m_vibrations.clear();
    m_stoppedSounds.clear();
    m_stoppedVibrations.clear();
  }

  bool m_soundOn = false;
  bool m_vibrationOn = false;
  u8 m_volume = 0;
  u32 m_lastHandle = 0;
  std::vector<Played> m_played;
  std::vector<std::pair<u32, u8>> m_vibrations;  // {duration, priority}
  std::vector<u32> m_stoppedSounds;
  std::vector<u32> m_stoppedVibrations;
};

// Device services with knobs (softkeys on): the Smartphone type, whether the sound state
// is known, and the orientations supported (index 0 the device's own, 1..4,
// 5 change allowed). A turn that is supported takes the orientation and is
// recorded; others are refused, and so is every turn while m_refuseTurns.
class CScreenCore : public datatest::CTestCore {
 public:
  // Softkeys shown, as on this platform.
  CScreenCore() { m_softkeysEnabled = true; }
  bool SetOrientation(i32 orientation) override;
  void SetSmartphone(bool on) { m_smartphone = on; }
  void SetSoundStateKnown(bool on) { m_soundStateKnown = on; }
  void SetSoundSupported(bool on) { m_soundSupported = on; }
  // The table entries and the current orientation (taken as set).
  void SetOrientations(const std::vector<u8>& table, i32 current);
  std::vector<i32> m_turns;
  bool m_refuseTurns = false;  // every turn is refused
};

// The archive described above; the volume format text as given.
bigpack::Archive ScreenArchive(const std::string& volumeFormat = "V%i-%i");

class ScreenTest : public datatest::DataFolderTest {
 protected:
  void SetUp() override;
  // Deletes the node, then everything else; no assertion may be left.
  void TearDown() override;

  // The node becomes the one under test: entered, its result cleared and
  // activated, as a state machine pushes a node. The fixture owns it.
  template <typename T>
  T* Start(std::unique_ptr<T> node) {
    T* raw = node.get();
    m_node = std::move(node);
    EXPECT_EQ(m_node->Enter(), 0);
    m_node->ClearResult();
    m_node->Activate();
    return raw;
  }
  // Deactivates, exits and deletes the node under test.
  void Stop();
  // One frame: the clock moves, posted events reach the node, then the
  // node's update and paint.
  void Frame(u32 ms = 50);
  // Frames until the node's transition state (a widget screen's) is idle,
  // at most 20.
  void Settle();
  // Frames until the node has a result, at most 6 (the outro of a layout
  // movie and the posted widget event fit in them).
  void Finish();
  // A key pressed and released (the key mappings fire on press, the
  // softkeys on release), then one frame.
  void Press(u32 keyCode);
  // The message straight to the node.
  bool Send(u32 id, uptr p1 = 0, uptr p2 = 0) { return m_node->HandleMessage(id, p1, p2); }
  // The handle references of a resource.
  u32 RefCount(u32 id);
  // The menu sounds of the player statistics.
  const CMedia* SelectSound() const { return m_sounds[0].get(); }
  const CMedia* BackSound() const { return m_sounds[1].get(); }
  const CMedia* MoveSound() const { return m_sounds[2].get(); }
  // The sounds the player was asked for, as S(elect), B(ack), M(ove) or ?
  // for another, in order; then forgotten.
  std::string TakeSounds();
  // The target's pixel as 0xRRGGBB.
  u32 Pixel(i32 x, i32 y);
  // The options (not saved) and the player's switches, as the start
  // sequence leaves them.
  void StoreOptions(bool sound, bool vibration, u8 volume);
  // The node painted afresh on a cleared target.
  void Repaint();
  // The pixels in the rectangle that are not black.
  int Lit(i32 x, i32 y, i32 w, i32 h);

  CManualClock m_clock;
  std::unique_ptr<CScreenCore> m_core;
  std::unique_ptr<CGameConfig> m_config;
  std::unique_ptr<CGraphics_Memory> m_graphics;
  std::unique_ptr<CGraphics2d_Lite> m_g2d;
  CRecordingPlayer* m_player = nullptr;  // a singleton; deleted in TearDown
  std::unique_ptr<CMedia> m_sounds[3];
  std::unique_ptr<CNode> m_node;
  std::vector<u32> m_delivered;  // ids handed to the node by the listener
  std::string m_volumeFormat = "V%i-%i";  // set before SetUp to change the archive's

 private:
  static bool Deliver(CEvent* event, CEventListener* listener);
  CEventListener m_listener;
};

}  // namespace screentest

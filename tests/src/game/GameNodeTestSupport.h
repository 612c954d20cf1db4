#pragma once
// The game node's test bed: a data folder with a song whose part files the
// catalogue loads, an archive built at test time with the sprite engine's
// data (every archetype the node loads, of rectangle sprites), the fonts,
// the texts and the sound effects, the memory graphics device with the 2-D
// renderer, the recording media player, and a manual clock. Nothing reads
// real time: the tests step the node with fixed update times.
#include <memory>
#include <string>
#include <vector>

#include "CGameConfig.h"
#include "CGraphics2d_Lite.h"
#include "CGraphics_Memory.h"
#include "CMediaPlayer.h"
#include "CPlayerStats.h"
#include "CStrumvaleGame.h"
#include "ChartBuilder.h"
#include "GameplayTestSupport.h"
#include "SongTestSupport.h"

namespace gamenodetest {

using gameplaytest::ChartPlan;

// Rectangle sprites of the test database.
enum : u16 {
  Sprite_Plain = 0,   // 8 x 8 green, drawn at (-4, -4) of every frame
  Sprite_Streak = 1,  // tag 1: the streak text
  Sprite_Score = 2,   // tag 2: the score text
  Sprite_Wide = 3,    // 20 x 6 blue: the rock meter's and the star meter's bounds
  Sprite_TagBase = 4, // tags 3..17 and 48 follow, 2 x 2 each
  Sprite_Flame = 20,  // 2 x 10 orange, drawn at (-1, -20): the lanes' hit flames
  Sprite_Mark = 21,   // 24 x 2 cyan, drawn at (-12, -6): lane 3's button and the
                      // star-power button when star power is ready
  Sprite_Note6 = 22,  // 6 x 6, 4 x 4 and 2 x 2 green, centred: the note heads'
  Sprite_Note4 = 23,  // sizes 1..3 (size 0 is the plain sprite)
  Sprite_Note2 = 24,
  Sprite_StarNote = 25,  // 8 x 8 yellow, centred: the star notes
};
constexpr u32 kPlainColor = 0x00FF00;
constexpr u32 kFlameColor = 0xFF8000;
constexpr u32 kMarkColor = 0x00FFFF;
constexpr u32 kStarNoteColor = 0xFFFF00;
constexpr u32 kWideColor = 0x0000FF;
// The top-left pixel of a glyph of the test fonts (their picture's first
// pixel, found nowhere else in it): where it shows, a character was drawn
// with its top-left there.
constexpr u32 kGlyphOriginColor = 0x145AA0;

// What the archive holds beyond the defaults.
struct Options {
  u32 width = 240;
  u32 height = 320;
  // The anchors' frames of the indicator archetype carry layout sprites (tag
  // 9 at (10, -30) in animation 2).
  bool layoutTags = false;
  u32 instrument = 0;       // 0: three lanes, 1: four lanes (media mode 2)
  bool touchscreen = false;
  bool cheats = false;
  bool badChart = false;    // a note track the chart refuses
  // The fonts hold a glyph for every printable ASCII character (all the
  // same 4 x 6 block, 6 pixels apart), not only 'A': a line of n
  // characters lights x 0 to 6n - 3.
  bool fullFont = false;
  // The star-power meter laid out as the game's content lays it out: the
  // rock meter's overlay is the 24-pixel mark (the meter's x is then 223
  // and the star meter's centre, where its clip ends, 233, on the screen),
  // and the star fill is the wide sprite drawn from its position rightwards.
  bool contentStarMeter = false;
};

class GameNodeTest : public songtest::SongFolderTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the archive and the song's part files with the chart, loads the
  // song's media through the catalogue, and creates the node (not yet
  // loaded).
  void Start(const ChartPlan& chart, const Options& options = Options());
  // Updates in phase 0 until the node is ready; the number of updates.
  u32 LoadAll(u32 dtMs = 50);
  // One update of dtMs (the clock advances first).
  void Step(u32 dtMs);
  // Steps of dtMs until the phase is reached (at most limit steps); false
  // when it never was.
  bool StepUntil(u32 phase, u32 dtMs = 50, u32 limit = 1000);
  // Loaded, started, counted in and slid in: phase 4 at song time 0.
  void StartPlaying();
  // Paints one frame (the node's Paint).
  bool PaintFrame();
  u32 Pixel(i32 x, i32 y);
  // The top-left corners of the characters drawn on the target, by rows
  // then columns.
  std::vector<CLayoutPoint> GlyphOrigins();
  // The target cleared to black.
  void ClearScreen();
  CHud* Hud() { return m_game->m_pHud; }
  void Send(u32 id, u32 p2 = 0) { m_game->HandleMessage(id, 0, p2); }

  CManualClock m_clock;
  Options m_options;
  std::unique_ptr<CGameConfig> m_config;
  std::unique_ptr<gameplaytest::CSoundCore> m_core;
  gameplaytest::CFakeMediaPlayer* m_player = nullptr;  // owned by the singleton table
  std::unique_ptr<CGraphics_Memory> m_graphics;
  std::unique_ptr<CGraphics2d_Lite> m_g2d;
  CPlayerStats* m_stats = nullptr;
  std::unique_ptr<CStrumvaleGame> m_game;
  bool m_graphicsKinds = false;
  // Set by a fixture that uses the platform's media player: no recording
  // player is made (m_player stays NULL).
  bool m_platformPlayer = false;
};

// The node over the platform's media player on the headless host, as the
// song clock's tests have it: the null wave-out device plays in virtual
// time and the player mixes the tracks into it, so a track that plays
// moves on and one that is paused or gone does not. The song's audio is two
// WAVE tracks of 8 s.
class GameNodePlayerTest : public GameNodeTest {
 protected:
  GameNodePlayerTest() { m_platformPlayer = true; }
  void SetUp() override;
  void TearDown() override;

  // Loaded with the WAVE tracks, started, and updated in frames of 50 ms
  // until the song plays.
  void StartPlayingTracks(const ChartPlan& chart);
  // One frame: dtMs of virtual time pass (the device plays what fell due),
  // then the node's update and the player's, as the application runs them.
  void Frame(u32 dtMs);
  // Frames of dtMs until the phase is reached (at most limit); false when
  // it never was.
  bool FrameUntil(u32 phase, u32 dtMs = 50, u32 limit = 1000);
  // The sound's position in milliseconds; -1 when the player does not know
  // the handle.
  i32 PositionMs(u32 handle);

  CMediaPlayer* m_platform = nullptr;
  std::unique_ptr<CMedia> m_main;
  std::unique_ptr<CMedia> m_instrument;
};

}  // namespace gamenodetest

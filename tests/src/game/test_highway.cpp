// The highway's layout for three and four lanes and from the sprites'
// layout points, golden pixels of a drawn frame, a scripted replay of a
// small generated chart through the node from loading to the end of the
// song, and a table of frames by state: sustain tails (held, not held,
// disarmed, star power), flames, the lane buttons, the star-power effect
// and button, and the count-in, resume and outro overlays.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <vector>

#include "CHud.h"
#include "Debug.h"
#include "EventIds.h"
#include "GameNodeTestSupport.h"
#include "SG_Presenter.h"

namespace {

using gamenodetest::GameNodeTest;
using gamenodetest::Options;
using gameplaytest::ChartPlan;

// The perspective of row r on a highway h pixels high: (r / 239) x 200 /
// (439 - r) of it, in whole pixels from the top.
i32 RowDepth(i32 h, i32 r) {
  const i64 f = static_cast<i64>(r) * 200 * 65536 / (239LL * (439 - r));
  return static_cast<i32>((h * f) >> 16);
}

struct LayoutCase {
  u32 instrument;
  bool touch;
};

class HighwayLayoutTest : public GameNodeTest, public testing::WithParamInterface<LayoutCase> {};

TEST_P(HighwayLayoutTest, DefaultPointsGiveTheHighwayAndTheTouchBand) {
  const LayoutCase& c = GetParam();
  Options o;
  o.instrument = c.instrument;
  o.touchscreen = c.touch;
  Start(ChartPlan().Note(48, 0), o);
  LoadAll();
  m_game->StartSong();
  EXPECT_EQ(m_game->m_fourLanes, c.instrument == 1 ? 1 : 0);
  // 240 x 320: the far end a quarter down, 30 wide; the near end 134 wide.
  EXPECT_EQ(m_game->m_highwayHeight, 240);
  EXPECT_EQ(m_game->m_farWidth, 30);
  EXPECT_EQ(m_game->m_nearWidth, 134);
  EXPECT_EQ(m_game->m_highwayPoints[0].x, 105);
  EXPECT_EQ(m_game->m_highwayPoints[0].y, 80);
  EXPECT_EQ(m_game->m_highwayPoints[5].x, 187);
  EXPECT_EQ(m_game->m_highwayPoints[5].y, 320);
  // Row 0 at the top, row 239 (factor 1.0) at the bottom.
  EXPECT_EQ(m_game->m_pRowY[0], 0);
  EXPECT_EQ(m_game->m_pRowY[239], 240 << 16);
  EXPECT_EQ(m_game->m_pRowX[239], 52 << 16);
  EXPECT_EQ(m_game->m_pRowYStep[239], m_game->m_pRowY[239] - m_game->m_pRowY[238]);
  // Lanes at the strike line: 40 pixels above the bottom.
  const CLayoutPoint expected[4] = {{61, 280}, {120, 280}, {179, 280}, {120, 280}};
  for (u32 lane = 0; lane < 4; ++lane) {
    EXPECT_EQ(m_game->m_pLaneBurstPoints[lane].x, expected[lane].x) << lane;
    EXPECT_EQ(m_game->m_pLaneBurstPoints[lane].y, expected[lane].y) << lane;
  }
  // The strike row is the lowest row above the lanes' points.
  const i32 strikeRow = 240 - m_game->m_strikeOffset;
  EXPECT_LT(80 + RowDepth(240, strikeRow), 280);
  EXPECT_GE(80 + RowDepth(240, strikeRow + 1), 280);
  if (c.touch) {
    // Lane buttons are 8 x 8: boxes 18 wide, the band 58 high.
    EXPECT_EQ(m_game->m_touchBandTop, 251);
    EXPECT_EQ(m_game->m_touchBandBottom, 309);
    EXPECT_EQ(m_game->m_touchLaneX[0].left, 52);
    EXPECT_EQ(m_game->m_touchLaneX[2].right, 188);
    ASSERT_NE(m_game->m_pStarPowerButton, nullptr);
  } else {
    EXPECT_EQ(m_game->m_touchBandBottom, 0);
    EXPECT_EQ(m_game->m_pStarPowerButton, nullptr);
  }
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

INSTANTIATE_TEST_SUITE_P(Lanes, HighwayLayoutTest,
                         testing::Values(LayoutCase{0, false}, LayoutCase{1, false}, LayoutCase{0, true},
                                         LayoutCase{1, true}));

TEST_F(GameNodeTest, TaggedSpritesMoveTheLayoutPoints) {
  Options o;
  o.layoutTags = true;
  Start(ChartPlan().Note(48, 0), o);
  LoadAll();
  // Tag 9 at (10, -30), 2 x 2, in the first anchor: point 12 and lane 0.
  EXPECT_EQ(m_stats->m_layoutPoints[12].x, 11);
  EXPECT_EQ(m_stats->m_layoutPoints[12].y, -29);
  EXPECT_EQ(m_game->m_pLaneBurstPoints[0].x, 131);
  EXPECT_EQ(m_game->m_pLaneBurstPoints[0].y, 291);
  // A layout sprite is measured but never drawn.
  m_game->StartSong();
  Step(2001);
  ASSERT_TRUE(PaintFrame());
  EXPECT_NE(Pixel(120 + 10, 320 - 30), 0xFF00FFu);
}

TEST_F(GameNodeTest, ADrawnFrameHasItsBeatLinesNoteHeadsAndBars) {
  Options o;
  o.instrument = 1;
  ChartPlan chart;
  chart.Note(96, 0).Note(144, 3);
  Start(chart, o);
  StartPlaying();
  ASSERT_TRUE(PaintFrame());
  const i32 so = m_game->m_strikeOffset;
  const auto rowY = [](i32 r) { return 80 + RowDepth(240, r); };
  const auto laneOffset = [](i32 r) { return static_cast<i32>((52 * (static_cast<i64>(r) * 200 * 65536 / (239LL * (439 - r)))) >> 16) + 15; };

  // The near beat line: three lines around its row (tick 0 - so, mod 48).
  i32 beat = ((-so) % 48 + 48) % 48;
  while (beat + 48 < 240 && rowY(beat + 48) < 270) beat += 48;
  const i32 y = rowY(beat);
  const u32 beatColours[3] = {0x4E4E4E, 0x757374, 0x323232};
  const i32 lines = beat * 4 / 240 == 3 ? 3 : beat * 4 / 240 == 2 ? 2 : 1;
  for (i32 i = 0; i < lines; ++i) {
    const u32 want = lines == 3 ? beatColours[i] : lines == 2 ? (i == 0 ? 0x757374u : 0x4E4E4Eu) : 0x4E4E4Eu;
    EXPECT_EQ(Pixel(100, y - lines / 2 + i), want) << "beat row " << beat << " line " << i;
  }
  // The lane-0 head of tick 96: an 8 x 8 green sprite centred on its lane.
  const i32 headRow = 239 - (96 - 0 + so);
  EXPECT_EQ(Pixel(120 - laneOffset(headRow), rowY(headRow)), gamenodetest::kPlainColor);
  // The lane-3 bar of tick 144 spans the highway in its colours.
  const i32 barRow = 239 - (144 + so);
  const i32 c = barRow * 4 / 240;
  const i32 barLines = 4 + c;
  const u32 top = barLines == 7 ? 0xD3D3D3u : barLines == 6 ? 0xD3D3D3u : 0x6A35B3u;
  EXPECT_EQ(Pixel(125, rowY(barRow) - barLines / 2), top);
  EXPECT_EQ(Pixel(125, rowY(barRow) - barLines / 2 + barLines - 1), 0x4D4F4Fu);
  // Nothing is drawn beyond the far end of the highway.
  EXPECT_EQ(Pixel(120, 60), 0u);
}

TEST_F(GameNodeTest, AHitHeadDisappearsAtTheStrikeLineAndAMissedOneScrollsOn) {
  ChartPlan chart;
  chart.Note(48, 0).Note(48, 2);
  Start(chart);
  StartPlaying();
  const i32 so = m_game->m_strikeOffset;
  m_game->m_tick = 48 + 15;  // both heads 15 ticks past the strike line
  m_game->m_chart.Cell(0, 48) |= NoteByte_Hit;
  m_stats->m_chordFilter = 0;
  ASSERT_TRUE(PaintFrame());
  const i32 row = 239 - so + 15;
  const i32 y = 80 + RowDepth(240, row);
  const i32 d = ((m_game->m_pRowX[row]) >> 16) + 15;
  EXPECT_NE(Pixel(120 - d, y), gamenodetest::kPlainColor);  // hit: gone
  EXPECT_EQ(Pixel(120 + d, y), gamenodetest::kPlainColor);  // missed: still there
  m_stats->m_chordFilter = 1;
}

// A scripted replay: the player presses each note's key on its tick and the
// song runs to its end.
TEST_F(GameNodeTest, AScriptedReplayPlaysASongThroughToTheEnd) {
  ChartPlan chart;
  const u32 notes[][2] = {{48, 0}, {96, 1}, {144, 2}, {192, 0}, {240, 1}, {288, 2}};
  for (const auto& n : notes) chart.Note(n[0], n[1]);
  Start(chart);
  StartPlaying();
  const u32 keyDown[3] = {EventId_Key1Down, EventId_Key2Down, EventId_Key3Down};
  const u32 keyUp[3] = {EventId_Key1Up, EventId_Key2Up, EventId_Key3Up};
  for (const auto& n : notes) {
    while (m_game->m_tick < static_cast<i32>(n[0])) {
      Step(20);
      ASSERT_TRUE(PaintFrame());
    }
    Send(keyDown[n[1]]);
    Step(20);
    Send(keyUp[n[1]]);
    Step(20);
  }
  EXPECT_EQ(m_stats->m_notesHit, 6u);
  EXPECT_EQ(m_stats->m_streak, 6u);
  EXPECT_EQ(m_stats->m_badPresses, 0u);
  EXPECT_EQ(m_stats->m_score, 6u * 50);
  EXPECT_EQ(Hud()->GetRockMeter(), 62);
  // The meter never left its middle zone: the indicators kept their
  // animations.
  EXPECT_EQ(m_game->m_pDangerA->GetAnimationID(), 0);
  EXPECT_EQ(m_game->m_pDangerB->GetAnimationID(), 1);
  ASSERT_TRUE(StepUntil(SongPhase_Outro, 20));
  ASSERT_TRUE(PaintFrame());
  EXPECT_EQ(m_stats->m_hitPercent, 100u);
  EXPECT_EQ(m_stats->m_stars, 2u);  // 300 points: not above the base score of 300
  ASSERT_TRUE(StepUntil(SongPhase_Finished, 20));
  EXPECT_TRUE(m_game->IsSongOver());
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

}  // namespace

// ---- what a frame shows, state by state ------------------------------------

namespace {

using gamenodetest::kFlameColor;
using gamenodetest::kMarkColor;
using gamenodetest::kPlainColor;
using gamenodetest::kStarNoteColor;

// Where it shows, a character of the test fonts was drawn with its top-left
// there.
constexpr u32 kGlyphColor = gamenodetest::kGlyphOriginColor;

struct Probe {
  enum Kind { kIs, kIsNot, kRun } kind;
  i32 x, y;
  u32 colour;
  // kRun: along row y the colour lies on one run of exactly `length`
  // pixels, centred on x to within `slack` pixels.
  i32 length = 0;
  i32 slack = 0;
};
Probe Is(i32 x, i32 y, u32 c) { return {Probe::kIs, x, y, c}; }
Probe IsNot(i32 x, i32 y, u32 c) { return {Probe::kIsNot, x, y, c}; }
Probe Run(i32 x, i32 y, u32 c, i32 length, i32 slack) { return {Probe::kRun, x, y, c, length, slack}; }

// The node in play at song time 0, to be put in a state.
struct Frame {
  CStrumvaleGame& game;
  CPlayerStats& stats;
  i32 RowY(i32 r) const { return game.m_highwayTop + (game.m_pRowY[r] >> 16); }
  i32 StrikeRow() const { return 239 - game.m_strikeOffset; }
};

struct FrameCase {
  const char* what;
  Options options;
  ChartPlan chart;
  // Sets the state up and says what the frame must show.
  std::vector<Probe> (*arrange)(Frame&);
};

// Options of a case.
Options Lanes(u32 instrument, bool touch = false, bool fullFont = false) {
  Options o;
  o.instrument = instrument;
  o.touchscreen = touch;
  o.fullFont = fullFont;
  return o;
}

// A sustain on lane 1 (ticks 48..527) or another lane, held through the
// strike line at tick 100.
ChartPlan Sustain(u32 lane) { return ChartPlan().Note(48, lane, 480); }

// A tail's colours five rows above the strike line: the inner colour on the
// lane, the outer one 6 pixels out on both sides, 11 pixels out only while
// the lane holds the sustain, and nothing of it 16 pixels out.
std::vector<Probe> Tail(Frame& f, u32 lane, u32 outer, u32 inner, bool held) {
  f.game.m_tick = 100;
  if (held) f.game.StartSustain(lane, 48, 480);
  const i32 r = f.StrikeRow() - 5;
  const i32 y = f.RowY(r);
  const i32 d = (f.game.m_pRowX[r] >> 16) + f.game.m_farWidth / 2;
  const i32 x = lane == 0 ? 120 - d : lane == 2 ? 120 + d : 120;
  return {Is(x, y, inner),       Is(x - 6, y, outer),   Is(x + 6, y, outer),
          held ? Is(x + 11, y, outer) : IsNot(x + 11, y, outer),
          held ? Is(x - 11, y, outer) : IsNot(x - 11, y, outer),
          IsNot(x + 16, y, outer), IsNot(x + 16, y, inner)};
}

// The beat line of row r at x 100: 3, 2 or 1 lines by depth, each in its
// colour, or (not drawn) none of them.
std::vector<Probe> BeatLine(Frame& f, i32 r, bool drawn) {
  const i32 c = r * 4 / 240;
  const std::vector<u32> colours = c == 3   ? std::vector<u32>{0x4E4E4E, 0x757374, 0x323232}
                                   : c == 2 ? std::vector<u32>{0x757374, 0x4E4E4E}
                                            : std::vector<u32>{0x4E4E4E};
  const i32 lines = static_cast<i32>(colours.size());
  std::vector<Probe> probes;
  for (i32 i = 0; i < lines; ++i) {
    const i32 y = f.RowY(r) - lines / 2 + i;
    probes.push_back(drawn ? Is(100, y, colours[static_cast<size_t>(i)]) : Is(100, y, 0));
  }
  return probes;
}

// Where the head of a lane on a tick stands in the frame, at the clock's
// tick.
struct HeadSpot {
  i32 x, y, row;
};
HeadSpot Head(Frame& f, u32 lane, i32 tick) {
  const i32 r = f.StrikeRow() + f.game.m_tick - tick;
  const i32 d = (f.game.m_pRowX[r] >> 16) + f.game.m_farWidth / 2;
  return {lane == 0 ? 120 - d : lane == 2 ? 120 + d : 120, f.RowY(r), r};
}

// Heads at these ticks stand in the far, middle-far, middle-near and near
// quarter of the rows at song start (size classes 0..3), clear of the beat
// lines.
constexpr i32 kDepthTicks[4] = {180, 130, 60, 10};

ChartPlan OnLane(u32 lane, const i32 (&ticks)[4]) {
  ChartPlan plan;
  for (i32 tick : ticks) plan.Note(static_cast<u32>(tick), lane);
  return plan;
}

// The lane-3 bar of each depth at x 100: 4, 5, 6 or 7 lines from far to
// near, each in its colour, and nothing just above or below.
std::vector<Probe> Bars(Frame& f, bool starPower) {
  static const std::vector<u32> kNormal[4] = {
      {0x6A35B3, 0x7F49C9, 0xD3D3D3, 0x4D4F4F},
      {0x6A35B3, 0x7F49C9, 0x572D91, 0xD3D3D3, 0x4D4F4F},
      {0xD3D3D3, 0x6A35B3, 0x7F49C9, 0x572D91, 0xD3D3D3, 0x4D4F4F},
      {0xD3D3D3, 0x492879, 0x6A35B3, 0x7F49C9, 0x572D91, 0xD3D3D3, 0x4D4F4F}};
  static const std::vector<u32> kStar[4] = {
      {0x30AAC4, 0x7F49C9, 0xA6D6D5, 0x315261},
      {0x30AAC4, 0x7F49C9, 0x2E87A8, 0xA6D6D5, 0x315261},
      {0xA6D6D5, 0x30AAC4, 0x6ECCE4, 0x2E87A8, 0xA6D6D5, 0x315261},
      {0xA6D6D5, 0x257191, 0x30AAC4, 0x6ECCE4, 0x2E87A8, 0xA6D6D5, 0x315261}};
  f.stats.m_starPowerActive = starPower ? 1 : 0;
  std::vector<Probe> probes;
  for (u32 c = 0; c < 4; ++c) {
    const HeadSpot h = Head(f, 3, kDepthTicks[c]);
    EXPECT_EQ(h.row * 4 / 240, static_cast<i32>(c));
    const std::vector<u32>& colours = starPower ? kStar[c] : kNormal[c];
    const i32 lines = static_cast<i32>(colours.size());
    const i32 top = h.y - lines / 2;
    probes.push_back(Is(100, top - 1, 0));
    for (i32 i = 0; i < lines; ++i) probes.push_back(Is(100, top + i, colours[static_cast<size_t>(i)]));
    probes.push_back(Is(100, top + lines, 0));
  }
  return probes;
}

// A chart at 480 source ticks a beat: lane 1's sustain over ticks 48..527,
// lane 0's over 150..189.
ChartPlan OverlappingSustains() {
  ChartPlan plan;
  plan.division = 480;
  return plan.Note(480, 1, 4800).Note(1500, 0, 400);
}

void ClearLaneBits(Frame& f, u32 lane, u8 bits) {
  for (i32 t = 0; t < f.game.m_chart.m_gridTicks; ++t) f.game.m_chart.Cell(lane, t) &= static_cast<u8>(~bits);
}
void SetLaneBits(Frame& f, u32 lane, u8 bits) {
  for (i32 t = 0; t < f.game.m_chart.m_gridTicks; ++t) {
    if (f.game.m_chart.At(lane, t) & NoteByte_Sustain) f.game.m_chart.Cell(lane, t) |= bits;
  }
}

// The flame sprite stands 11..20 pixels above a lane's point at the strike
// line.
std::vector<Probe> Flames(Frame& f, const bool lit[3]) {
  std::vector<Probe> probes;
  for (u32 lane = 0; lane < 3; ++lane) {
    const CLayoutPoint p = f.game.m_pLaneBurstPoints[lane];
    probes.push_back(lit[lane] ? Is(p.x - 1, p.y - 15, kFlameColor) : IsNot(p.x - 1, p.y - 15, kFlameColor));
  }
  return probes;
}

// The effect presenter stands at layout point 1 from the origin, put here
// where nothing else is drawn.
std::vector<Probe> EffectAtPointOne(Frame& f) {
  f.stats.m_layoutPoints[1] = {-60, -200};
  return {Is(60, 120, kPlainColor), IsNot(60, 128, kPlainColor)};
}

// The star-power button's look: the mark when star power can start, else
// the plain sprite.
std::vector<Probe> StarButton(Frame& f, i32 meter, bool running) {
  f.game.m_starPowerMeter = meter;
  f.stats.m_starPowerActive = running ? 1 : 0;
  const SG_Presenter* button = f.game.m_pStarPowerButton;
  if (button == nullptr) return {Is(-1, -1, 0)};
  const bool ready = meter >= 50 && !running;
  const i32 x = button->GetX();
  const i32 y = button->GetY();
  return {ready ? Is(x - 10, y - 6, kMarkColor) : IsNot(x - 10, y - 6, kMarkColor),
          ready ? IsNot(x, y + 2, kPlainColor) : Is(x, y + 2, kPlainColor)};
}

// The outro with `stars` stars: the end-of-song presenter at the centre
// raised by half a line of font 0 (7 high), HUD text 7 ("A7") one line
// above the centre, and the row of stars (8 pixels each) one line below.
std::vector<Probe> Outro(Frame& f, u32 stars) {
  f.stats.m_stars = stars;
  f.game.SetPhase(SongPhase_Outro);
  return {Is(114, 153, kGlyphColor), Is(120, 153, kGlyphColor), IsNot(126, 153, kGlyphColor),
          Is(118, 160, kPlainColor), Run(120, 167, kPlainColor, 8 * static_cast<i32>(stars), 4)};
}

const FrameCase kFrameCases[] = {
    // Sustain tails by state.
    {"lane 1 tail, not held", Lanes(0), Sustain(1),
     [](Frame& f) { return Tail(f, 1, 0x840202, 0xF00605, false); }},
    {"lane 1 tail, held", Lanes(0), Sustain(1), [](Frame& f) { return Tail(f, 1, 0xCC0000, 0xFF0000, true); }},
    {"lane 0 tail, not held", Lanes(0), Sustain(0),
     [](Frame& f) { return Tail(f, 0, 0x006300, 0x01C701, false); }},
    {"lane 0 tail, held (its outer colour has alpha 0xCC: over black, 0x00CB00)", Lanes(0), Sustain(0),
     [](Frame& f) { return Tail(f, 0, 0x00CB00, 0x00FF00, true); }},
    {"lane 2 tail, not held", Lanes(0), Sustain(2),
     [](Frame& f) { return Tail(f, 2, 0x837101, 0xF2D307, false); }},
    {"lane 2 tail, held", Lanes(0), Sustain(2), [](Frame& f) { return Tail(f, 2, 0xDDDD00, 0xFFFF00, true); }},
    {"disarmed tail (let go or missed)", Lanes(0), Sustain(1),
     [](Frame& f) {
       ClearLaneBits(f, 1, NoteByte_Armed);
       return Tail(f, 1, 0x999999, 0x444444, false);
     }},
    {"tail while star power runs", Lanes(0), Sustain(1),
     [](Frame& f) {
       f.stats.m_starPowerActive = 1;
       return Tail(f, 1, 0x08377D, 0x0C85FF, false);
     }},
    {"held tail while star power runs", Lanes(0), Sustain(1),
     [](Frame& f) {
       f.stats.m_starPowerActive = 1;
       return Tail(f, 1, 0x00CCCC, 0x00FFFF, true);
     }},
    {"tail of a star note", Lanes(0), Sustain(1),
     [](Frame& f) {
       SetLaneBits(f, 1, NoteByte_StarNote);
       return Tail(f, 1, 0x08377D, 0x0C85FF, false);
     }},
    {"chord filter: lane 1's tail gives way where lane 0 has a sustain, on both sides of it", Lanes(0),
     OverlappingSustains(),
     [](Frame& f) {
       f.game.m_tick = 100;
       const auto y = [&](i32 tick) { return f.RowY(f.StrikeRow() + 100 - tick); };
       return std::vector<Probe>{Is(120, y(250), 0xF00605), Is(120, y(170), 0), Is(120, y(120), 0xF00605)};
     }},
    // Beat lines, only on rows whose tick lies in the grid.
    {"beat lines at song start: none on the row of tick -1", Lanes(0), ChartPlan(),
     [](Frame& f) {
       std::vector<Probe> probes = BeatLine(f, f.StrikeRow() + 1, false);
       for (const Probe& p : BeatLine(f, f.StrikeRow() + 1 - 48, true)) probes.push_back(p);
       return probes;
     }},
    // Note heads.
    {"chord filter (on by default): only the lowest head of a row", Lanes(0),
     ChartPlan().Note(80, 0).Note(80, 1).Note(80, 2),
     [](Frame& f) {
       const HeadSpot h0 = Head(f, 0, 80), h1 = Head(f, 1, 80), h2 = Head(f, 2, 80);
       return std::vector<Probe>{Is(h0.x, h0.y, kPlainColor), Is(h1.x, h1.y, 0), Is(h2.x, h2.y, 0)};
     }},
    {"chord filter off: every head of a row", Lanes(0), ChartPlan().Note(80, 0).Note(80, 1).Note(80, 2),
     [](Frame& f) {
       f.stats.m_chordFilter = 0;
       const HeadSpot h0 = Head(f, 0, 80), h1 = Head(f, 1, 80), h2 = Head(f, 2, 80);
       return std::vector<Probe>{Is(h0.x, h0.y, kPlainColor), Is(h1.x, h1.y, kPlainColor),
                                 Is(h2.x, h2.y, kPlainColor)};
     }},
    {"four lanes: a bar hides the lane heads on its row", Lanes(1), ChartPlan().Note(80, 3).Note(80, 1),
     [](Frame& f) {
       const HeadSpot h = Head(f, 1, 80);  // the middle of the bar's six lines
       return std::vector<Probe>{Is(h.x, h.y, 0x572D91)};
     }},
    {"star notes with their own sprite", Lanes(0), ChartPlan().Phrase(70, 20).Note(80, 0).Note(130, 2),
     [](Frame& f) {
       const HeadSpot star = Head(f, 0, 80), plain = Head(f, 2, 130);
       return std::vector<Probe>{Is(star.x, star.y, kStarNoteColor), Is(plain.x, plain.y, kPlainColor)};
     }},
    {"head sizes by depth: 2, 4, 6, 8 pixels from far to near", Lanes(0), OnLane(0, kDepthTicks),
     [](Frame& f) {
       std::vector<Probe> probes;
       for (u32 c = 0; c < 4; ++c) {
         const HeadSpot h = Head(f, 0, kDepthTicks[c]);
         EXPECT_EQ(h.row * 4 / 240, static_cast<i32>(c));
         probes.push_back(Run(h.x, h.y, kPlainColor, 2 + 2 * static_cast<i32>(c), 1));
       }
       return probes;
     }},
    {"lane-3 bars by depth", Lanes(1), OnLane(3, kDepthTicks), [](Frame& f) { return Bars(f, false); }},
    {"lane-3 bars by depth in star power", Lanes(1), OnLane(3, kDepthTicks), [](Frame& f) { return Bars(f, true); }},
    // Flames at the strike line.
    {"no flames", Lanes(0), ChartPlan(),
     [](Frame& f) {
       const bool lit[3] = {false, false, false};
       return Flames(f, lit);
     }},
    {"lane 0 hit flame", Lanes(0), ChartPlan(),
     [](Frame& f) {
       f.game.m_laneFx[0] = LaneFx_HitFlame;
       const bool lit[3] = {true, false, false};
       return Flames(f, lit);
     }},
    {"lane 2 sustain flame", Lanes(0), ChartPlan(),
     [](Frame& f) {
       f.game.m_laneFx[2] = LaneFx_SustainFlame;
       const bool lit[3] = {false, false, true};
       return Flames(f, lit);
     }},
    {"lane 3 flame burns at the three lanes' points", Lanes(1), ChartPlan(),
     [](Frame& f) {
       f.game.m_laneFx[3] = LaneFx_HitFlame;
       const bool lit[3] = {true, true, true};
       return Flames(f, lit);
     }},
    // Lane buttons: lane 3's in every game, under the others.
    {"three lanes: lane 3 button too", Lanes(0), ChartPlan(),
     [](Frame& f) {
       const CLayoutPoint p = f.game.m_pLaneBurstPoints[3];
       return std::vector<Probe>{Is(p.x - 10, p.y - 6, kMarkColor), Is(p.x + 10, p.y - 6, kMarkColor),
                                 Is(p.x, p.y, kPlainColor)};
     }},
    {"four lanes: lane 3 button across the strike line", Lanes(1), ChartPlan(),
     [](Frame& f) {
       const CLayoutPoint p = f.game.m_pLaneBurstPoints[3];
       return std::vector<Probe>{Is(p.x - 10, p.y - 6, kMarkColor), Is(p.x + 10, p.y - 6, kMarkColor)};
     }},
    // The star-power effect at layout point 1, in every phase.
    {"effect while playing", Lanes(0), ChartPlan(), [](Frame& f) { return EffectAtPointOne(f); }},
    {"effect in a streak flash", Lanes(0), ChartPlan(),
     [](Frame& f) {
       f.stats.m_highwayFxState = 2;
       f.game.UpdateStarPowerFx(10);
       return EffectAtPointOne(f);
     }},
    {"effect while star power runs", Lanes(0), ChartPlan(),
     [](Frame& f) {
       f.stats.m_starPowerActive = 1;
       return EffectAtPointOne(f);
     }},
    {"effect in the count-in", Lanes(0), ChartPlan(),
     [](Frame& f) {
       f.game.SetPhase(SongPhase_CountIn);
       return EffectAtPointOne(f);
     }},
    {"effect after a failed song", Lanes(0), ChartPlan(),
     [](Frame& f) {
       f.stats.m_starPowerActive = 1;
       f.game.SetPhase(SongPhase_Failed);
       return EffectAtPointOne(f);
     }},
    // The star-power button of touch play.
    {"star-power button, ready", Lanes(0, true), ChartPlan(), [](Frame& f) { return StarButton(f, 50, false); }},
    {"star-power button, meter too low", Lanes(0, true), ChartPlan(),
     [](Frame& f) { return StarButton(f, 49, false); }},
    {"star-power button, star power running", Lanes(0, true), ChartPlan(),
     [](Frame& f) { return StarButton(f, 80, true); }},
    // Phase overlays (every character of the full test font is 6 wide, a
    // line 7 high).
    {"no overlay while playing", Lanes(0, false, true), ChartPlan(),
     [](Frame&) {
       return std::vector<Probe>{IsNot(114, 156, kGlyphColor), IsNot(117, 156, kGlyphColor),
                                 IsNot(108, 149, kGlyphColor)};
     }},
    {"count-in: \"AA\" on the middle line, the title \"AA A\" above", Lanes(0, false, true), ChartPlan(),
     [](Frame& f) {
       f.game.SetPhase(SongPhase_CountIn);
       return std::vector<Probe>{Is(114, 156, kGlyphColor), Is(120, 156, kGlyphColor), IsNot(126, 156, kGlyphColor),
                                 Is(108, 149, kGlyphColor), Is(126, 149, kGlyphColor), IsNot(132, 149, kGlyphColor),
                                 IsNot(114, 163, kGlyphColor)};  // no artist
     }},
    {"resume: one digit, centred", Lanes(0, false, true), ChartPlan(),
     [](Frame& f) {
       f.game.SetPhase(SongPhase_Resuming);
       return std::vector<Probe>{Is(117, 156, kGlyphColor), IsNot(111, 156, kGlyphColor),
                                 IsNot(123, 156, kGlyphColor)};
     }},
    {"outro with one star", Lanes(0, false, true), ChartPlan(), [](Frame& f) { return Outro(f, 1); }},
    {"outro with five stars", Lanes(0, false, true), ChartPlan(), [](Frame& f) { return Outro(f, 5); }},
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.what; }

class HighwayFrameTest : public GameNodeTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(HighwayFrameTest, ShowsTheState) {
  const FrameCase& c = GetParam();
  Start(c.chart, c.options);
  StartPlaying();
  Frame frame{*m_game, *m_stats};
  const std::vector<Probe> probes = c.arrange(frame);
  ASSERT_TRUE(PaintFrame());
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << c.what << " at (" << p.x << ", " << p.y << ")");
    ASSERT_GE(p.x, 0);
    ASSERT_GE(p.y, 0);
    switch (p.kind) {
      case Probe::kIs: EXPECT_EQ(Pixel(p.x, p.y), p.colour); break;
      case Probe::kIsNot: EXPECT_NE(Pixel(p.x, p.y), p.colour); break;
      case Probe::kRun: {
        i32 left = -1;
        i32 right = -1;
        i32 count = 0;
        for (i32 x = 0; x < 240; ++x) {
          if (Pixel(x, p.y) != p.colour) continue;
          if (left < 0) left = x;
          right = x;
          ++count;
        }
        EXPECT_EQ(count, p.length);
        EXPECT_EQ(right - left + 1, p.length);
        EXPECT_LE(std::abs((left + right + 1) - 2 * p.x), 2 * p.slack);
        break;
      }
    }
  }
  EXPECT_EQ(AssertGetCount(), 0u) << AssertGetLastExpression();
}

INSTANTIATE_TEST_SUITE_P(States, HighwayFrameTest, testing::ValuesIn(kFrameCases));

}  // namespace

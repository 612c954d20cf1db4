// The highway's layout for three and four lanes and from the sprites'
// layout points, golden pixels of a drawn frame, and a scripted replay of a
// small generated chart through the node from loading to the end of the
// song.
#include <gtest/gtest.h>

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

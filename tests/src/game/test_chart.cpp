// The chart: tempo map, beat times, note grid, phrase flags, base score and
// row count from generated tracks, and the refusal of damaged tracks.
#include <gtest/gtest.h>

#include "CChart.h"
#include "GameplayTestSupport.h"

using gameplaytest::Bytes;
using gameplaytest::ChartPlan;

namespace {

bool Parse(CChart& chart, const ChartPlan& plan) {
  const Bytes header = plan.Header();
  const Bytes notes = plan.Notes();
  return chart.Parse(header.data(), static_cast<u32>(header.size()), notes.data(), static_cast<u32>(notes.size()));
}

TEST(Chart, HeaderGivesGridSizeTempoMapAndBeatTimes) {
  ChartPlan plan;
  plan.division = 480;
  plan.beats = 4;
  plan.tempos = {500000, 333500, 1000};
  plan.beatTempo = {0, 1, 1, 2};
  CChart chart;
  ASSERT_TRUE(Parse(chart, plan));
  EXPECT_EQ(chart.m_division, 480);
  EXPECT_EQ(chart.m_gridBeats, 10);
  EXPECT_EQ(chart.m_gridTicks, 480);
  EXPECT_EQ(chart.m_tempoCount, 3);
  EXPECT_EQ(chart.GetLastTick(), 4 * 48);
  EXPECT_EQ(chart.GetEndTick(), 5 * 48);
  // Beats past the header's count take tempo 0; the start times divide the
  // running sum of microseconds, so two beats of 333.5 ms after the first
  // give 1167, not 500 + 333 + 333.
  const u32 beatTempo[10] = {0, 1, 1, 2, 0, 0, 0, 0, 0, 0};
  const i32 startMs[10] = {0, 500, 833, 1167, 1168, 1668, 2168, 2668, 3168, 3668};
  for (u32 i = 0; i < 10; ++i) {
    EXPECT_EQ(chart.m_pBeatTempo[i], beatTempo[i]) << i;
    EXPECT_EQ(chart.m_pBeatStartMs[i], startMs[i]) << i;
  }
}

// The byte layout itself, written out by hand rather than through the chart
// builder: little-endian u16 and u24 fields, 6-byte note records and a
// terminator of three bytes that ends the track.
TEST(Chart, LiteralTracksParseByteForByte) {
  const u8 header[] = {
      0x00, 0xF0,                    // division 61440 source ticks a beat
      0x04, 0x00,                    // 4 beats
      0x02, 0x00,                    // 2 tempos:
      0x20, 0xA1, 0x07,              //   500000 us a beat
      0x40, 0x42, 0x0F,              //   1000000 us a beat
      0x00, 0x00, 0x01, 0x00,        // beats 0..3 use tempos 0, 1,
      0x01, 0x00, 0x00, 0x00,        //   1, 0
  };
  const u8 notes[] = {
      0x00, 0xF0, 0x00, 0x00, 0x00, 0x00,  // 61440 (tick 48), lane 0, no length
      0x00, 0xE0, 0x01, 0x02, 0x00, 0xF0,  // 122880 (tick 96), lane 2, 61440 long: a 48-tick sustain
      0x00, 0xF0, 0x00, 0x07, 0xFF, 0xFF,  // a phrase from 61440, 65535 long (ticks 48..98)
      0x23, 0xD1, 0x02, 0x05, 0xEF, 0x00,  // 184611 (tick 144.2), lane 5 (lane 3), 239 long: plain
      0xFF, 0xFF, 0xFF,                    // the end
  };
  CChart chart;
  ASSERT_TRUE(chart.Parse(header, sizeof(header), notes, sizeof(notes)));

  // The tempo map and the beat times: 0.5 s, 1 s, 1 s, 0.5 s, then tempo 0
  // for the six beats after the chart.
  EXPECT_EQ(chart.m_division, 61440);
  EXPECT_EQ(chart.m_tempoCount, 2);
  EXPECT_EQ(chart.m_pTempos[0], 500000u);
  EXPECT_EQ(chart.m_pTempos[1], 1000000u);
  ASSERT_EQ(chart.m_gridBeats, 10);
  EXPECT_EQ(chart.m_gridTicks, 480);
  const u32 beatTempo[10] = {0, 1, 1, 0, 0, 0, 0, 0, 0, 0};
  const i32 startMs[10] = {0, 500, 1500, 2500, 3000, 3500, 4000, 4500, 5000, 5500};
  for (u32 i = 0; i < 10; ++i) {
    EXPECT_EQ(chart.m_pBeatTempo[i], beatTempo[i]) << i;
    EXPECT_EQ(chart.m_pBeatStartMs[i], startMs[i]) << i;
  }

  // The notes: the phrase's first head, its last head (the sustain's) with
  // the two body bytes inside the phrase, the rest of the body, and the
  // plain note on lane 3.
  const struct {
    u32 lane;
    i32 tick;
    u8 byte;
  } cells[] = {
      {0, 47, 0},
      {0, 48, NoteByte_Head | NoteByte_PhraseMask},
      {0, 49, 0},
      {2, 95, 0},
      {2, 96, NoteByte_Head | NoteByte_Sustain | NoteByte_PhraseLast},
      {2, 97, NoteByte_Body | NoteByte_Sustain | NoteByte_PhraseInside},
      {2, 98, NoteByte_Body | NoteByte_Sustain | NoteByte_PhraseInside},
      {2, 99, NoteByte_Body | NoteByte_Sustain},
      {2, 143, NoteByte_Body | NoteByte_Sustain},
      {2, 144, 0},
      {3, 144, NoteByte_Head},
      {3, 145, 0},
  };
  for (const auto& c : cells) EXPECT_EQ(chart.At(c.lane, c.tick), c.byte) << "lane " << c.lane << " tick " << c.tick;
  for (i32 t = 0; t < chart.m_gridTicks; ++t) ASSERT_EQ(chart.At(1, t), 0) << t;
  ASSERT_EQ(chart.m_phraseCount, 1);
  EXPECT_EQ(chart.m_pPhrases[0].start, 61440);
  EXPECT_EQ(chart.m_pPhrases[0].length, 65535);
  EXPECT_EQ(chart.m_pPhrases[0].active, 1);
  EXPECT_EQ(chart.m_rowCount, 3u);
  // 50 a note, and the sustain 61440 x 50 / (2 x 61440) more.
  EXPECT_EQ(chart.m_baseScore, 3u * 50 + 25);

  // Cut anywhere inside its last record or terminator, the track is refused.
  for (u32 size = sizeof(notes) - 8; size < sizeof(notes); ++size) {
    CChart cut;
    EXPECT_FALSE(cut.Parse(header, sizeof(header), notes, size)) << size;
  }
}

TEST(Chart, NotesWriteHeadsAndBodies) {
  struct Case {
    u32 division, time, lane, length;
    u32 lane0;        // the lane the note lands in
    i32 tick;         // its head tick
    i32 bodyTicks;    // body bytes after the head
    bool sustain;
    u32 baseScore;
  };
  const Case cases[] = {
      {48, 10, 0, 0, 0, 10, 0, false, 50},          // no length: head only
      {48, 10, 1, 1, 1, 10, 0, false, 50},          // one tick: head only
      {48, 10, 2, 2, 2, 10, 1, false, 50},
      {480, 960, 0, 239, 0, 96, 22, false, 50},     // 239 source ticks: plain note
      {480, 960, 0, 240, 0, 96, 23, true, 50 + 12}, // 240: a sustain worth 240 x 50 / 960 more
      {48, 20, 2, 480, 2, 20, 479, true, 50 + 250},
      {96, 50, 1, 0, 1, 25, 0, false, 50},          // time x 48 / division, truncated
      {48, 5, 4, 0, 3, 5, 0, false, 50},            // lanes 4, 5, 6, 8.. count as lane 3
      {48, 5, 6, 0, 3, 5, 0, false, 50},
      {48, 5, 8, 0, 3, 5, 0, false, 50},
      {48, 5, 255, 0, 3, 5, 0, false, 50},
  };
  for (const Case& c : cases) {
    ChartPlan plan;
    plan.division = c.division;
    plan.beats = 20;
    plan.Note(c.time, c.lane, c.length);
    CChart chart;
    ASSERT_TRUE(Parse(chart, plan));
    SCOPED_TRACE(testing::Message() << "division " << c.division << " length " << c.length << " lane " << c.lane);
    const u8 head = c.sustain ? NoteByte_Head | NoteByte_Sustain : NoteByte_Head;
    const u8 body = c.sustain ? NoteByte_Body | NoteByte_Sustain : NoteByte_Body;
    EXPECT_EQ(chart.At(c.lane0, c.tick - 1), 0);
    EXPECT_EQ(chart.At(c.lane0, c.tick), head);
    for (i32 t = 1; t <= c.bodyTicks; ++t) ASSERT_EQ(chart.At(c.lane0, c.tick + t), body) << t;
    EXPECT_EQ(chart.At(c.lane0, c.tick + c.bodyTicks + 1), 0);
    for (u32 lane = 0; lane < kLaneCount; ++lane) {
      if (lane != c.lane0) {
        EXPECT_EQ(chart.At(lane, c.tick), 0) << lane;
      }
    }
    EXPECT_EQ(chart.m_baseScore, c.baseScore);
    EXPECT_EQ(chart.m_rowCount, 1u);
  }
}

TEST(Chart, LaterRecordsOverwriteAndRowsCountHeadTicks) {
  ChartPlan plan;
  plan.Note(10, 0, 10)   // head 10, bodies 11..19
      .Note(15, 0)       // a head inside the body
      .Note(10, 1)       // chord with the first: same row
      .Note(40, 2)
      .Note(12, 0, 1);   // overwrites a body byte with a head
  CChart chart;
  ASSERT_TRUE(Parse(chart, plan));
  EXPECT_EQ(chart.At(0, 12), NoteByte_Head);
  EXPECT_EQ(chart.At(0, 15), NoteByte_Head);
  EXPECT_EQ(chart.At(0, 16), NoteByte_Body);
  EXPECT_EQ(chart.m_rowCount, 4u);  // ticks 10, 12, 15, 40
  EXPECT_EQ(chart.m_baseScore, 5u * 50);
  EXPECT_EQ(chart.HeadTick(0, 19), 15);
  EXPECT_EQ(chart.HeadTick(0, 14), 12);
  EXPECT_EQ(chart.HeadTick(0, 11), 10);
}

TEST(Chart, PhrasesFlagTheirNotes) {
  ChartPlan plan;
  plan.beats = 20;
  plan.Phrase(100, 100)   // ticks 100..199
      .Note(110, 2)       // first head
      .Note(110, 1)       // same tick, lower lane: the first head
      .Note(150, 0, 300)  // a sustain inside
      .Note(190, 2)       // two heads on the highest tick:
      .Note(190, 1)       //   the lower lane is the last head
      .Note(250, 0)       // outside
      .Phrase(300, 20)
      .Note(305, 1);      // a phrase of one note
  CChart chart;
  ASSERT_TRUE(Parse(chart, plan));
  ASSERT_EQ(chart.m_phraseCount, 2);
  EXPECT_EQ(chart.At(1, 110) & NoteByte_PhraseMask, NoteByte_PhraseMask);
  EXPECT_EQ(chart.At(2, 110) & NoteByte_PhraseMask, NoteByte_PhraseInside);
  EXPECT_EQ(chart.At(0, 150) & NoteByte_PhraseMask, NoteByte_PhraseInside);
  EXPECT_EQ(chart.At(0, 199) & NoteByte_PhraseMask, NoteByte_PhraseInside);  // sustain body inside the range
  EXPECT_EQ(chart.At(0, 200) & NoteByte_PhraseMask, 0);                      // body past it
  EXPECT_EQ(chart.At(1, 190) & NoteByte_PhraseMask, NoteByte_PhraseLast);
  EXPECT_EQ(chart.At(2, 190) & NoteByte_PhraseMask, NoteByte_PhraseInside);
  EXPECT_EQ(chart.At(0, 250) & NoteByte_PhraseMask, 0);
  EXPECT_EQ(chart.At(1, 305) & NoteByte_PhraseMask, NoteByte_PhraseLast);
  EXPECT_EQ(chart.At(3, 150), 0);  // phrases write no notes
  EXPECT_EQ(chart.m_rowCount, 5u);

  EXPECT_TRUE(chart.IsInPhrase(100));
  EXPECT_TRUE(chart.IsInPhrase(199));
  EXPECT_FALSE(chart.IsInPhrase(200));
  EXPECT_FALSE(chart.IsInPhrase(99));
  chart.m_pPhrases[0].active = 0;
  EXPECT_FALSE(chart.IsInPhrase(150));
}

TEST(Chart, ArmingPreparesAFreshPlay) {
  ChartPlan plan;
  plan.Phrase(0, 48).Note(10, 0, 240).Note(30, 1).Note(60, 2, 240);
  CChart chart;
  ASSERT_TRUE(Parse(chart, plan));
  chart.Cell(1, 30) |= NoteByte_Hit;
  chart.ArmNoteGrid();
  EXPECT_EQ(chart.At(0, 10), NoteByte_Head | NoteByte_Sustain | NoteByte_Armed | NoteByte_PhraseMask | NoteByte_StarNote);
  EXPECT_EQ(chart.At(0, 20), NoteByte_Body | NoteByte_Sustain | NoteByte_Armed | NoteByte_PhraseInside | NoteByte_StarNote);
  EXPECT_EQ(chart.At(1, 30), NoteByte_Head | NoteByte_PhraseLast | NoteByte_StarNote);
  EXPECT_EQ(chart.At(2, 60), NoteByte_Head | NoteByte_Sustain | NoteByte_Armed);
  EXPECT_EQ(chart.At(2, 61), NoteByte_Body | NoteByte_Sustain | NoteByte_Armed);
}

TEST(Chart, DamagedTracksAreRefused) {
  struct Case {
    const char* what;
    Bytes header;
    Bytes notes;
  };
  ChartPlan good;
  good.Note(10, 0);
  const Bytes header = good.Header();
  const Bytes notes = good.Notes();
  auto headerWith = [](auto change) {
    ChartPlan plan;
    plan.Note(10, 0);
    change(plan);
    return plan.Header();
  };
  auto notesWith = [](auto change) {
    ChartPlan plan;
    plan.Note(10, 0);
    change(plan);
    return plan.Notes();
  };
  const Case cases[] = {
      {"no header", {}, notes},
      {"header cut in its counts", Bytes(header.begin(), header.begin() + 5), notes},
      {"header cut in its beat table", Bytes(header.begin(), header.end() - 1), notes},
      {"division 0", headerWith([](ChartPlan& s) { s.division = 0; }), notes},
      {"no tempo", headerWith([](ChartPlan& s) { s.tempos.clear(); }), notes},
      {"tempo below a millisecond", headerWith([](ChartPlan& s) { s.tempos = {999}; }), notes},
      {"tempo 0", headerWith([](ChartPlan& s) { s.tempos = {500000, 0}; }), notes},
      {"beat naming no tempo", headerWith([](ChartPlan& s) { s.beatTempo = {0, 1}; }), notes},
      {"no notes track", header, {}},
      {"no terminator", header, notesWith([](ChartPlan& s) { s.terminate = false; })},
      {"record cut short", header, Bytes(notes.begin(), notes.begin() + 4)},
      {"terminator cut short", header, Bytes(notes.end() - 2, notes.end())},
  };
  for (const Case& c : cases) {
    CChart chart;
    EXPECT_FALSE(chart.Parse(c.header.data(), static_cast<u32>(c.header.size()), c.notes.data(),
                             static_cast<u32>(c.notes.size())))
        << c.what;
    EXPECT_TRUE(chart.IsEmpty()) << c.what;
    EXPECT_EQ(chart.m_baseScore, 0u) << c.what;
    EXPECT_EQ(chart.At(0, 10), 0) << c.what;
  }
  CChart chart;
  EXPECT_TRUE(chart.Parse(header.data(), static_cast<u32>(header.size()), notes.data(), static_cast<u32>(notes.size())));
  EXPECT_FALSE(chart.Parse(nullptr, 6, notes.data(), static_cast<u32>(notes.size())));
  EXPECT_TRUE(chart.IsEmpty());
}

TEST(Chart, WhatTheGridCannotHoldIsDropped) {
  // 8 beats of grid (ticks 0..383); the chart ends at tick 144, where the
  // clock stops: a head there or later could never be judged, so it is
  // neither drawn nor counted, in the grid or beyond it.
  ChartPlan plan;
  plan.beats = 2;
  plan.Note(137, 0, 480).Note(144, 1).Note(200, 2, 240).Note(383, 3).Note(384, 1).Note(0xFFFFFE, 2);
  for (u32 i = 0; i < 20; ++i) plan.Phrase(i * 10, 5);
  plan.Note(390, 7);  // lane 7 is always a phrase, even beyond the table
  CChart chart;
  ASSERT_TRUE(Parse(chart, plan));
  EXPECT_EQ(chart.At(0, 137), NoteByte_Head | NoteByte_Sustain);
  EXPECT_EQ(chart.At(0, 383), NoteByte_Body | NoteByte_Sustain);  // its body is cut at the grid's end
  EXPECT_EQ(chart.At(1, 144), 0);
  EXPECT_EQ(chart.At(2, 200), 0);
  EXPECT_EQ(chart.At(2, 201), 0);
  EXPECT_EQ(chart.At(3, 383), 0);
  EXPECT_EQ(chart.m_baseScore, 50u + 250u);  // the dropped notes count nothing
  EXPECT_EQ(chart.m_rowCount, 1u);
  EXPECT_EQ(chart.m_phraseCount, 16);
  EXPECT_EQ(chart.m_pPhrases[15].start, 150);
}

TEST(Chart, BaseScoreBeyond31BitsIsRefused) {
  ChartPlan plan;
  plan.division = 1;
  plan.beats = 1;
  // Each sustain of 65535 ticks at division 1 is worth 1,638,375 + 50; its
  // body is cut at the grid's end.
  for (u32 i = 0; i < 1400; ++i) plan.Note(1, i % 4, 65535);
  CChart chart;
  EXPECT_FALSE(Parse(chart, plan));
  plan.records.resize(1300);
  EXPECT_TRUE(Parse(chart, plan));
  EXPECT_EQ(chart.m_baseScore, 1300u * (1638375u + 50u));
}

}  // namespace

#pragma once
// Builds the two tracks of a chart (header and notes) as the game reads
// them, for the gameplay tests, the chart fuzz target's seeds and the
// benchmarks.
#include <vector>

#include "SvTypes.h"

namespace gameplaytest {

using Bytes = std::vector<u8>;

// The two tracks of a chart. With the default division of 48 source ticks
// per beat, source ticks and grid ticks are the same.
struct ChartPlan {
  u32 division = 48;
  u32 beats = 8;
  std::vector<u32> tempos = {500000};  // microseconds per beat
  std::vector<u32> beatTempo;          // per beat; empty: all use tempo 0
  struct Record {
    u32 time;
    u32 lane;
    u32 length;
  };
  std::vector<Record> records;         // notes, and phrases as lane 7
  bool terminate = true;

  ChartPlan& Note(u32 time, u32 lane, u32 length = 0) {
    records.push_back({time, lane, length});
    return *this;
  }
  ChartPlan& Phrase(u32 time, u32 length) { return Note(time, 7, length); }

  Bytes Header() const;
  Bytes Notes() const;
};

}  // namespace gameplaytest

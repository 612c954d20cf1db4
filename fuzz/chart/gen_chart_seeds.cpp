// Writes the seed corpus of the chart fuzz target: charts of every kind the
// parser takes (tempo changes, sustains, chords, phrases, lanes past 3,
// notes beyond the grid, more phrases than the table holds) and a few it
// refuses, each as u16 header length, header track, note track.
//   gen_chart_seeds <dir>
#include <cstdio>
#include <string>

#include "ChartBuilder.h"

namespace {

using gameplaytest::Bytes;
using gameplaytest::ChartPlan;

bool Save(const std::string& path, const ChartPlan& plan, u8 part) {
  const Bytes header = plan.Header();
  const Bytes notes = plan.Notes();
  Bytes input{static_cast<u8>(header.size()), static_cast<u8>(header.size() >> 8)};
  input.insert(input.end(), header.begin(), header.end());
  input.insert(input.end(), notes.begin(), notes.end());
  input.push_back(part);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(input.data(), 1, input.size(), f) == input.size();
  return std::fclose(f) == 0 && ok;
}

// A short song: single notes, chords, a sustain and a phrase.
ChartPlan Basic() {
  ChartPlan plan;
  plan.beats = 12;
  for (u32 i = 0; i < 10; ++i) plan.Note(48 + 24 * i, i % 3);
  plan.Phrase(288, 96).Note(288, 0).Note(312, 1).Note(312, 2).Note(336, 0, 240);
  plan.Note(528, 1).Note(528, 0);
  return plan;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_chart_seeds <dir>\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  bool ok = Save(dir + "basic.chart", Basic(), 0);
  ok &= Save(dir + "basic_four_lanes.chart", Basic().Note(400, 3).Note(420, 3, 300), 1);

  ChartPlan tempos = Basic();
  tempos.tempos = {500000, 250000, 1000, 16777215};
  tempos.beatTempo = {0, 1, 1, 2, 3, 0, 1};
  ok &= Save(dir + "tempo_changes.chart", tempos, 2);

  ChartPlan fine;
  fine.division = 480;
  fine.beats = 8;
  for (u32 i = 0; i < 20; ++i) fine.Phrase(i * 120, 100 + i);
  for (u32 i = 0; i < 30; ++i) fine.Note(240 * i, i % 9, i % 4 == 0 ? 239 + i : 0);
  ok &= Save(dir + "phrases_and_odd_lanes.chart", fine, 1);

  ChartPlan edge;
  edge.beats = 2;
  edge.Note(0, 0, 480).Note(10, 0).Note(383, 2, 60000).Note(384, 1).Note(0xFFFFFE, 3).Phrase(0, 0xFFFF);
  ok &= Save(dir + "grid_edges.chart", edge, 2);

  ChartPlan unterminated = Basic();
  unterminated.terminate = false;
  ok &= Save(dir + "unterminated.chart", unterminated, 0);

  ChartPlan badTempo = Basic();
  badTempo.beatTempo = {0, 3};
  ok &= Save(dir + "bad_tempo_index.chart", badTempo, 0);
  return ok ? 0 : 1;
}

/*
 * Serializes a ChartPlan into its header and notes byte tracks. Every multi-byte field is written
 * little-endian, low byte first.
 */
#include "ChartBuilder.h"

#include "CChart.h"

namespace gameplaytest {

namespace {

void PutU16(Bytes& out, u32 v) {
  out.push_back(static_cast<u8>(v));
  out.push_back(static_cast<u8>(v >> 8));
}

void PutU24(Bytes& out, u32 v) {
  PutU16(out, v);
  out.push_back(static_cast<u8>(v >> 16));
}

}  // namespace

Bytes ChartPlan::Header() const {
  Bytes out;
  PutU16(out, division);
  PutU16(out, beats);
  PutU16(out, static_cast<u32>(tempos.size()));
  for (u32 tempo : tempos) PutU24(out, tempo);
  // One tempo index per beat. Beats past the end of beatTempo get index 0, so an empty list puts
  // every beat on the first tempo.
  for (u32 i = 0; i < beats; ++i) PutU16(out, i < beatTempo.size() ? beatTempo[i] : 0);
  return out;
}

Bytes ChartPlan::Notes() const {
  Bytes out;
  for (const Record& r : records) {
    PutU24(out, r.time);
    out.push_back(static_cast<u8>(r.lane));
    PutU16(out, r.length);
  }
  if (terminate) PutU24(out, CChart::kEndTime);
  return out;
}

}  // namespace gameplaytest

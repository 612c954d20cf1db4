#pragma once
// The note grid: one byte per lane and tick, 48 ticks to the beat. Judging,
// scoring and drawing all read and write it; a byte describes what lies on
// its lane at its tick.
#include "SvTypes.h"

constexpr i32 kTicksPerBeat = 48;
constexpr u32 kLaneCount = 4;

enum : u8 {
  NoteByte_KindMask = 0x03,     // what lies here:
  NoteByte_Head = 0x01,         //   the head of a note
  NoteByte_Body = 0x02,         //   a tick after a head that the note lasts
  NoteByte_Sustain = 0x04,      // the note is a sustain (head and body)
  NoteByte_Armed = 0x08,        // sustain tick still to be scored
  NoteByte_PhraseMask = 0x30,   // star-power phrase flags:
  NoteByte_PhraseInside = 0x20, //   inside a phrase (0x30 on its first head)
  NoteByte_PhraseLast = 0x10,   //   alone: the last head of a phrase
  NoteByte_StarNote = 0x40,     // star note still counting for its phrase
  NoteByte_Hit = 0x80,          // the note has been hit (on the head)
  NoteByte_Pending = NoteByte_Head | NoteByte_Armed,
};

inline bool IsNoteHead(u8 b) { return (b & NoteByte_KindMask) == NoteByte_Head; }

#pragma once
// The sound channel: plays one block of signed 16-bit mono PCM by adding its
// samples into the output buffers that the platform's audio thread mixes.
//
// The gain is reduced to a right shift once, when it changes:
// shift = ((100 - gain) x 7) / 100, so 86..100 mix at full level, 72..85 at
// half, and so on down to 1..14 (shift 6); gain 0 mixes silence while the
// position still advances. Sums saturate at -32768..32767.
//
// Where its sound is on the output: mixed into the output's buffers, the
// sound is heard only when the device plays them. A mix that names its
// place on the output (the number of the buffer's first sample there) is
// noted as a run {output sample, data position, samples}; runs that follow
// on from each other, on the output and in the data, are one. From the runs
// and the number of output samples played, GetHeardPositionBytes finds the
// data position being heard. Play and a new position start afresh: until
// the next mix lands, the position heard is the position itself.
//
// Threads: MixInto runs on the audio thread under the owning player's
// critical section; every other operation runs on the UI thread and makes
// its changes of state, position and gain under the same section, so a
// change never lands in the middle of a mix. State, position, gain and shift
// are atomics, so the UI thread may read them at any time.
#include <atomic>

#include "CAudioSource.h"

class CSoftwareChannel : public CAudioSource {
 public:
  CSoftwareChannel();
  // Stops the channel.
  ~CSoftwareChannel() override;

  // False without media data (last error 1); else runs the three parameter
  // hooks, last error 0, true.
  bool Prepare() override;
  void OnPrepare() override {}
  // Position 0, state 1.
  bool Play() override;
  // Position at the end, state 4.
  bool Stop() override;
  bool Pause() override;
  bool Resume() override;
  // A sound ends inside MixInto: false, nothing happens here.
  bool Update(u32 elapsedMs) override;
  u32 GetLastError() override { return m_lastError; }

  // Positions are kept to whole samples: a byte position is rounded down to
  // an even one and limited to the playable end (the data size rounded down
  // to whole samples). False without media data.
  bool SetPositionBytes(u32 bytes) override;
  bool SetPositionMs(u32 ms) override;
  bool GetPositionBytes(u32* out) override;
  bool GetPositionMs(u32* out) override;
  // Recomputes the gain shift; true.
  bool OnGainChanged() override;
  // Pitch and pan have no effect: false.
  bool OnPitchChanged() override;
  bool OnPanChanged() override;

  // Adds this channel's samples into size bytes of 16-bit samples (an odd
  // last byte of the buffer is left alone). Only a playing channel adds
  // anything. When the data runs out a looping channel goes on from byte 0
  // within the same call; any other goes to state 4. An odd last byte of the
  // data is never played, and data without a whole sample stops the channel.
  void MixInto(i16* pBuffer, u32 size);
  // The same for the output buffer whose first sample is the output's
  // sample number outputSample: notes where what it mixed lies there.
  void MixInto(i16* pBuffer, u32 size, u64 outputSample);
  // The byte position being heard once the output has played `played`
  // samples: within the run that holds that sample (or has ended before
  // it), what of it was played; before every run, the first run's start;
  // without runs, the position itself. Never past what was mixed, and never
  // back while the output plays on (a looping sound wraps to 0).
  u32 GetHeardPositionBytes(u64 played);

  i32 GetGainShift() const { return m_gainShift.load(std::memory_order_relaxed); }
  // The gain shift that a gain gives (0..100; 7 for 0).
  static i32 GainToShift(i32 gain);

 private:
  // A stretch of the data mixed into consecutive samples of the output.
  struct OutputRun {
    u64 start = 0;    // the output sample of its first sample
    u32 pos = 0;      // the byte position of that sample in the data
    u32 samples = 0;  // how many (a looping sound wraps within a run)
  };
  // Enough for the buffers a device holds, with room to spare; the oldest
  // goes first.
  static constexpr u32 kOutputRuns = 4;

  u32 PlayableEnd() const;
  // Mixes, and returns how many samples of the data were mixed.
  u32 Mix(i16* pBuffer, u32 size);
  // The byte position `samples` samples on from pos, wrapping for a looping
  // sound and ending at the playable end for another.
  u32 Advance(u32 pos, u64 samples) const;
  void NoteRun(u64 outputSample, u32 pos, u32 samples);
  void ForgetRuns() { m_runCount = 0; }

  OutputRun m_runs[kOutputRuns];
  u32 m_runCount;
  std::atomic<u32> m_pos;
  u32 m_lastError;
  std::atomic<i32> m_gainShift;
};

#pragma once
// The sound channel: plays one block of signed 16-bit mono PCM by adding its
// samples into the output buffers that the platform's audio thread mixes.
//
// The gain is reduced to a right shift once, when it changes:
// shift = ((100 - gain) x 7) / 100, so 86..100 mix at full level, 72..85 at
// half, and so on down to 1..14 (shift 6); gain 0 mixes silence while the
// position still advances. Sums saturate at -32768..32767.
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

  i32 GetGainShift() const { return m_gainShift.load(std::memory_order_relaxed); }
  // The gain shift that a gain gives (0..100; 7 for 0).
  static i32 GainToShift(i32 gain);

 private:
  u32 PlayableEnd() const;

  std::atomic<u32> m_pos;
  u32 m_lastError;
  std::atomic<i32> m_gainShift;
};

/*
 * Plays a CMedia's 16-bit samples by adding them into the output buffer at a gain applied as a
 * right shift. The byte position m_pos is atomic and only ever even; Mix advances it, and the
 * position setters move it under the owner's lock. Each mix also records a run: which media bytes
 * went to which output samples. This lets the heard position be found later. Bit 0 of the loop
 * value makes playback wrap to the start.
 */
#include "CSoftwareChannel.h"

#include <algorithm>

#include "CMedia.h"
#include "Debug.h"

namespace {

constexpr std::memory_order kRelaxed = std::memory_order_relaxed;

// Sums are clamped to the 16-bit range instead of wrapping: 30000 + 10000 gives 32767.
inline i16 Saturate(i32 v) { return static_cast<i16>(std::clamp(v, -32768, 32767)); }

}  // namespace

// The error stays 1 until Prepare or a playback call succeeds with media present.
CSoftwareChannel::CSoftwareChannel() : m_runs{}, m_runCount(0), m_pos(0), m_lastError(1), m_gainShift(0) {}

CSoftwareChannel::~CSoftwareChannel() {
  Stop();
  OnPrepare();
}

// Gain 100 gives shift 0, 50 gives (50 x 7)/100 = 3, and 0 gives 7.
i32 CSoftwareChannel::GainToShift(i32 gain) {
  const i32 g = std::clamp(gain, 0, 100);
  return ((100 - g) * 7) / 100;
}

// The media size rounded down to whole 16-bit samples: 16001 bytes give 16000.
u32 CSoftwareChannel::PlayableEnd() const {
  return m_pMediaData != nullptr ? (m_pMediaData->GetSize() & ~1u) : 0;
}

bool CSoftwareChannel::Prepare() {
  OnPrepare();
  if (m_pMediaData == nullptr) {
    m_lastError = 1;
    return false;
  }
  m_lastError = 0;
  OnGainChanged();
  OnPitchChanged();
  OnPanChanged();
  return true;
}

// Playback restarts from byte 0, and the runs are forgotten so the heard position cannot refer to
// the earlier playback.
bool CSoftwareChannel::Play() {
  if (m_pMediaData == nullptr) {
    m_lastError = 1;
    return false;
  }
  CMediaObjectLock lock(this);
  m_pos.store(0, kRelaxed);
  ForgetRuns();
  SetState(State_Playing);
  m_lastError = 0;
  return true;
}

// The position is moved to the end, so later position reads report the end.
bool CSoftwareChannel::Stop() {
  if (m_pMediaData == nullptr) {
    m_lastError = 1;
    return false;
  }
  CMediaObjectLock lock(this);
  m_pos.store(PlayableEnd(), kRelaxed);
  SetState(State_Stopped);
  m_lastError = 0;
  return true;
}

bool CSoftwareChannel::Pause() {
  if (m_pMediaData == nullptr) {
    m_lastError = 1;
    return false;
  }
  CMediaObjectLock lock(this);
  SetState(State_Paused);
  m_lastError = 0;
  return true;
}

bool CSoftwareChannel::Resume() {
  if (m_pMediaData == nullptr) {
    m_lastError = 1;
    return false;
  }
  CMediaObjectLock lock(this);
  SetState(State_Playing);
  m_lastError = 0;
  return true;
}

bool CSoftwareChannel::Update(u32) { return false; }

// The position is made even and capped at the end, and the runs are forgotten so the heard
// position follows the jump.
bool CSoftwareChannel::SetPositionBytes(u32 bytes) {
  ASSERT(m_pMediaData);
  if (m_pMediaData == nullptr) return false;
  CMediaObjectLock lock(this);
  m_pos.store(std::min(PlayableEnd(), bytes & ~1u), kRelaxed);
  ForgetRuns();
  return true;
}

// At 16000 bytes a second, 250 ms gives byte 4000, capped at the playable end.
bool CSoftwareChannel::SetPositionMs(u32 ms) {
  ASSERT(m_pMediaData);
  if (m_pMediaData == nullptr) return false;
  const u64 bytes = std::min<u64>(PlayableEnd(), MsToBytes(ms));
  CMediaObjectLock lock(this);
  m_pos.store(static_cast<u32>(bytes) & ~1u, kRelaxed);
  ForgetRuns();
  return true;
}

bool CSoftwareChannel::GetPositionBytes(u32* out) {
  if (out == nullptr) return false;
  *out = m_pos.load(kRelaxed);
  return true;
}

bool CSoftwareChannel::GetPositionMs(u32* out) {
  if (out == nullptr) return false;
  *out = BytesToMs(m_pos.load(kRelaxed));
  return true;
}

bool CSoftwareChannel::OnGainChanged() {
  const i32 gain = GetGain();
  ASSERT(gain >= 0);
  ASSERT(gain <= 100);
  CMediaObjectLock lock(this);
  m_gainShift.store(GainToShift(gain), kRelaxed);
  return true;
}

bool CSoftwareChannel::OnPitchChanged() {
  ASSERT(m_pitch >= -100);
  ASSERT(m_pitch <= 100);
  return false;
}

bool CSoftwareChannel::OnPanChanged() {
  ASSERT(m_pan >= -100);
  ASSERT(m_pan <= 100);
  return false;
}

void CSoftwareChannel::MixInto(i16* pBuffer, u32 size) { Mix(pBuffer, size); }

// The position is read before mixing so the run records where this output started in the media.
void CSoftwareChannel::MixInto(i16* pBuffer, u32 size, u64 outputSample) {
  const u32 from = m_pos.load(kRelaxed);
  const u32 samples = Mix(pBuffer, size);
  if (samples > 0) NoteRun(outputSample, from, samples);
}

// When not looping, a position that reaches the end stays there. When looping, it wraps modulo the
// end: with end 16000, pos 15000 and 1000 samples, the target 17000 becomes 1000, or 16000 without
// the loop bit.
u32 CSoftwareChannel::Advance(u32 pos, u64 samples) const {
  const u32 end = PlayableEnd();
  const u64 to = pos + 2 * samples;
  if (to < end) return static_cast<u32>(to);
  if (end == 0) return 0;
  return (m_loop & 1) != 0 ? static_cast<u32>(to % end) : end;
}

// A run continues the last one when it begins at the next output sample and the next media byte.
// Otherwise a new run is appended, and the oldest run is dropped when the table is full.
void CSoftwareChannel::NoteRun(u64 outputSample, u32 pos, u32 samples) {
  if (m_runCount > 0) {
    OutputRun& last = m_runs[m_runCount - 1];
    if (last.start + last.samples == outputSample && Advance(last.pos, last.samples) == pos &&
        last.samples <= UINT32_MAX - samples) {
      last.samples += samples;
      return;
    }
  }
  if (m_runCount == kOutputRuns) {
    std::copy(m_runs + 1, m_runs + kOutputRuns, m_runs);
    --m_runCount;
  }
  m_runs[m_runCount++] = OutputRun{outputSample, pos, samples};
}

// Finds the newest run that started at or before the played sample and advances into it, stopping
// at the run's end. With no runs the answer is the mixed position; before every run it is the
// oldest run's start.
u32 CSoftwareChannel::GetHeardPositionBytes(u64 played) {
  CMediaObjectLock lock(this);
  if (m_runCount == 0) return m_pos.load(kRelaxed);
  for (u32 i = m_runCount; i-- > 0;) {
    const OutputRun& run = m_runs[i];
    if (run.start <= played) return Advance(run.pos, std::min<u64>(played - run.start, run.samples));
  }
  return m_runs[0].pos;
}

// Returns the number of samples mixed. Gain 0 adds nothing but still advances the position, so a
// silent sound keeps time. A looping sound wraps and keeps filling the same buffer.
u32 CSoftwareChannel::Mix(i16* pBuffer, u32 size) {
  ASSERT(pBuffer);
  ASSERT(size > 0);
  ASSERT((size & 1) == 0);
  if (pBuffer == nullptr || m_pMediaData == nullptr) return 0;
  if (GetState() != State_Playing) return 0;

  const u32 end = PlayableEnd();
  const i16* samples = reinterpret_cast<const i16*>(m_pMediaData->GetData());
  const i32 gain = GetGain();
  const i32 shift = m_gainShift.load(kRelaxed);
  u32 pos = m_pos.load(kRelaxed);
  u32 remaining = size & ~1u;
  i16* out = pBuffer;
  u32 state = State_Playing;
  u32 mixed = 0;

  while (remaining > 0 && state == State_Playing) {
    if (end == 0 || samples == nullptr) {
      // Not one whole sample: nothing can ever be played, not even by looping.
      pos = 0;
      state = State_Stopped;
      break;
    }
    ASSERT(pos <= m_pMediaData->GetSize());
    if (pos > end) pos = end;
    // The count is in samples: the smaller of the buffer space and the media left, halved.
    const u32 n = std::min(remaining, end - pos) >> 1;
    const i16* in = samples + (pos >> 1);
    if (gain >= 100) {
      for (u32 i = 0; i < n; ++i) out[i] = Saturate(static_cast<i32>(out[i]) + in[i]);
    } else if (gain > 0) {
      for (u32 i = 0; i < n; ++i) out[i] = Saturate(static_cast<i32>(out[i]) + (static_cast<i32>(in[i]) >> shift));
    }
    pos += n << 1;
    remaining -= n << 1;
    out += n;
    mixed += n;
    if (pos >= end) {
      if ((m_loop & 1) != 0) {
        pos = 0;
      } else {
        state = State_Stopped;
      }
    }
  }
  // The state is written only when it changed, so a sound that ends partway through a buffer is
  // marked stopped at its end position.
  m_pos.store(pos, kRelaxed);
  if (state != State_Playing) SetState(state);
  return mixed;
}

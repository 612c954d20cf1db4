/*
 * Stores the parameters shared by the player's sound channels and checks their ranges: gain, pitch
 * and pan as signed values, the playback position in bytes or milliseconds, and the sample format.
 * Each write is clamped by ClampParameter first, and then the matching On...Changed hook or
 * position setter runs. Byte and millisecond positions are converted through the format set by
 * SetFormat.
 */
#include "CAudioSource.h"

#include "CMedia.h"
#include "Debug.h"

namespace {

// Reads the u32 as signed before clamping, so a negative value passed through the unsigned
// interface clamps low: 0xFFFFFFF6 (-10) gives 0 for the gain range, and 150 gives 100.
u32 ClampSigned(u32 value, i32 lo, i32 hi) {
  const i32 v = static_cast<i32>(value);
  return static_cast<u32>(v < lo ? lo : (v > hi ? hi : v));
}

}  // namespace

// Until SetFormat runs, the format is 8000 Hz mono 16-bit, full gain and no media.
CAudioSource::CAudioSource()
    : m_pMediaData(nullptr),
      m_channels(1),
      m_rate(8000),
      m_bits(16),
      m_formatFlag(0),
      m_gain(100),
      m_pitch(0),
      m_pan(0) {}

CAudioSource::~CAudioSource() {}

// Ids above the millisecond position are refused before any clamping, so the default branch only
// ever sees the millisecond position.
bool CAudioSource::SetParameter(u32 id, u32 value) {
  if (id > Param_PositionMs) return false;
  ClampParameter(id, &value);
  switch (id) {
    case Param_Gain: {
      // The gain and its shift change together as far as the mixer can see.
      CMediaObjectLock lock(this);
      m_gain.store(static_cast<i32>(value), std::memory_order_relaxed);
      return OnGainChanged();
    }
    case Param_Pitch:
      m_pitch = static_cast<i32>(value);
      return OnPitchChanged();
    case Param_Pan:
      m_pan = static_cast<i32>(value);
      return OnPanChanged();
    case Param_PositionBytes:
      return SetPositionBytes(value);
    default:
      return SetPositionMs(value);
  }
}

bool CAudioSource::SetParameter3d(u32, Fixed) { return false; }

bool CAudioSource::SetParameterVector(u32, const Fixed*, u32) { return false; }

// Zeroes *out first, so an unknown id leaves 0 rather than whatever the caller held.
bool CAudioSource::GetParameter(u32 id, u32* out) {
  if (out == nullptr) return false;
  *out = 0;
  switch (id) {
    case Param_Gain:
      *out = static_cast<u32>(GetGain());
      return true;
    case Param_Pitch:
      *out = static_cast<u32>(m_pitch);
      return true;
    case Param_Pan:
      *out = static_cast<u32>(m_pan);
      return true;
    case Param_PositionBytes:
      return GetPositionBytes(out);
    case Param_PositionMs:
      return GetPositionMs(out);
    default:
      return false;
  }
}

bool CAudioSource::GetParameter3d(u32, Fixed*) { return false; }

bool CAudioSource::GetParameterVector(u32, Fixed*, u32) { return false; }

// The byte position is read as signed: a value with the top bit set becomes 0, and anything past
// the media size becomes the size (20000 becomes 16000 for 16000 bytes of media). The millisecond
// position is only kept non-negative here; the channel caps it later.
void CAudioSource::ClampParameter(u32 id, u32* value) {
  ASSERT(m_pMediaData);
  if (value == nullptr) return;
  switch (id) {
    case Param_Gain:
      *value = ClampSigned(*value, 0, 100);
      break;
    case Param_Pitch:
    case Param_Pan:
      *value = ClampSigned(*value, -100, 100);
      break;
    case Param_PositionBytes: {
      const u32 size = m_pMediaData != nullptr ? m_pMediaData->GetSize() : 0;
      if (static_cast<i32>(*value) < 0) {
        *value = 0;
      } else if (*value > size) {
        *value = size;
      }
      break;
    }
    case Param_PositionMs:
      if (static_cast<i32>(*value) < 0) *value = 0;
      break;
    default:
      break;
  }
}

void CAudioSource::ClampParameter3d(u32, Fixed*) {}

void CAudioSource::ClampParameterVector(u32, Fixed*, u32) {}

// Bytes per second are (bits/8) x channels x rate; at 8000 Hz mono 16-bit that is 16000, so 250 ms
// gives 4000 bytes.
u64 CAudioSource::MsToBytes(u32 ms) const {
  const u64 bytesPerSecond = static_cast<u64>(m_bits >> 3) * m_channels * m_rate;
  return static_cast<u64>(ms) * bytesPerSecond / 1000u;
}

// The inverse of MsToBytes, truncating; 4000 bytes at 16000 bytes a second give 250 ms. A format
// under 8 bits gives 0 instead of dividing by zero, and the result saturates at 0xFFFFFFFF.
u32 CAudioSource::BytesToMs(u32 bytes) const {
  const u64 bytesPerSecond = static_cast<u64>(m_bits >> 3) * m_channels * m_rate;
  if (bytesPerSecond == 0) return 0;
  const u64 ms = static_cast<u64>(bytes) * 1000u / bytesPerSecond;
  return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(ms);
}

u32 CAudioSource::GetMediaTag() const { return m_pMediaData != nullptr ? m_pMediaData->GetTag() : 0; }

// The media pointer set here is what the byte clamp, the tag and the channel's mixing read.
void CAudioSource::SetFormat(CMedia* media, u32 channels, u32 rate, u32 bits, u8 flag) {
  m_pMediaData = media;
  m_channels = channels;
  m_rate = rate;
  m_bits = bits;
  m_formatFlag = flag;
}

#pragma once
// A sound source: the PCM block it plays (not owned), its format and the
// parameters the game addresses by id.
//
//   id  meaning                   range after the clamp
//   0   gain                      0..100
//   1   pitch                     -100..100 (stored; no effect)
//   2   pan                       -100..100 (stored; no effect)
//   3   position in bytes         0..size of the media data
//   4   position in milliseconds  not below 0
//
// Ranges compare as signed 32-bit values.
#include <atomic>

#include "CMathFixed.h"
#include "CMediaObject.h"

class CMedia;

class CAudioSource : public CMediaObject {
 public:
  enum : u32 {
    Param_Gain = 0,
    Param_Pitch = 1,
    Param_Pan = 2,
    Param_PositionBytes = 3,
    Param_PositionMs = 4,
  };

  CAudioSource();
  ~CAudioSource() override;

  // Clamps the value, then stores it (gain, pitch, pan: followed by the hook
  // of that parameter, whose result is returned) or moves the position. Any
  // other id: false.
  virtual bool SetParameter(u32 id, u32 value);
  // No 3-D parameters or vectors here: false.
  virtual bool SetParameter3d(u32 id, Fixed value);
  virtual bool SetParameterVector(u32 id, const Fixed* values, u32 count);
  // Writes 0 to *out first; false for an unknown id.
  virtual bool GetParameter(u32 id, u32* out);
  virtual bool GetParameter3d(u32 id, Fixed* out);
  virtual bool GetParameterVector(u32 id, Fixed* out, u32 count);
  // Brings the value into the parameter's range in place (the assertion
  // "m_pMediaData" without media data: the position is then clamped to 0).
  virtual void ClampParameter(u32 id, u32* value);
  virtual void ClampParameter3d(u32 id, Fixed* value);
  virtual void ClampParameterVector(u32 id, Fixed* values, u32 count);

  virtual bool SetPositionBytes(u32 bytes) = 0;
  virtual bool SetPositionMs(u32 ms) = 0;
  virtual bool GetPositionBytes(u32* out) = 0;
  virtual bool GetPositionMs(u32* out) = 0;
  virtual bool OnPitchChanged() = 0;
  virtual bool OnGainChanged() = 0;
  virtual bool OnPanChanged() = 0;

  // Bytes per second = (bits >> 3) x channels x rate; both conversions
  // truncate (0 when the format gives no bytes per second).
  u64 MsToBytes(u32 ms) const;
  u32 BytesToMs(u32 bytes) const;
  // The mime key of the media data, 0 without media.
  u32 GetMediaTag() const;
  void SetFormat(CMedia* media, u32 channels, u32 rate, u32 bits, u8 flag);

  CMedia* GetMedia() const { return m_pMediaData; }
  u32 GetChannels() const { return m_channels; }
  u32 GetRate() const { return m_rate; }
  u32 GetBits() const { return m_bits; }
  i32 GetGain() const { return m_gain.load(std::memory_order_relaxed); }
  i32 GetPitch() const { return m_pitch; }
  i32 GetPan() const { return m_pan; }

 protected:
  CMedia* m_pMediaData;
  u32 m_channels;
  u32 m_rate;
  u32 m_bits;
  u8 m_formatFlag;
  std::atomic<i32> m_gain;  // read by the mixer
  i32 m_pitch;
  i32 m_pan;
};

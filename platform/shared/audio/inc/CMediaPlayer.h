#pragma once
// The portable half of the media player: two lists of running effects (sound
// channels and vibrations, both owned), the master volume 0..10 and the two
// enable switches. The platform binding derives from it, owns the output
// device and the vibrator, decides whether a new effect may start, and
// mixes the sound list into its output buffers on the audio thread.
//
// Threads: the UI thread calls every operation. The audio thread walks the
// sound list and calls CSoftwareChannel::MixInto while holding the player's
// critical section (Lock / Unlock); the sound list is linked and unlinked
// only under it, and a channel is deleted only after it has been unlinked,
// so the mixer never sees a deleted channel. The vibration list belongs to
// the UI thread alone.
//
// Positions: the binding mixes the output through MixOutput, which numbers
// the output's samples as they are mixed, and tells through
// GetOutputPosition how many of them the device has played. A sound's
// position (parameters 3 and 4) is then the position being heard, not the
// one mixed ahead of the device: what the device has played of it, never
// past what was mixed. A binding that cannot tell gives the mixed one.
#include "CLinkList.h"
#include "HostWin32.h"
#include "ICMediaPlayer.h"

class CSoftwareChannel;
class CVibration;

class CMediaPlayer : public ICMediaPlayer {
 public:
  // Stops every sound and vibration.
  ~CMediaPlayer() override;

  // On: opens the device, flag 1. Off: stops every effect of the kind,
  // closes the device, flag 0.
  void SetSoundEnabled(bool on) override;
  void SetVibrationEnabled(bool on) override;
  // volume = min(v, 10); then every channel recomputes its gain shift.
  void SetVolume(u8 volume) override;
  bool IsSoundEnabled() override { return m_soundEnabled != 0; }
  bool IsVibrationEnabled() override { return m_vibrationEnabled != 0; }
  u8 GetVolume() override { return m_volume; }
  bool CanSetSoundParameter(u32 id) override;
  bool CanSetListenerParameter(u32 id) override;
  bool CanGetSoundParameter(u32 id) override;
  bool CanGetListenerParameter(u32 id) override;
  // The sound operations find the channel by handle (FindSound) and hand the
  // call to it; false when no channel has that handle. There is no listener:
  // the listener operations return false.
  bool SetSoundParameter(u32 handle, u32 id, u32 value) override;
  bool SetListenerParameter(u32 id, u32 value) override;
  bool SetSound3dParameter(u32 handle, u32 id, Fixed value) override;
  bool SetListener3dParameter(u32 id, Fixed value) override;
  bool SetSoundVector(u32 handle, u32 id, const Fixed* values, u32 count) override;
  bool SetListenerVector(u32 id, const Fixed* values, u32 count) override;
  bool GetSoundParameter(u32 handle, u32 id, u32* out) override;
  bool GetListenerParameter(u32 id, u32* out) override;
  bool GetSound3dParameter(u32 handle, u32 id, Fixed* out) override;
  bool GetListener3dParameter(u32 id, Fixed* out) override;
  bool GetSoundVector(u32 handle, u32 id, Fixed* out, u32 count) override;
  bool GetListenerVector(u32 id, Fixed* out, u32 count) override;
  // Whether the sound with that handle (any sound for 0) is active: playing
  // or paused. A sound that ended by itself is no longer active, even before
  // the next tick removes it.
  bool IsSoundPlaying(u32 handle) override;
  bool IsSoundPaused(u32 handle) override;
  bool IsVibrating(u32 handle) override;
  bool IsVibrationPaused(u32 handle) override;
  // 0 when sound is disabled or data is NULL (the counter does not move),
  // or when no channel can be made or the binding refuses the start (the
  // counter has moved).
  u32 PlaySound(CMedia* data, u8 loop, u8 priority) override;
  // Stops, unlinks and deletes every matching sound (all for 0).
  void StopSound(u32 handle) override;
  void PauseSound(u32 handle) override;
  void ResumeSound(u32 handle) override;
  // 0 when vibration is disabled, the duration is 0 or the device has no
  // vibrator (the counter does not move), or when no object can be made or
  // the binding refuses the start (the counter has moved).
  u32 Vibrate(u32 durationMs, u8 priority) override;
  void StopVibration(u32 handle) override;
  void PauseVibration(u32 handle) override;
  void ResumeVibration(u32 handle) override;
  // Stops every effect and closes both devices; the switches keep their
  // values. Sounds stopped here do not come back.
  void Suspend() override;
  // Reopens the devices whose switch is on.
  void Resume() override;
  // Update.
  void Tick(u32 elapsedMs) override;

  virtual void ClampListenerParameter(u32 id, u32* value);
  virtual void ClampListener3dParameter(u32 id, Fixed* value);
  virtual void ClampListenerVector(u32 id, Fixed* values, u32 count);

  // One tick: every effect's own update, then the removal of those that
  // have stopped. Always false.
  bool Update(u32 elapsedMs);
  // The first channel with that handle; NULL for 0 or when there is none.
  CSoftwareChannel* FindSound(u32 handle);
  // Stops, unlinks and deletes every channel that plays this media.
  void StopSoundsOfMedia(const CMedia* media);
  bool IsSuspended() const { return m_suspended != 0; }
  u32 GetLastHandle() const { return m_lastHandle; }

  // The critical section between the UI thread and the mixer (recursive).
  void Lock();
  void Unlock();

  // The next bytes of the output (16-bit mono samples): the buffer cleared,
  // then every channel of the sound list added into it in list order. The
  // binding calls it on the audio thread for each buffer it hands to the
  // device, in the order they play.
  void MixOutput(i16* buffer, u32 bytes);

  CLinkList& GetSoundList() { return m_soundList; }
  CLinkList& GetVibrationList() { return m_vibrationList; }

 protected:
  CMediaPlayer();

  // Supplied by the platform binding.
  virtual bool OpenSoundDevice() = 0;
  virtual void CloseSoundDevice() = 0;
  virtual bool OpenVibrationDevice() = 0;
  virtual void CloseVibrationDevice() = 0;
  // Decide whether the new effect may start now and, if so, call its
  // Prepare and Play: true only when both succeed. On false the player
  // deletes the object.
  virtual bool StartSound(CSoftwareChannel* channel) = 0;
  virtual bool StartVibration(CVibration* vibration) = 0;
  // How many of the output's samples (numbered by MixOutput from 0) have
  // been played by now; never fewer than before. False when the binding
  // cannot tell.
  virtual bool GetOutputPosition(u64* played);

  // The next handle: the counter moves on by one and skips 0 when it wraps.
  u32 NextHandle();

  u8 m_soundEnabled;
  u8 m_vibrationEnabled;
  u8 m_volume;
  u32 m_lastHandle;
  CLinkList m_soundList;
  CLinkList m_vibrationList;
  u8 m_suspended;
  CRITICAL_SECTION m_criticalSection;
  // Samples of the output mixed so far (under the critical section).
  u64 m_outputSamples;
};

// Supplied by the platform binding: a new sound channel and a new vibration
// object (NULL when they cannot be allocated).
CSoftwareChannel* CreateSoundChannel();
CVibration* CreateVibration();

#pragma once
// The media-player service: the game plays sounds and starts vibrations
// through it and addresses each running effect afterwards by the handle it
// got back. Handles are u32 numbers from one counter shared by sounds and
// vibrations; 0 means "none" as a result and "every one" as an argument of
// the stop, pause, resume and query operations.
//
// Sound parameter ids: 0 gain (0..100), 1 pitch, 2 pan (-100..100, no
// effect), 3 position in bytes, 4 position in milliseconds.
#include "CMathFixed.h"
#include "CSingleton.h"
#include "SvTypes.h"

class CMedia;

constexpr u32 ClassId_ICMediaPlayer = StringToKey("ICMediaPlayer");
static_assert(ClassId_ICMediaPlayer == 0xF4F71410);

class ICMediaPlayer : public CSingleton {
 public:
  // The player of the singleton table, created through CreateMediaPlayer on
  // first use and cached in the application object. NULL without an
  // application object (or singleton table), or when it cannot be made.
  static ICMediaPlayer* GetInstance();
  // The player when one exists; never creates one.
  static ICMediaPlayer* Find();

  // Clears the application's cached pointer and leaves the singleton table.
  ~ICMediaPlayer() override;

  virtual void SetSoundEnabled(bool on) = 0;
  virtual void SetVibrationEnabled(bool on) = 0;
  // Master volume 0..10 (larger values give 10).
  virtual void SetVolume(u8 volume) = 0;
  virtual bool IsSoundEnabled() = 0;
  virtual bool IsVibrationEnabled() = 0;
  virtual u8 GetVolume() = 0;
  virtual bool CanSetSoundParameter(u32 id) = 0;
  virtual bool CanSetListenerParameter(u32 id) = 0;
  virtual bool CanGetSoundParameter(u32 id) = 0;
  virtual bool CanGetListenerParameter(u32 id) = 0;
  virtual bool SetSoundParameter(u32 handle, u32 id, u32 value) = 0;
  virtual bool SetListenerParameter(u32 id, u32 value) = 0;
  virtual bool SetSound3dParameter(u32 handle, u32 id, Fixed value) = 0;
  virtual bool SetListener3dParameter(u32 id, Fixed value) = 0;
  virtual bool SetSoundVector(u32 handle, u32 id, const Fixed* values, u32 count) = 0;
  virtual bool SetListenerVector(u32 id, const Fixed* values, u32 count) = 0;
  virtual bool GetSoundParameter(u32 handle, u32 id, u32* out) = 0;
  virtual bool GetListenerParameter(u32 id, u32* out) = 0;
  virtual bool GetSound3dParameter(u32 handle, u32 id, Fixed* out) = 0;
  virtual bool GetListener3dParameter(u32 id, Fixed* out) = 0;
  virtual bool GetSoundVector(u32 handle, u32 id, Fixed* out, u32 count) = 0;
  virtual bool GetListenerVector(u32 id, Fixed* out, u32 count) = 0;
  virtual bool IsSoundPlaying(u32 handle) = 0;
  virtual bool IsSoundPaused(u32 handle) = 0;
  virtual bool IsVibrating(u32 handle) = 0;
  virtual bool IsVibrationPaused(u32 handle) = 0;
  // The new sound's handle, 0 when it does not start.
  virtual u32 PlaySound(CMedia* data, u8 loop, u8 priority) = 0;
  virtual void StopSound(u32 handle) = 0;
  virtual void PauseSound(u32 handle) = 0;
  virtual void ResumeSound(u32 handle) = 0;
  // The new vibration's handle, 0 when it does not start.
  virtual u32 Vibrate(u32 durationMs, u8 priority) = 0;
  virtual void StopVibration(u32 handle) = 0;
  virtual void PauseVibration(u32 handle) = 0;
  virtual void ResumeVibration(u32 handle) = 0;
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  virtual void Tick(u32 elapsedMs) = 0;

 protected:
  ICMediaPlayer();
};

// Supplied by the platform binding: a new media player (NULL when it cannot
// be allocated).
ICMediaPlayer* CreateMediaPlayer();

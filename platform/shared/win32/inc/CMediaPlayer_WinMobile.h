#pragma once
// The media player on the phone: the portable player's sound list mixed
// into the wave-out device (8000 Hz, 16-bit mono PCM, two buffers of 1280
// bytes = 80 ms each, refilled whenever the device hands one back), and the
// rules for sounds and vibrations sharing the device.
//
// The device is opened by Tick (sound enabled, not suspended, and - on a
// device that is not Smartphone-class - no vibration running) and closed by
// CloseSoundDevice. The device callback runs on the audio thread and only
// mixes and queues; a write the device refuses there is flagged, and the
// next Tick on the UI thread closes the device and opens it again (closing
// from inside the callback would wait for the callback itself).
//
// The output's position is the device's (waveOutGetPosition, in samples)
// counted from the output sample that the device's first buffer began with.
// What was mixed but never played (handed back by the closing reset, or
// refused) is passed over: while the device is closed the position is all
// that was mixed, and a device opened anew starts after it, so the position
// never runs back.
#include <atomic>

#include "CMediaPlayer.h"
#include "HostWaveOut.h"

class CMediaPlayer_WinMobile : public CMediaPlayer {
 public:
  static constexpr u32 kBufferCount = 2;
  static constexpr u32 kBufferBytes = 1280;

  CMediaPlayer_WinMobile();
  // Stops every effect and closes the devices.
  ~CMediaPlayer_WinMobile() override;

  // The portable volume, then the device volume (ApplyVolume).
  void SetVolume(u8 volume) override;
  // Gain (0) and the positions (3, 4) are honoured; pitch and pan are not.
  bool CanSetSoundParameter(u32 id) override;
  bool CanGetSoundParameter(u32 id) override;
  // The portable update; then closes a device whose write failed, and opens
  // the device when it should be open.
  void Tick(u32 elapsedMs) override;

  // volume x 65535 / 10 into both halves of the device volume; false while
  // the device is closed (the assertion "m_volume <= 10" guards the level).
  bool ApplyVolume();
  bool IsOutputOpen() const { return m_isOpen.load() != 0; }
  // The wave-out device, NULL while closed.
  HWAVEOUT GetWaveOut() const { return m_hwo.load(); }

 protected:
  // Opens nothing: the next Tick opens the device.
  bool OpenSoundDevice() override { return true; }
  void CloseSoundDevice() override;
  bool OpenVibrationDevice() override { return true; }
  void CloseVibrationDevice() override {}
  bool StartSound(CSoftwareChannel* channel) override;
  bool StartVibration(CVibration* vibration) override;
  bool GetOutputPosition(u64* played) override;

 private:
  bool OpenWaveDevice();
  // Mixes and queues every buffer (all) or those the device handed back.
  void MixAndQueueBuffers(bool all);
  static void CALLBACK WaveOutProc(HWAVEOUT hwo, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);
  // The device services say Smartphone-class audio.
  static bool IsSmartphone();

  std::atomic<HWAVEOUT> m_hwo;
  std::atomic<u8> m_isOpen;
  std::atomic<u8> m_isClosing;
  std::atomic<u8> m_writeFailed;
  // The output sample the open device began with (UI thread).
  u64 m_deviceStart;
  WAVEHDR m_header[kBufferCount];
  alignas(4) u8 m_buffer[kBufferCount][kBufferBytes];
};

#pragma once
// Shared pieces of the audio tests: an application object with a singleton
// table, a device-services object with settable switches, a media player
// with scriptable device operations, a vibration that counts its device
// calls, and small PCM helpers.
#include <string>
#include <vector>

#include "CApp.h"
#include "CCore.h"
#include "CMedia.h"
#include "CMediaPlayer.h"
#include "CSoftwareChannel.h"
#include "CVibration.h"

class CAudioTestApp : public CApp {
 public:
  CAudioTestApp();
  ~CAudioTestApp() override;
  i32 Init() override { return 0; }
  void Shutdown() override {}
  void Tick() override {}
  void HandleEvent(u32, u32, u32) override {}
};

class CAudioTestCore : public CCore {
 public:
  CAudioTestCore(bool vibrator, bool smartphoneAudio) {
    m_vibrationSupported = vibrator;
    m_smartphoneAudio = smartphoneAudio;
    m_soundSupported = true;
  }
  void SetVibrator(bool on) { m_vibrationSupported = on; }
  void SetSmartphoneAudio(bool on) { m_smartphoneAudio = on; }
  void Exit() override {}
  bool OpenUrl(const char16_t*) override { return false; }
  bool CanOpenUrl() override { return false; }
  bool GetLanguage(CStrChar&) override { return false; }
  bool SetOrientation(i32) override { return false; }
  CStrWChar GetPlatformName() override { return CStrWChar(); }
  CStrWChar GetOSVersion() override { return CStrWChar(); }
};

// Counts device calls; every vibration ever made or deleted is counted too.
class CTestVibration : public CVibration {
 public:
  CTestVibration() { ++s_made; }
  ~CTestVibration() override { ++s_deleted; }
  bool Prepare() override { return true; }
  void OnPrepare() override {}
  bool Play() override;
  bool Stop() override;
  bool Pause() override;
  bool Resume() override;
  bool Update(u32 elapsedMs) override;
  u32 GetLastError() override { return 0; }

  static inline u32 s_made = 0;
  static inline u32 s_deleted = 0;
  static inline u32 s_deviceOn = 0;   // switch-on calls
  static inline u32 s_deviceOff = 0;  // switch-off calls
  static void ResetCounts() { s_made = s_deleted = s_deviceOn = s_deviceOff = 0; }
};

class CTestMediaPlayer : public CMediaPlayer {
 public:
  CTestMediaPlayer() = default;
  ~CTestMediaPlayer() override;

  bool OpenSoundDevice() override {
    ++m_openSound;
    return true;
  }
  void CloseSoundDevice() override { ++m_closeSound; }
  bool OpenVibrationDevice() override {
    ++m_openVibration;
    return true;
  }
  void CloseVibrationDevice() override { ++m_closeVibration; }
  bool StartSound(CSoftwareChannel* channel) override {
    ++m_startSound;
    return m_allowStart && channel->Prepare() && channel->Play();
  }
  bool StartVibration(CVibration* vibration) override {
    ++m_startVibration;
    return m_allowStart && vibration->Prepare() && vibration->Play();
  }

  // Mixes the next samples of the output the way the binding does.
  std::vector<i16> Mix(u32 samples);
  // The output's position as a device would tell it (m_outputPlayed), when
  // m_tellsPosition is set.
  bool GetOutputPosition(u64* played) override {
    if (!m_tellsPosition) return false;
    *played = m_outputPlayed;
    return true;
  }

  void SetLastHandle(u32 handle) { m_lastHandle = handle; }

  bool m_allowStart = true;
  bool m_tellsPosition = false;
  u64 m_outputPlayed = 0;
  u32 m_openSound = 0;
  u32 m_closeSound = 0;
  u32 m_openVibration = 0;
  u32 m_closeVibration = 0;
  u32 m_startSound = 0;
  u32 m_startVibration = 0;
};

// A CMedia holding the given samples as PCM.
CMedia* MakePcmMedia(const std::vector<i16>& samples);
// Little-endian bytes of samples.
std::vector<u8> SampleBytes(const std::vector<i16>& samples);

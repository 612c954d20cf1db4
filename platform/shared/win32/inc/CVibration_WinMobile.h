#pragma once
// A timed vibration on the phone's vibrator (the shell's vibrate and
// stop-vibration calls). A failed call leaves the state as it was and
// reports false.
#include "CVibration.h"
#include "HostWaveOut.h"

class CVibration_WinMobile : public CVibration {
 public:
  CVibration_WinMobile();
  // Switches the vibrator off when this vibration still runs it.
  ~CVibration_WinMobile() override;

  bool Prepare() override { return true; }
  void OnPrepare() override {}
  // Vibrator on until stopped; elapsed 0, state 1.
  bool Play() override;
  // Vibrator off, state 4.
  bool Stop() override;
  // Vibrator off, state 2 (elapsed kept).
  bool Pause() override;
  // Vibrator on, state 1 (elapsed kept).
  bool Resume() override;
  // While playing: elapsed += ms; once it exceeds the duration, Stop. True.
  bool Update(u32 elapsedMs) override;
  // The shell's last result (0 = success).
  u32 GetLastError() override { return m_lastResult; }

 private:
  bool On();
  bool Off();

  u32 m_lastResult;
};

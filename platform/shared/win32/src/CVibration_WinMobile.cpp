/*
 * Drives the device vibrator and keeps the base class's play state in step with it. A state
 * changes only when the system call returned 0. Update stops playback once the summed elapsed time
 * passes m_duration, and Pause keeps that sum for Resume.
 */
#include "CVibration_WinMobile.h"

CVibration_WinMobile::CVibration_WinMobile() : m_lastResult(0) {}

CVibration_WinMobile::~CVibration_WinMobile() {
  if (GetState() == State_Playing) Off();
}

bool CVibration_WinMobile::On() {
  // Vibrates until stopped; the length of play is enforced by Update, not here.
  m_lastResult = static_cast<u32>(::Vibrate(0, nullptr, TRUE, INFINITE));
  return m_lastResult == 0;
}

bool CVibration_WinMobile::Off() {
  m_lastResult = static_cast<u32>(::VibrateStop());
  return m_lastResult == 0;
}

bool CVibration_WinMobile::Play() {
  if (!On()) return false;
  m_elapsed = 0;
  SetState(State_Playing);
  return true;
}

bool CVibration_WinMobile::Stop() {
  if (!Off()) return false;
  SetState(State_Stopped);
  return true;
}

bool CVibration_WinMobile::Pause() {
  if (!Off()) return false;
  SetState(State_Paused);
  return true;
}

bool CVibration_WinMobile::Resume() {
  if (!On()) return false;
  SetState(State_Playing);
  return true;
}

bool CVibration_WinMobile::Update(u32 elapsedMs) {
  if (GetState() == State_Playing) {
    m_elapsed += elapsedMs;
    if (m_elapsed > m_duration) Stop();
  }
  return true;
}

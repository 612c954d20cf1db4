#include "CMediaPlayer_WinMobile.h"

#include <cstring>

#include "CCore.h"
#include "CSoftwareChannel.h"
#include "CVibration.h"
#include "Debug.h"

CMediaPlayer_WinMobile::CMediaPlayer_WinMobile()
    : m_hwo(nullptr),
      m_isOpen(0),
      m_isClosing(0),
      m_writeFailed(0),
      m_deviceStart(0),
      m_header{},
      m_buffer{} {}

CMediaPlayer_WinMobile::~CMediaPlayer_WinMobile() {
  StopSound(0);
  StopVibration(0);
  CloseSoundDevice();
  CloseVibrationDevice();
}

bool CMediaPlayer_WinMobile::IsSmartphone() {
  const CCore* core = CCore::GetInstance();
  return core != nullptr && core->IsSmartphoneAudio();
}

void CMediaPlayer_WinMobile::SetVolume(u8 volume) {
  CMediaPlayer::SetVolume(volume);
  ApplyVolume();
}

bool CMediaPlayer_WinMobile::CanSetSoundParameter(u32 id) { return id == 0 || id == 3 || id == 4; }

bool CMediaPlayer_WinMobile::CanGetSoundParameter(u32 id) { return id == 0 || id == 3 || id == 4; }

bool CMediaPlayer_WinMobile::ApplyVolume() {
  ASSERT(m_volume <= 10);
  const HWAVEOUT hwo = m_hwo.load();
  if (hwo == nullptr) return false;
  const DWORD v = static_cast<DWORD>(m_volume) * 65535u / 10u;
  return waveOutSetVolume(hwo, (v & 0xFFFF) | ((v & 0xFFFF) << 16)) == MMSYSERR_NOERROR;
}

void CMediaPlayer_WinMobile::Tick(u32 elapsedMs) {
  CMediaPlayer::Tick(elapsedMs);
  if (m_writeFailed.load() != 0) {
    // The device refused a buffer: close it here, on the UI thread, and
    // open it again below.
    CloseSoundDevice();
  }
  if (IsSuspended() || !IsSoundEnabled() || IsOutputOpen()) return;
  // Without Smartphone-class audio the output and the vibrator do not run
  // together: the output waits for the last vibration to end.
  if (!IsSmartphone() && m_vibrationList.GetCount() > 0) return;
  OpenWaveDevice();
}

bool CMediaPlayer_WinMobile::OpenWaveDevice() {
  std::memset(m_header, 0, sizeof(m_header));
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = 8000;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = 16000;
  format.cbSize = 0;
  // The device's first buffer is the next one mixed.
  Lock();
  m_deviceStart = m_outputSamples;
  Unlock();
  HWAVEOUT hwo = nullptr;
  if (waveOutOpen(&hwo, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(&CMediaPlayer_WinMobile::WaveOutProc),
                  reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR) {
    return false;
  }
  m_hwo = hwo;
  bool ok = ApplyVolume();
  for (u32 i = 0; i < kBufferCount && ok; ++i) {
    m_header[i].lpData = reinterpret_cast<LPSTR>(m_buffer[i]);
    m_header[i].dwBufferLength = kBufferBytes;
    m_header[i].dwFlags = 0;
    ok = waveOutPrepareHeader(hwo, &m_header[i], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
  }
  if (!ok) {
    CloseSoundDevice();
    return false;
  }
  m_isOpen = 1;
  MixAndQueueBuffers(true);
  return true;
}

void CMediaPlayer_WinMobile::CloseSoundDevice() {
  const HWAVEOUT hwo = m_hwo.load();
  if (hwo != nullptr) {
    m_isClosing = 1;
    waveOutReset(hwo);
    for (u32 i = 0; i < kBufferCount; ++i) waveOutUnprepareHeader(hwo, &m_header[i], sizeof(WAVEHDR));
    waveOutClose(hwo);
    m_hwo = nullptr;
  }
  m_isClosing = 0;
  m_isOpen = 0;
  m_writeFailed = 0;
}

void CMediaPlayer_WinMobile::MixAndQueueBuffers(bool all) {
  // The section is held across the flags, the mix and the write, so the UI
  // thread (opening) and the audio thread (refilling) never work on the
  // buffers at once.
  Lock();
  const HWAVEOUT hwo = m_hwo.load();
  for (u32 i = 0; i < kBufferCount && hwo != nullptr; ++i) {
    if (!all && (m_header[i].dwFlags & WHDR_DONE) == 0) continue;
    MixOutput(reinterpret_cast<i16*>(m_buffer[i]), kBufferBytes);
    m_header[i].dwFlags = WHDR_PREPARED;
    if (waveOutWrite(hwo, &m_header[i], sizeof(WAVEHDR)) != MMSYSERR_NOERROR) {
      // Closing here could be inside the device callback, which the close
      // would wait for: the next Tick closes instead.
      m_writeFailed = 1;
      break;
    }
  }
  Unlock();
}

bool CMediaPlayer_WinMobile::GetOutputPosition(u64* played) {
  if (played == nullptr) return false;
  const HWAVEOUT hwo = m_hwo.load();
  MMTIME time{};
  time.wType = TIME_SAMPLES;
  const bool told = hwo != nullptr && waveOutGetPosition(hwo, &time, sizeof(time)) == MMSYSERR_NOERROR &&
                    time.wType == TIME_SAMPLES;
  Lock();
  const u64 all = m_outputSamples;
  Unlock();
  if (!told) {
    *played = all;
    return true;
  }
  const u64 mixed = all - m_deviceStart;
  // The device counts in 32 bits: its count is the one nearest below what
  // was mixed for it.
  const u32 behind = static_cast<u32>(mixed) - time.u.sample;
  *played = m_deviceStart + (behind <= mixed ? mixed - behind : 0);
  return true;
}

void CALLBACK CMediaPlayer_WinMobile::WaveOutProc(HWAVEOUT, UINT msg, DWORD_PTR instance, DWORD_PTR, DWORD_PTR) {
  CMediaPlayer_WinMobile* self = reinterpret_cast<CMediaPlayer_WinMobile*>(instance);
  if (msg != WOM_DONE || self == nullptr) return;
  ASSERT_TEXT(self->m_hwo.load() != nullptr, "hwo = m_hwo");
  if (self->m_isClosing.load() != 0 || self->m_writeFailed.load() != 0) return;
  self->MixAndQueueBuffers(false);
}

bool CMediaPlayer_WinMobile::StartSound(CSoftwareChannel* channel) {
  if (channel == nullptr) return false;
  if (!IsSoundPlaying(0) && IsVibrating(0) && !IsSmartphone()) {
    // The output and the vibrator take turns: a sound that is not more
    // important (a larger priority value is less important) than the
    // oldest vibration stops the vibrations; a less important one waits.
    const CVibration* oldest = static_cast<const CVibration*>(m_vibrationList.GetTail());
    if (oldest != nullptr && channel->GetPriority() > oldest->GetPriority()) return false;
    StopVibration(0);
  }
  return channel->Prepare() && channel->Play();
}

bool CMediaPlayer_WinMobile::StartVibration(CVibration* vibration) {
  if (vibration == nullptr) return false;
  if (!IsSoundPlaying(0)) {
    if (IsVibrating(0)) return false;
  } else if (!IsSmartphone()) {
    // The mirror of the sound rule: a vibration gives way to any playing
    // sound that is more important; otherwise the sounds stop and the output
    // closes for it.
    for (CLinkListNode* n = m_soundList.GetHead(); n != nullptr; n = n->GetNext()) {
      const CSoftwareChannel* channel = static_cast<const CSoftwareChannel*>(n);
      if (channel->IsActive() && channel->GetPriority() < vibration->GetPriority()) return false;
    }
    StopSound(0);
    CloseSoundDevice();
  }
  return vibration->Prepare() && vibration->Play();
}

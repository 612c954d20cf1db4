/*
 * Implements the test doubles declared in AudioTestSupport.h. The application builds its own
 * singleton table and installs itself as the instance. The vibration counts switch-on and
 * switch-off calls, and Update stops it once it has played past its duration. MakePcmMedia turns
 * samples into little-endian bytes and loads them as PCM media through a memory stream.
 */
#include "AudioTestSupport.h"

#include <cstring>
#include <new>

#include "CArrayInputStream.h"
#include "CHash.h"

CAudioTestApp::CAudioTestApp() {
  CHash* table = new CHash();
  table->Init(16, 8, true);
  m_singletonTable = table;
  SetInstance(this);
}

// ~CApp deletes the singletons (the player among them) and the table.
CAudioTestApp::~CAudioTestApp() {}

bool CTestVibration::Play() {
  ++s_deviceOn;
  m_elapsed = 0;
  SetState(State_Playing);
  return true;
}

bool CTestVibration::Stop() {
  ++s_deviceOff;
  SetState(State_Stopped);
  return true;
}

bool CTestVibration::Pause() {
  ++s_deviceOff;
  SetState(State_Paused);
  return true;
}

bool CTestVibration::Resume() {
  ++s_deviceOn;
  SetState(State_Playing);
  return true;
}

bool CTestVibration::Update(u32 elapsedMs) {
  if (GetState() == State_Playing) {
    m_elapsed += elapsedMs;
    // The test is strictly greater, so an elapsed time equal to the duration still plays.
    if (m_elapsed > m_duration) Stop();
  }
  return true;
}

CTestMediaPlayer::~CTestMediaPlayer() {
  StopSound(0);
  StopVibration(0);
}

std::vector<i16> CTestMediaPlayer::Mix(u32 samples) {
  // Every sample starts at 1, so any sample MixOutput leaves unwritten shows up as 1 rather than
  // silence.
  std::vector<i16> buffer(samples, 1);
  // MixOutput takes a byte count, 2 per 16-bit sample.
  MixOutput(buffer.data(), samples * 2);
  return buffer;
}

std::vector<u8> SampleBytes(const std::vector<i16>& samples) {
  std::vector<u8> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    const u16 v = static_cast<u16>(samples[i]);
    bytes[2 * i] = static_cast<u8>(v & 0xFF);
    bytes[2 * i + 1] = static_cast<u8>(v >> 8);
  }
  return bytes;
}

CMedia* MakePcmMedia(const std::vector<i16>& samples) {
  std::vector<u8> bytes = SampleBytes(samples);
  CArrayInputStream in;
  in.Open(bytes.data(), static_cast<u32>(bytes.size()));
  CMedia* media = new CMedia();
  media->Load(&in, MimeKey_Pcm);
  return media;
}

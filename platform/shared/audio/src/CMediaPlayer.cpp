/*
 * Runs the media player in software. Sounds and vibrations each sit in their own linked list and
 * are found by handle. MixOutput sums every sound channel into the output buffer while holding the
 * critical section. Every change to the sound list is made under that same lock, so mixing never
 * walks a list that is being changed. The vibration list is changed without the lock. Tick drives
 * Update, which advances each object and deletes those that are neither active nor paused. Opening
 * and closing devices and creating and starting objects are left to the device hooks.
 */
#include "CMediaPlayer.h"

#include <cstring>

#include "CCore.h"
#include "CMedia.h"
#include "CSoftwareChannel.h"
#include "CVibration.h"
#include "Debug.h"

namespace {

// These casts rely on the sound list holding only channels and the vibration list holding only
// vibrations.
inline CSoftwareChannel* AsChannel(CLinkListNode* node) { return static_cast<CSoftwareChannel*>(node); }
inline CVibration* AsVibration(CLinkListNode* node) { return static_cast<CVibration*>(node); }

// Handle 0 matches every object, which is how 0 means "every one" for the stop, pause, resume and
// query loops.
inline bool Matches(const CMediaObject* object, u32 handle) { return handle == 0 || object->GetHandle() == handle; }

}  // namespace

// Sound and vibration stay disabled until their Set...Enabled call opens the device.
CMediaPlayer::CMediaPlayer()
    : m_soundEnabled(0),
      m_vibrationEnabled(0),
      m_volume(0),
      m_lastHandle(0),
      m_suspended(0),
      m_criticalSection{},
      m_outputSamples(0) {
  InitializeCriticalSection(&m_criticalSection);
}

// Every object is stopped before the critical section is deleted, because StopSound locks it.
CMediaPlayer::~CMediaPlayer() {
  StopSound(0);
  StopVibration(0);
  DeleteCriticalSection(&m_criticalSection);
}

void CMediaPlayer::Lock() { EnterCriticalSection(&m_criticalSection); }

void CMediaPlayer::Unlock() { LeaveCriticalSection(&m_criticalSection); }

// The buffer is cleared and each channel adds its samples on top. The sample counter advances by
// bytes/2, because samples are 16-bit: 1024 bytes advance it by 512. The count is the
// output-sample start each channel records for this run.
void CMediaPlayer::MixOutput(i16* buffer, u32 bytes) {
  if (buffer == nullptr) return;
  Lock();
  std::memset(buffer, 0, bytes);
  for (CLinkListNode* n = m_soundList.GetHead(); n != nullptr; n = n->GetNext()) {
    AsChannel(n)->MixInto(buffer, bytes, m_outputSamples);
  }
  m_outputSamples += bytes / 2;
  Unlock();
}

// Without an output position, GetSoundParameter always falls back to the position the mixer has
// reached.
bool CMediaPlayer::GetOutputPosition(u64*) { return false; }

// After 0xFFFFFFFF the counter skips 0 and goes to 1, so 0 stays free for "none".
u32 CMediaPlayer::NextHandle() {
  ++m_lastHandle;
  if (m_lastHandle == 0) ++m_lastHandle;
  return m_lastHandle;
}

// Disabling stops and deletes every sound before the device closes.
void CMediaPlayer::SetSoundEnabled(bool on) {
  if (on) {
    OpenSoundDevice();
    m_soundEnabled = 1;
  } else {
    StopSound(0);
    CloseSoundDevice();
    m_soundEnabled = 0;
  }
}

void CMediaPlayer::SetVibrationEnabled(bool on) {
  if (on) {
    OpenVibrationDevice();
    m_vibrationEnabled = 1;
  } else {
    StopVibration(0);
    CloseVibrationDevice();
    m_vibrationEnabled = 0;
  }
}

// Values above 10 become 10, for example 15 becomes 10. Each channel then recomputes its gain
// shift.
void CMediaPlayer::SetVolume(u8 volume) {
  m_volume = volume > 10 ? 10 : volume;
  for (CLinkListNode* n = m_soundList.GetHead(); n != nullptr; n = n->GetNext()) AsChannel(n)->OnGainChanged();
}

bool CMediaPlayer::CanSetSoundParameter(u32) { return false; }
bool CMediaPlayer::CanSetListenerParameter(u32) { return false; }
bool CMediaPlayer::CanGetSoundParameter(u32) { return false; }
bool CMediaPlayer::CanGetListenerParameter(u32) { return false; }

// FindSound gives null for handle 0, so the per-sound setters and getters act on a single sound
// only.
bool CMediaPlayer::SetSoundParameter(u32 handle, u32 id, u32 value) {
  CSoftwareChannel* channel = FindSound(handle);
  return channel != nullptr && channel->SetParameter(id, value);
}

bool CMediaPlayer::SetListenerParameter(u32, u32) { return false; }

bool CMediaPlayer::SetSound3dParameter(u32 handle, u32 id, Fixed value) {
  CSoftwareChannel* channel = FindSound(handle);
  return channel != nullptr && channel->SetParameter3d(id, value);
}

bool CMediaPlayer::SetListener3dParameter(u32, Fixed) { return false; }

bool CMediaPlayer::SetSoundVector(u32 handle, u32 id, const Fixed* values, u32 count) {
  CSoftwareChannel* channel = FindSound(handle);
  return channel != nullptr && channel->SetParameterVector(id, values, count);
}

bool CMediaPlayer::SetListenerVector(u32, const Fixed*, u32) { return false; }

// When the output can report how much it has played, a position query answers with the position
// heard rather than the position mixed. Mixing runs ahead of the output by its buffering.
bool CMediaPlayer::GetSoundParameter(u32 handle, u32 id, u32* out) {
  CSoftwareChannel* channel = FindSound(handle);
  if (channel == nullptr) {
    // No sound has that handle: the caller reads 0, never a stale value.
    if (out != nullptr) *out = 0;
    return false;
  }
  // The position heard, where the output can tell what it has played.
  u64 played = 0;
  if ((id == CAudioSource::Param_PositionBytes || id == CAudioSource::Param_PositionMs) && out != nullptr &&
      GetOutputPosition(&played)) {
    const u32 bytes = channel->GetHeardPositionBytes(played);
    *out = id == CAudioSource::Param_PositionBytes ? bytes : channel->BytesToMs(bytes);
    return true;
  }
  return channel->GetParameter(id, out);
}

bool CMediaPlayer::GetListenerParameter(u32, u32*) { return false; }

bool CMediaPlayer::GetSound3dParameter(u32 handle, u32 id, Fixed* out) {
  CSoftwareChannel* channel = FindSound(handle);
  return channel != nullptr && channel->GetParameter3d(id, out);
}

bool CMediaPlayer::GetListener3dParameter(u32, Fixed*) { return false; }

bool CMediaPlayer::GetSoundVector(u32 handle, u32 id, Fixed* out, u32 count) {
  CSoftwareChannel* channel = FindSound(handle);
  return channel != nullptr && channel->GetParameterVector(id, out, count);
}

bool CMediaPlayer::GetListenerVector(u32, Fixed*, u32) { return false; }

// This is true when any matching sound is active; with handle 0, when any sound at all is.
bool CMediaPlayer::IsSoundPlaying(u32 handle) {
  for (CLinkListNode* n = m_soundList.GetHead(); n != nullptr; n = n->GetNext()) {
    if (Matches(AsChannel(n), handle) && AsChannel(n)->IsActive()) return true;
  }
  return false;
}

bool CMediaPlayer::IsSoundPaused(u32 handle) {
  for (CLinkListNode* n = m_soundList.GetHead(); n != nullptr; n = n->GetNext()) {
    if (Matches(AsChannel(n), handle) && AsChannel(n)->IsPaused()) return true;
  }
  return false;
}

bool CMediaPlayer::IsVibrating(u32 handle) {
  for (CLinkListNode* n = m_vibrationList.GetHead(); n != nullptr; n = n->GetNext()) {
    if (Matches(AsVibration(n), handle) && AsVibration(n)->IsActive()) return true;
  }
  return false;
}

bool CMediaPlayer::IsVibrationPaused(u32 handle) {
  for (CLinkListNode* n = m_vibrationList.GetHead(); n != nullptr; n = n->GetNext()) {
    if (Matches(AsVibration(n), handle) && AsVibration(n)->IsPaused()) return true;
  }
  return false;
}

// The handle is taken before the channel exists, so a channel that cannot be made or started uses
// up a number. The channel joins the list under the lock only after StartSound succeeds. A channel
// that fails to start is deleted and the call returns 0.
u32 CMediaPlayer::PlaySound(CMedia* data, u8 loop, u8 priority) {
  if (m_soundEnabled == 0 || data == nullptr) return 0;
  const u32 handle = NextHandle();
  CSoftwareChannel* channel = CreateSoundChannel();
  if (channel == nullptr) return 0;
  channel->SetInfo(this, handle, loop, priority);
  channel->SetFormat(data, kMediaChannels, kMediaFrequency, kMediaBitRate, 0);
  if (!StartSound(channel)) {
    delete channel;
    return 0;
  }
  Lock();
  m_soundList.AddHead(channel);
  Unlock();
  return handle;
}

// The next node is saved before the channel is deleted. Only the Remove call holds the lock, so
// the mixer never sees a half-removed node. The channel itself is deleted after the lock is
// released.
void CMediaPlayer::StopSound(u32 handle) {
  CLinkListNode* next = nullptr;
  for (CLinkListNode* n = m_soundList.GetHead(); n != nullptr; n = next) {
    next = n->GetNext();
    CSoftwareChannel* channel = AsChannel(n);
    if (!Matches(channel, handle)) continue;
    channel->Stop();
    Lock();
    m_soundList.Remove(channel);
    Unlock();
    delete channel;
  }
}

void CMediaPlayer::PauseSound(u32 handle) {
  for (CLinkListNode* n = m_soundList.GetHead(); n != nullptr; n = n->GetNext()) {
    if (Matches(AsChannel(n), handle)) AsChannel(n)->Pause();
  }
}

void CMediaPlayer::ResumeSound(u32 handle) {
  for (CLinkListNode* n = m_soundList.GetHead(); n != nullptr; n = n->GetNext()) {
    if (Matches(AsChannel(n), handle)) AsChannel(n)->Resume();
  }
}

// Returns 0 while vibration is disabled, for a zero duration, or when there is no core or it
// cannot vibrate. The loop flag is always 0 for vibrations.
u32 CMediaPlayer::Vibrate(u32 durationMs, u8 priority) {
  CCore* core = CCore::GetInstance();
  if (m_vibrationEnabled == 0 || durationMs == 0 || core == nullptr || !core->IsVibrationSupported()) return 0;
  const u32 handle = NextHandle();
  CVibration* vibration = CreateVibration();
  if (vibration == nullptr) return 0;
  vibration->SetInfo(this, handle, 0, priority);
  vibration->SetDuration(durationMs);
  if (!StartVibration(vibration)) {
    delete vibration;
    return 0;
  }
  m_vibrationList.AddHead(vibration);
  return handle;
}

void CMediaPlayer::StopVibration(u32 handle) {
  CLinkListNode* next = nullptr;
  for (CLinkListNode* n = m_vibrationList.GetHead(); n != nullptr; n = next) {
    next = n->GetNext();
    CVibration* vibration = AsVibration(n);
    if (!Matches(vibration, handle)) continue;
    vibration->Stop();
    m_vibrationList.Remove(vibration);
    delete vibration;
  }
}

void CMediaPlayer::PauseVibration(u32 handle) {
  for (CLinkListNode* n = m_vibrationList.GetHead(); n != nullptr; n = n->GetNext()) {
    if (Matches(AsVibration(n), handle)) AsVibration(n)->Pause();
  }
}

void CMediaPlayer::ResumeVibration(u32 handle) {
  for (CLinkListNode* n = m_vibrationList.GetHead(); n != nullptr; n = n->GetNext()) {
    if (Matches(AsVibration(n), handle)) AsVibration(n)->Resume();
  }
}

// The enabled flags are left as they are, so Resume can reopen exactly the devices that were open.
void CMediaPlayer::Suspend() {
  m_suspended = 1;
  StopSound(0);
  StopVibration(0);
  CloseSoundDevice();
  CloseVibrationDevice();
}

// Reapplies the saved settings: an enabled device is reopened, and a disabled one goes through the
// disable path again.
void CMediaPlayer::Resume() {
  SetSoundEnabled(m_soundEnabled != 0);
  SetVibrationEnabled(m_vibrationEnabled != 0);
  m_suspended = 0;
}

void CMediaPlayer::Tick(u32 elapsedMs) { Update(elapsedMs); }

void CMediaPlayer::ClampListenerParameter(u32, u32*) {}
void CMediaPlayer::ClampListener3dParameter(u32, Fixed*) {}
void CMediaPlayer::ClampListenerVector(u32, Fixed*, u32) {}

// Objects stay in their lists while playing or paused. Any other state means the object is
// finished, and it is removed and deleted. The result is always false.
bool CMediaPlayer::Update(u32 elapsedMs) {
  CLinkListNode* next = nullptr;
  for (CLinkListNode* n = m_soundList.GetHead(); n != nullptr; n = next) {
    next = n->GetNext();
    CSoftwareChannel* channel = AsChannel(n);
    channel->Update(elapsedMs);
    if (channel->IsActive() || channel->IsPaused()) continue;
    Lock();
    m_soundList.Remove(channel);
    Unlock();
    delete channel;
  }
  for (CLinkListNode* n = m_vibrationList.GetHead(); n != nullptr; n = next) {
    next = n->GetNext();
    CVibration* vibration = AsVibration(n);
    vibration->Update(elapsedMs);
    if (vibration->IsActive() || vibration->IsPaused()) continue;
    m_vibrationList.Remove(vibration);
    delete vibration;
  }
  return false;
}

// Handle 0 never finds a sound, so the single-sound operations cannot act on all of them.
CSoftwareChannel* CMediaPlayer::FindSound(u32 handle) {
  if (handle == 0) return nullptr;
  for (CLinkListNode* n = m_soundList.GetHead(); n != nullptr; n = n->GetNext()) {
    if (AsChannel(n)->GetHandle() == handle) return AsChannel(n);
  }
  return nullptr;
}

// Sounds are matched by their media pointer, so every channel mixing this media is stopped and
// deleted before the caller frees its samples.
void CMediaPlayer::StopSoundsOfMedia(const CMedia* media) {
  if (media == nullptr) return;
  CLinkListNode* next = nullptr;
  for (CLinkListNode* n = m_soundList.GetHead(); n != nullptr; n = next) {
    next = n->GetNext();
    CSoftwareChannel* channel = AsChannel(n);
    if (channel->GetMedia() != media) continue;
    channel->Stop();
    Lock();
    m_soundList.Remove(channel);
    Unlock();
    delete channel;
  }
}

// Wave-out output and the vibrator: see HostWaveOut.h.
#include "HostWaveOut.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Debug.h"
#include "HostInternal.h"

namespace host {

namespace {

struct Device {
  uptr id = 0;
  WAVEFORMATEX format{};
  LPWAVECALLBACK callback = nullptr;
  DWORD_PTR instance = 0;

  // The queue: guarded by queueMutex (short holds, taken by waveOutWrite).
  std::mutex queueMutex;
  std::deque<WAVEHDR*> queue;
  u32 offset = 0;  // bytes of the head already played
  std::atomic<u32> volume{0xFFFFFFFFu};
  // Bytes of the written buffers played since the open or the last reset;
  // the sdl device: taken by its callbacks, those before the last one, and
  // its position between them.
  u64 played = 0;
  // Every byte played out, silence included (guarded by queueMutex).
  u64 passed = 0;
  u64 playedBeforeCallback = 0;
  u64 callbackAtMs = 0;
  PullPosition heard;

  // Held while buffers are played and handed back, and by reset and close,
  // which so wait for a callback in progress.
  std::mutex deliveryMutex;
  std::atomic<std::thread::id> deliveringThread{};

  // The null device. Its thread alone moves startMs and consumed.
  std::thread thread;
  std::atomic<bool> stop{false};
  std::atomic<u64> startMs{0};
  u64 consumed = 0;
  // The host clock at which the null device last found nothing left to play
  // (guarded by g_paceMutex).
  u64 caughtUpAt = 0;

  // The sdl device (0: the null device plays).
  SDL_AudioDeviceID sdlDevice = 0;
};

std::mutex g_devicesMutex;
std::map<uptr, Device*> g_devices;
uptr g_nextDevice = 0x5A000;

std::atomic<u64> g_played{0};
// The longest silence put in the WAVE file for time the output was closed
// (an hour of 8 kHz 16-bit mono; beyond, the file just goes on).
constexpr u64 kMaxWavGapBytes = 16000ull * 3600;
std::atomic<u32> g_failWrites{0};

// Pacing of the null devices. A device thread waits on g_paceWake for the
// clock to move; when it has played everything due it records the time in
// caughtUpAt and signals g_paceCaughtUp. Taken before g_devicesMutex, never
// after it.
std::mutex g_paceMutex;
std::condition_variable g_paceWake;
std::condition_variable g_paceCaughtUp;
// Set on the null devices' own threads, which must never wait for themselves.
thread_local bool t_onDeviceThread = false;

// The WAVE file of everything played.
struct WavSink {
  std::mutex mutex;
  bool pathResolved = false;
  std::string path;
  std::FILE* file = nullptr;
  u32 dataBytes = 0;
  WAVEFORMATEX format{};
};
WavSink& Sink() {
  static WavSink* sink = new WavSink();  // never destroyed: a device thread may outlive main
  return *sink;
}

void PutU16(u8* p, u32 v) {
  p[0] = static_cast<u8>(v);
  p[1] = static_cast<u8>(v >> 8);
}
void PutU32(u8* p, u32 v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}

void WriteWavHeaderLocked(WavSink& s) {
  if (s.file == nullptr) return;
  u8 h[44];
  std::memcpy(h, "RIFF", 4);
  PutU32(h + 4, s.dataBytes + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutU32(h + 16, 16);
  PutU16(h + 20, WAVE_FORMAT_PCM);
  PutU16(h + 22, s.format.nChannels);
  PutU32(h + 24, s.format.nSamplesPerSec);
  PutU32(h + 28, s.format.nAvgBytesPerSec);
  PutU16(h + 32, s.format.nBlockAlign);
  PutU16(h + 34, s.format.wBitsPerSample);
  std::memcpy(h + 36, "data", 4);
  PutU32(h + 40, s.dataBytes);
  const long end = std::ftell(s.file);
  std::fseek(s.file, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof(h), s.file);
  if (end > 44) std::fseek(s.file, end, SEEK_SET);
  std::fflush(s.file);
}

void CloseWavLocked(WavSink& s) {
  if (s.file == nullptr) return;
  WriteWavHeaderLocked(s);
  std::fclose(s.file);
  s.file = nullptr;
  s.dataBytes = 0;
}

void ResolveWavPathLocked(WavSink& s) {
  if (s.pathResolved) return;
  s.pathResolved = true;
  const char* env = std::getenv("STRUMVALE_WAV_OUT");
  if (env != nullptr) s.path = env;
}

// Writes n bytes played; at (a byte offset of the data) is where they
// belong on the host clock, and what the file lacks before it is silence.
// No offset (the sdl device, whose time is the desktop's): appended.
void AppendToWav(const WAVEFORMATEX& format, const u8* data, u32 n, std::optional<u64> at) {
  WavSink& s = Sink();
  std::lock_guard<std::mutex> lock(s.mutex);
  ResolveWavPathLocked(s);
  if (s.path.empty()) return;
  if (s.file == nullptr) {
    s.file = std::fopen(s.path.c_str(), "wb");
    if (s.file == nullptr) {
      std::fprintf(stderr, "host: cannot write the sound to %s; not recording\n", s.path.c_str());
      s.path.clear();
      return;
    }
    s.format = format;
    s.dataBytes = 0;
    WriteWavHeaderLocked(s);
  }
  if (at.has_value() && *at > s.dataBytes && *at - s.dataBytes <= kMaxWavGapBytes) {
    const std::vector<u8> silence(static_cast<size_t>(*at - s.dataBytes), format.wBitsPerSample == 8 ? 0x80 : 0);
    if (std::fwrite(silence.data(), 1, silence.size(), s.file) == silence.size()) {
      s.dataBytes += static_cast<u32>(silence.size());
    }
  }
  if (std::fwrite(data, 1, n, s.file) == n) s.dataBytes += n;
}

// The offset in the data of the null device's next byte: its start on the
// host clock, then what it played.
std::optional<u64> WavOffset(const Device* d) {
  if (d->sdlDevice != 0) return std::nullopt;
  const u32 align = std::max<u32>(1, d->format.nBlockAlign);
  u64 start = d->startMs.load() * d->format.nAvgBytesPerSec / 1000;
  start -= start % align;
  return start + d->consumed;
}

void FinishWav() {
  WavSink& s = Sink();
  std::lock_guard<std::mutex> lock(s.mutex);
  WriteWavHeaderLocked(s);
}

Device* FindDevice(HWAVEOUT hwo) {
  std::lock_guard<std::mutex> lock(g_devicesMutex);
  auto it = g_devices.find(reinterpret_cast<uptr>(hwo));
  return it == g_devices.end() ? nullptr : it->second;
}

HWAVEOUT ToHandle(const Device* d) { return reinterpret_cast<HWAVEOUT>(d->id); }

void Notify(Device* d, UINT msg, DWORD_PTR p1) {
  if (d->callback != nullptr) d->callback(ToHandle(d), msg, d->instance, p1, 0);
}

// Copies n bytes of the buffer at the device's volume.
void CopyWithVolume(const Device* d, u8* out, const u8* in, u32 n) {
  const u32 volume = d->volume.load();
  if (volume == 0xFFFFFFFFu || (d->format.nChannels == 1 && (volume & 0xFFFF) == 0xFFFF)) {
    std::memcpy(out, in, n);
    return;
  }
  const i64 left = volume & 0xFFFF;
  const i64 right = volume >> 16;
  const bool stereo = d->format.nChannels == 2;
  if (d->format.wBitsPerSample == 16) {
    for (u32 i = 0; i + 1 < n; i += 2) {
      const i64 gain = stereo && ((i / 2) & 1) != 0 ? right : left;
      const i16 s = static_cast<i16>(static_cast<u16>(in[i] | (in[i + 1] << 8)));
      const u16 v = static_cast<u16>(static_cast<i16>(s * gain / 65535));
      out[i] = static_cast<u8>(v);
      out[i + 1] = static_cast<u8>(v >> 8);
    }
  } else {
    for (u32 i = 0; i < n; ++i) {
      const i64 gain = stereo && (i & 1) != 0 ? right : left;
      out[i] = static_cast<u8>(128 + (static_cast<i64>(in[i]) - 128) * gain / 65535);
    }
  }
}

// Plays n bytes into out from the queue, handing back each buffer as it
// ends (its callback may queue more before the rest is played); what the
// queue cannot give is silence. The caller holds deliveryMutex.
void Play(Device* d, u8* out, u32 n) {
  u32 done = 0;
  while (done < n) {
    WAVEHDR* finished = nullptr;
    {
      std::lock_guard<std::mutex> lock(d->queueMutex);
      if (d->queue.empty()) break;
      WAVEHDR* h = d->queue.front();
      const u32 left = h->dwBufferLength > d->offset ? h->dwBufferLength - d->offset : 0;
      const u32 k = std::min(left, n - done);
      CopyWithVolume(d, out + done, reinterpret_cast<const u8*>(h->lpData) + d->offset, k);
      d->offset += k;
      d->played += k;
      d->passed += k;
      done += k;
      if (d->offset >= h->dwBufferLength) {
        d->queue.pop_front();
        d->offset = 0;
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        finished = h;
      }
    }
    if (finished != nullptr) Notify(d, WOM_DONE, reinterpret_cast<DWORD_PTR>(finished));
  }
  if (done < n) {
    std::memset(out + done, d->format.wBitsPerSample == 8 ? 0x80 : 0, n - done);
    std::lock_guard<std::mutex> lock(d->queueMutex);
    d->passed += n - done;
  }
  g_played += n;
  AppendToWav(d->format, out, n, WavOffset(d));
}

void PlayDelivering(Device* d, u8* out, u32 n) {
  std::lock_guard<std::mutex> lock(d->deliveryMutex);
  d->deliveringThread = std::this_thread::get_id();
  Play(d, out, n);
  d->deliveringThread = std::thread::id();
}

// The bytes the null device owes by the host clock's nowMs.
u64 NullDeviceDue(const Device* d, u64 nowMs) {
  const u32 align = std::max<u32>(1, d->format.nBlockAlign);
  const u64 start = d->startMs.load();
  u64 due = (nowMs > start ? nowMs - start : 0) * d->format.nAvgBytesPerSec / 1000;
  return due - due % align;
}

// The null device: consumes the queue at the byte rate against the host
// clock (virtual time when headless). Caught up, it waits for the clock to
// move (at most a millisecond, for the real clock).
void NullDeviceLoop(Device* d) {
  t_onDeviceThread = true;
  const u32 align = std::max<u32>(1, d->format.nBlockAlign);
  // 10 ms a step at most, so buffers come back about when they would.
  const u32 step = std::max<u32>(align, d->format.nAvgBytesPerSec / 100 / align * align);
  std::vector<u8> scratch(step);
  // A jump of the clock further than this is not played out byte by byte.
  const u64 maxBacklog = static_cast<u64>(d->format.nAvgBytesPerSec) * 60;
  while (!d->stop.load()) {
    const u64 now = NowMs();
    if (now < d->startMs.load()) {  // the host was restarted under the device
      std::lock_guard<std::mutex> lock(d->queueMutex);
      d->startMs = now;
      d->consumed = 0;
      d->passed = 0;
    }
    const u64 due = NullDeviceDue(d, now);
    if (due > d->consumed + maxBacklog) d->consumed = due - maxBacklog;
    if (due > d->consumed) {
      const u32 n = static_cast<u32>(std::min<u64>(step, due - d->consumed));
      PlayDelivering(d, scratch.data(), n);
      d->consumed += n;
      continue;
    }
    std::unique_lock<std::mutex> lock(g_paceMutex);
    d->caughtUpAt = now;
    g_paceCaughtUp.notify_all();
    g_paceWake.wait_for(lock, std::chrono::milliseconds(1), [&] { return d->stop.load() || NowMs() != now; });
  }
}

void SDLCALL SdlAudioCallback(void* user, Uint8* stream, int len) {
  Device* d = static_cast<Device*>(user);
  {
    std::lock_guard<std::mutex> lock(d->queueMutex);
    d->playedBeforeCallback = d->played;
    d->callbackAtMs = NowMs();
  }
  if (len > 0) PlayDelivering(d, stream, static_cast<u32>(len));
}

// The device's position in bytes; the caller holds queueMutex. The sdl
// device plays what its callbacks took as the clock runs. The null device
// plays against the clock: what falls due by now is played, of what the
// queue holds, although its thread (which wakes about once a millisecond,
// and later under load) may not have come to it yet; so the position moves
// with the clock at every look, as a device's own counter would.
u64 PositionLocked(Device* d) {
  if (d->sdlDevice != 0) return d->heard.At(NowMs(), d->callbackAtMs, d->playedBeforeCallback, d->played);
  const u64 due = NullDeviceDue(d, NowMs());
  if (due <= d->passed) return d->played;
  u64 queued = 0;
  for (const WAVEHDR* h : d->queue) queued += h->dwBufferLength;
  queued -= std::min<u64>(queued, d->offset);
  return d->played + std::min(due - d->passed, queued);
}

PullPosition NewPullPosition(const WAVEFORMATEX& format) {
  PullPosition p;
  p.bytesPerSecond = format.nAvgBytesPerSec;
  p.align = std::max<u32>(1, format.nBlockAlign);
  return p;
}

// Said once a run: every open without a device would say it again.
std::atomic<bool> g_toldNoDevice{false};

bool OpenSdlDevice(Device* d) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (!g_toldNoDevice.exchange(true)) {
      std::fprintf(stderr, "host: no sdl audio (%s); sound goes to the null device\n", SDL_GetError());
    }
    return false;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(d->format.nSamplesPerSec);
  want.format = d->format.wBitsPerSample == 16 ? AUDIO_S16LSB : AUDIO_U8;
  want.channels = static_cast<Uint8>(d->format.nChannels);
  want.samples = 256;
  want.callback = SdlAudioCallback;
  want.userdata = d;
  SDL_AudioSpec have{};
  d->sdlDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (d->sdlDevice == 0) {
    if (!g_toldNoDevice.exchange(true)) {
      std::fprintf(stderr, "host: no sdl audio device (%s); sound goes to the null device\n", SDL_GetError());
    }
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(d->sdlDevice, 0);
  return true;
}

// Vibrator.
std::mutex g_vibratorMutex;
HostVibratorInfo g_vibrator;

}  // namespace

u64 PullPosition::At(u64 nowMs, u64 pulledAtMs, u64 before, u64 taken) {
  taken = std::max(taken, before);
  const auto run = [&] {
    const u64 ms = nowMs > anchorMs ? nowMs - anchorMs : 0;
    return anchorBytes + static_cast<i64>(ms * bytesPerSecond / 1000);
  };
  const i64 pull = static_cast<i64>(taken - before);
  i64 at = run();
  if (!anchored || at < static_cast<i64>(before) - pull || at > static_cast<i64>(taken)) {
    anchored = true;
    anchorMs = pulledAtMs;
    anchorBytes = static_cast<i64>(before) - pull / 2;
    at = run();
  }
  const u64 bytes = static_cast<u64>(std::clamp<i64>(at, 0, static_cast<i64>(taken)));
  told = std::max(told, bytes / align * align);
  return told;
}

void KeepNullDevicesInPace() {
  if (t_onDeviceThread) return;
  const u64 now = NowMs();
  g_paceWake.notify_all();
  std::unique_lock<std::mutex> lock(g_paceMutex);
  const auto caughtUp = [now] {
    std::lock_guard<std::mutex> devices(g_devicesMutex);
    for (const auto& entry : g_devices) {
      const Device* d = entry.second;
      if (d->sdlDevice == 0 && !d->stop.load() && d->caughtUpAt < now) return false;
    }
    return true;
  };
  // A device callback that never returns must not hang the program: after
  // a (real) while the clock goes on without it, and that is said once.
  if (!g_paceCaughtUp.wait_for(lock, std::chrono::seconds(10), caughtUp)) {
    static std::atomic<bool> told{false};
    if (!told.exchange(true)) std::fprintf(stderr, "host: a sound device did not keep up with the virtual clock\n");
  }
}

}  // namespace host

using namespace host;

MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  EnsureInit();
  if (phwo == nullptr || format == nullptr) return MMSYSERR_INVALPARAM;
  *phwo = nullptr;
  if (deviceId != 0 && deviceId != WAVE_MAPPER) return MMSYSERR_BADDEVICEID;
  const bool pcm = format->wFormatTag == WAVE_FORMAT_PCM && (format->nChannels == 1 || format->nChannels == 2) &&
                   (format->wBitsPerSample == 8 || format->wBitsPerSample == 16) && format->nSamplesPerSec >= 1000 &&
                   format->nSamplesPerSec <= 192000 &&
                   format->nBlockAlign == format->nChannels * format->wBitsPerSample / 8 &&
                   format->nAvgBytesPerSec == format->nSamplesPerSec * format->nBlockAlign;
  if (!pcm) return WAVERR_BADFORMAT;
  if ((flags & CALLBACK_FUNCTION) != 0 && callback == 0) return MMSYSERR_INVALPARAM;

  Device* d = new Device();
  d->format = *format;
  d->format.cbSize = 0;
  d->heard = NewPullPosition(d->format);
  d->callback = (flags & CALLBACK_FUNCTION) != 0 ? reinterpret_cast<LPWAVECALLBACK>(callback) : nullptr;
  d->instance = instance;
  {
    std::lock_guard<std::mutex> lock(g_devicesMutex);
    d->id = g_nextDevice++;
    g_devices[d->id] = d;
  }
  *phwo = ToHandle(d);
  Notify(d, WOM_OPEN, 0);
  if (S().backend != HostBackend::Sdl || !OpenSdlDevice(d)) {
    d->startMs = NowMs();
    {
      std::lock_guard<std::mutex> lock(g_paceMutex);
      d->caughtUpAt = d->startMs;
    }
    d->thread = std::thread(NullDeviceLoop, d);
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* header, UINT headerSize) {
  Device* d = FindDevice(hwo);
  if (d == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR) || header->lpData == nullptr) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->queueMutex);
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags | WHDR_PREPARED) & ~WHDR_DONE;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* header, UINT headerSize) {
  Device* d = FindDevice(hwo);
  if (d == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->queueMutex);
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* header, UINT headerSize) {
  Device* d = FindDevice(hwo);
  if (d == nullptr) return MMSYSERR_INVALHANDLE;
  if (header == nullptr || headerSize < sizeof(WAVEHDR) || header->lpData == nullptr) return MMSYSERR_INVALPARAM;
  for (u32 n = g_failWrites.load(); n > 0;) {
    if (g_failWrites.compare_exchange_weak(n, n - 1)) return MMSYSERR_ERROR;
  }
  std::lock_guard<std::mutex> lock(d->queueMutex);
  if ((header->dwFlags & WHDR_PREPARED) == 0) return WAVERR_UNPREPARED;
  if ((header->dwFlags & WHDR_INQUEUE) != 0) return WAVERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  d->queue.push_back(header);
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT hwo) {
  Device* d = FindDevice(hwo);
  if (d == nullptr) return MMSYSERR_INVALHANDLE;
  // From inside the device's own callback this would wait for itself.
  if (d->deliveringThread == std::this_thread::get_id()) return MMSYSERR_ERROR;
  std::lock_guard<std::mutex> delivery(d->deliveryMutex);
  std::deque<WAVEHDR*> returned;
  {
    std::lock_guard<std::mutex> lock(d->queueMutex);
    returned.swap(d->queue);
    d->offset = 0;
    d->played = 0;
    d->playedBeforeCallback = 0;
    d->callbackAtMs = 0;
    d->heard = NewPullPosition(d->format);
    for (WAVEHDR* h : returned) h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
  }
  for (WAVEHDR* h : returned) Notify(d, WOM_DONE, reinterpret_cast<DWORD_PTR>(h));
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT hwo) {
  Device* d = FindDevice(hwo);
  if (d == nullptr) return MMSYSERR_INVALHANDLE;
  if (d->deliveringThread == std::this_thread::get_id()) return MMSYSERR_ERROR;
  {
    std::lock_guard<std::mutex> lock(d->queueMutex);
    if (!d->queue.empty()) return WAVERR_STILLPLAYING;
  }
  if (d->sdlDevice != 0) {
    SDL_CloseAudioDevice(d->sdlDevice);  // waits for the callback
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  } else {
    {
      std::lock_guard<std::mutex> lock(g_paceMutex);
      d->stop = true;
    }
    g_paceWake.notify_all();
    if (d->thread.joinable()) d->thread.join();
  }
  {
    std::lock_guard<std::mutex> lock(g_devicesMutex);
    g_devices.erase(d->id);
  }
  Notify(d, WOM_CLOSE, 0);
  delete d;
  FinishWav();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD volume) {
  Device* d = FindDevice(hwo);
  if (d == nullptr) return MMSYSERR_INVALHANDLE;
  d->volume = volume;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT hwo, MMTIME* mmt, UINT size) {
  Device* d = FindDevice(hwo);
  if (d == nullptr) return MMSYSERR_INVALHANDLE;
  if (mmt == nullptr || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  u64 bytes = 0;
  {
    std::lock_guard<std::mutex> lock(d->queueMutex);
    bytes = PositionLocked(d);
  }
  switch (mmt->wType) {
    case TIME_SAMPLES:
      mmt->u.sample = static_cast<DWORD>(bytes / std::max<u32>(1, d->format.nBlockAlign));
      break;
    case TIME_MS:
      mmt->u.ms = static_cast<DWORD>(bytes * 1000 / std::max<u32>(1, d->format.nAvgBytesPerSec));
      break;
    default:
      mmt->wType = TIME_BYTES;
      mmt->u.cb = static_cast<DWORD>(bytes);
      break;
  }
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetVolume(HWAVEOUT hwo, DWORD* volume) {
  Device* d = FindDevice(hwo);
  if (d == nullptr) return MMSYSERR_INVALHANDLE;
  if (volume == nullptr) return MMSYSERR_INVALPARAM;
  *volume = d->volume.load();
  return MMSYSERR_NOERROR;
}

void HostWaveOutSetWavPath(const std::string& path) {
  WavSink& s = Sink();
  std::lock_guard<std::mutex> lock(s.mutex);
  CloseWavLocked(s);
  s.pathResolved = true;
  s.path = path;
}

u64 HostWaveOutPlayedBytes() { return g_played.load(); }

u32 HostWaveOutOpenDevices() {
  std::lock_guard<std::mutex> lock(g_devicesMutex);
  return static_cast<u32>(g_devices.size());
}

u32 HostWaveOutSdlDevices() {
  std::lock_guard<std::mutex> lock(g_devicesMutex);
  u32 n = 0;
  for (const auto& entry : g_devices) n += entry.second->sdlDevice != 0 ? 1 : 0;
  return n;
}

void HostWaveOutFailWrites(u32 n) { g_failWrites = n; }

HRESULT Vibrate(DWORD, const VIBRATENOTE*, BOOL, DWORD) {
  std::lock_guard<std::mutex> lock(g_vibratorMutex);
  if (!g_vibrator.on) DebugPrintf("host: vibrator on\n");
  g_vibrator.on = true;
  ++g_vibrator.starts;
  return S_OK;
}

HRESULT VibrateStop() {
  std::lock_guard<std::mutex> lock(g_vibratorMutex);
  if (g_vibrator.on) DebugPrintf("host: vibrator off\n");
  g_vibrator.on = false;
  ++g_vibrator.stops;
  return S_OK;
}

HostVibratorInfo HostGetVibrator() {
  std::lock_guard<std::mutex> lock(g_vibratorMutex);
  return g_vibrator;
}

void HostResetVibrator() {
  std::lock_guard<std::mutex> lock(g_vibratorMutex);
  g_vibrator = HostVibratorInfo{};
}

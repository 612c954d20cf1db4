#pragma once
// The Windows CE wave-out calls and the shell's vibrator calls of the
// platform binding, supplied on Linux by the host layer.
//
// Wave-out: one output device at a time per open call, PCM only. Buffers
// (WAVEHDR) are prepared, written into the device's queue and played in
// order; each one played to its end gets WHDR_DONE and is handed back
// through the WOM_DONE callback (p1 = the header) on the device's own thread.
// waveOutGetPosition tells how much of what was written has been played.
// The callback may write buffers again (waveOutWrite only takes the queue's
// lock), but it must not reset or close the device: those wait for the
// callback to return.
//
// Backends:
// - sdl: an SDL audio device at the buffers' format (8000 Hz mono S16 for
//   the game); its pull callback plays the queued buffers and completes them.
//   What a callback takes is played while the next callback comes: the
//   position runs with the host clock half a callback below what the
//   callbacks took, never past it, and only forwards.
//   SDL has no device volume, so waveOutSetVolume is a software gain. When no
//   SDL audio device can be opened the null device below stands in.
// - headless: a null device that consumes the queue at the format's byte
//   rate against the host clock (virtual time), on a thread of its own, and
//   plays silence when the queue runs dry. Whenever the message loop or
//   Sleep moves the virtual clock on, it waits until every null device has
//   played what fell due by the new time; while the program works at one
//   virtual time nothing is played. So buffers come back, and the sound is
//   mixed, at the same virtual times in every run of a script, and the
//   position is exactly what was played by the virtual time.
// Either way everything played can be written to a WAVE file: set
// STRUMVALE_WAV_OUT to its path (or call HostWaveOutSetWavPath). The file is
// created at the first open and its header completed at every close. What
// the null device plays lies in the file at its time on the host clock: the
// file starts at the clock's 0 and holds silence for any time the output was
// not open (up to an hour at a time), so in a headless run sample n is the
// sound at n / rate seconds of virtual time.
//
// Vibrator: there is none on a PC. Vibrate and VibrateStop keep the on/off
// state, count the starts and stops and log them through DebugPrintf.
#include <string>

#include "HostWin32.h"

struct HWAVEOUT__;
typedef HWAVEOUT__* HWAVEOUT;
typedef char* LPSTR;

// A time in the unit wType names.
struct MMTIME {
  UINT wType;
  union {
    DWORD ms;
    DWORD sample;
    DWORD cb;
  } u;
};
inline constexpr UINT TIME_MS = 0x0001;
inline constexpr UINT TIME_SAMPLES = 0x0002;
inline constexpr UINT TIME_BYTES = 0x0004;

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

struct WAVEHDR {
  LPSTR lpData;
  DWORD dwBufferLength;
  DWORD dwBytesRecorded;
  DWORD_PTR dwUser;
  DWORD dwFlags;
  DWORD dwLoops;
  WAVEHDR* lpNext;
  DWORD_PTR reserved;
};

inline constexpr UINT WAVE_MAPPER = 0xFFFFFFFFu;
inline constexpr WORD WAVE_FORMAT_PCM = 1;
inline constexpr DWORD CALLBACK_NULL = 0x00000000;
inline constexpr DWORD CALLBACK_FUNCTION = 0x00030000;

inline constexpr DWORD WHDR_DONE = 0x00000001;
inline constexpr DWORD WHDR_PREPARED = 0x00000002;
inline constexpr DWORD WHDR_INQUEUE = 0x00000010;

inline constexpr UINT WOM_OPEN = 0x3BB;
inline constexpr UINT WOM_CLOSE = 0x3BC;
inline constexpr UINT WOM_DONE = 0x3BD;

inline constexpr MMRESULT MMSYSERR_NOERROR = 0;
inline constexpr MMRESULT MMSYSERR_ERROR = 1;
inline constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
inline constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
inline constexpr MMRESULT MMSYSERR_NODRIVER = 6;
inline constexpr MMRESULT MMSYSERR_NOMEM = 7;
inline constexpr MMRESULT WAVERR_BADFORMAT = 32;
inline constexpr MMRESULT WAVERR_STILLPLAYING = 33;
inline constexpr MMRESULT WAVERR_UNPREPARED = 34;

// The device callback: (device, message, instance word, p1, p2).
typedef void(CALLBACK* LPWAVECALLBACK)(HWAVEOUT hwo, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);

// Opens the output (device 0 or WAVE_MAPPER) for 8- or 16-bit PCM of 1 or 2
// channels. With CALLBACK_FUNCTION, callback is an LPWAVECALLBACK; WOM_OPEN
// is sent before this returns. WAVERR_BADFORMAT for another format,
// MMSYSERR_BADDEVICEID for another device, MMSYSERR_INVALPARAM for a NULL
// handle pointer or format.
MMRESULT waveOutOpen(HWAVEOUT* phwo, UINT deviceId, const WAVEFORMATEX* format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
// Marks the header prepared (WHDR_PREPARED, WHDR_DONE cleared).
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, WAVEHDR* header, UINT headerSize);
// WAVERR_STILLPLAYING while the header is queued; else clears WHDR_PREPARED.
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, WAVEHDR* header, UINT headerSize);
// Queues a prepared header (WAVERR_UNPREPARED otherwise): WHDR_DONE cleared,
// WHDR_INQUEUE set.
MMRESULT waveOutWrite(HWAVEOUT hwo, WAVEHDR* header, UINT headerSize);
// Stops playing and hands every queued buffer back (WHDR_DONE, WOM_DONE) on
// the calling thread, after any callback in progress has returned.
MMRESULT waveOutReset(HWAVEOUT hwo);
// Closes the device: WAVERR_STILLPLAYING while buffers are queued; else the
// device's thread ends, WOM_CLOSE is sent and the handle is no longer valid.
MMRESULT waveOutClose(HWAVEOUT hwo);
// Low word left, high word right, 0xFFFF full; a mono device plays at the
// left volume.
MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD volume);
// The playback position: how much of the written buffers has been played
// since the device was opened or last reset (a dry queue's silence does not
// count), as samples, bytes or milliseconds as mmt->wType asks; another
// unit is answered in bytes, with wType set to TIME_BYTES. The count wraps
// at 32 bits. MMSYSERR_INVALPARAM for a NULL mmt or a short size.
MMRESULT waveOutGetPosition(HWAVEOUT hwo, MMTIME* mmt, UINT size);
MMRESULT waveOutGetVolume(HWAVEOUT hwo, DWORD* volume);

// ---------------------------------------------------------------------------
// What the host's output did (for tests and scripted runs).

// Writes what is played from now on to this WAVE file ("" stops). Replaces
// what STRUMVALE_WAV_OUT asked for.
void HostWaveOutSetWavPath(const std::string& path);
// Bytes played by every device since the start (silence of a dry queue too).
u64 HostWaveOutPlayedBytes();
// Devices open now.
u32 HostWaveOutOpenDevices();
// Of those, the ones that play through an SDL audio device (the others play
// on the null device).
u32 HostWaveOutSdlDevices();
// The next n calls of waveOutWrite fail with MMSYSERR_ERROR.
void HostWaveOutFailWrites(u32 n);

// ---------------------------------------------------------------------------
// Vibrator (the shell library's ordinals 2015 and 2016 on the phone).

struct VIBRATENOTE {
  WORD wDuration;
  BYTE bAmplitude;
  BYTE bFrequency;
};

// Switches the vibrator on until VibrateStop (notes, repeat and time-out are
// not modelled). S_OK.
HRESULT Vibrate(DWORD noteCount, const VIBRATENOTE* notes, BOOL repeat, DWORD timeout);
// Switches it off. S_OK.
HRESULT VibrateStop();

struct HostVibratorInfo {
  bool on = false;
  u32 starts = 0;
  u32 stops = 0;
};
HostVibratorInfo HostGetVibrator();
void HostResetVibrator();

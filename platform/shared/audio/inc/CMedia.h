#pragma once
// One sound held in memory: after loading, a block of signed 16-bit mono
// little-endian PCM at 8000 Hz tagged MimeKey_Pcm, which a sound channel
// plays. Load turns Ogg Vorbis, headerless IMA ADPCM and RIFF WAVE data into
// that PCM; any other kind of data is kept as it is, tagged with its key.
//
// Deleting a CMedia stops (and removes) every sound channel that plays it,
// so it may be deleted while it plays; loading it again does the same
// before the old samples are freed.
#include "CBinary.h"
#include "ResourceIds.h"
#include "SvTypes.h"

class CInputStream;
class COutputStream;

// ClassId_CMedia and the mime keys of sound data (MimeKey_Vorbis,
// MimeKey_Adpcm, MimeKey_Wave, MimeKey_Pcm and the other audio keys) are
// those of the resource kinds.
static_assert(ClassId_CMedia == 0x027B32F1);
static_assert(MimeKey_Vorbis == 0x32FD99E1);
static_assert(MimeKey_Adpcm == 0x32FD9F47);
static_assert(MimeKey_Wave == 0xFD8A7754);
static_assert(MimeKey_Pcm == 0xFD94B3C1);

// The one format sounds are authored in.
constexpr u32 kMediaChannels = 1;
constexpr u32 kMediaFrequency = 8000;
constexpr u32 kMediaBitRate = 16;  // bits per sample

// The format chunk of a WAVE file, and the size its data chunk declares.
struct CWaveFormat {
  u16 m_audioFormat = 0;
  u16 m_numChannels = 0;
  u32 m_sampleRate = 0;
  u32 m_byteRate = 0;
  u16 m_blockAlign = 0;
  u16 m_bitRate = 0;  // bits per sample
  u32 m_dataSize = 0;
};

class CMedia : public CBinary {
 public:
  static constexpr u32 kWaveHeaderBytes = 44;

  CMedia();
  ~CMedia() override;

  // Replaces the content with the sound read from every byte the stream has
  // available:
  //   MimeKey_Vorbis  decoded to PCM (CVorbis::Decode)
  //   MimeKey_Adpcm   decoded as mono IMA ADPCM (4 bytes out per byte in)
  //   MimeKey_Wave    the header checked (ReadWave), then the samples of the
  //                   data chunk: its declared size or what the stream still
  //                   has, whichever is less, in whole samples; a declared
  //                   size of 0 or 0xFFFFFFFF (left by streaming writers)
  //                   takes everything that follows
  //   anything else   the bytes unchanged
  // The three coded kinds are tagged MimeKey_Pcm, the others keep their key.
  // Sounds that play the old content are stopped and removed first.
  // False, and the media empty, for an empty or failing stream, data that
  // does not decode, a header that fails the checks, more data than CBinary
  // holds, or memory that cannot be had.
  bool Load(CInputStream* stream, u32 mimeKey);

  // Checks a RIFF WAVE header (little-endian): "RIFF", a size, "WAVE"; the
  // chunks before "fmt " are skipped by their sizes; "fmt " must be exactly
  // 16 bytes of PCM (format 1), 1 channel, 8000 Hz, 16 bits (the debug
  // assertions report another format); the chunks before "data" are skipped
  // by their sizes. True with the stream at the first sample byte and
  // fmt.m_dataSize set to the data chunk's declared size. The stream's byte
  // order is left as it was.
  static bool ReadWave(CInputStream* stream, CWaveFormat& fmt);

  // Writes the 44-byte header of a PCM WAVE file (little-endian):
  // "RIFF", dataSize + 36, "WAVE", "fmt ", 16, 1, channels, rate,
  // rate x block align, block align = (bits / 8) x channels, bits, "data",
  // dataSize. The stream's failure flag tells whether it fitted.
  static void WriteWaveHeader(COutputStream* out, u32 channels, u32 bits, u32 rate, u32 dataSize);

 private:
  // Stops and removes the channels that play this media (when a player
  // exists).
  void StopSounds();
  bool LoadVorbis(CInputStream* stream, u32 n);
  bool LoadAdpcm(CInputStream* stream, u32 n);
  bool LoadWave(CInputStream* stream);
  static bool ReadWaveLittleEndian(CInputStream* stream, CWaveFormat& fmt);
};

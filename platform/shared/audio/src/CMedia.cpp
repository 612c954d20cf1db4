#include "CMedia.h"

#include <cstring>
#include <new>

#include "CADPCMInputStream.h"
#include "CInputStream.h"
#include "CMediaPlayer.h"
#include "COutputStream.h"
#include "CVorbis.h"
#include "Debug.h"

namespace {

constexpr u32 FourCc(const char (&id)[5]) {
  return static_cast<u32>(static_cast<u8>(id[0])) | (static_cast<u32>(static_cast<u8>(id[1])) << 8) |
         (static_cast<u32>(static_cast<u8>(id[2])) << 16) | (static_cast<u32>(static_cast<u8>(id[3])) << 24);
}

constexpr u32 kRiff = FourCc("RIFF");
constexpr u32 kWave = FourCc("WAVE");
constexpr u32 kFmt = FourCc("fmt ");
constexpr u32 kData = FourCc("data");

// Reads 4 bytes as an id (in file order, whatever the stream's byte order).
u32 ReadId(CInputStream* stream) {
  u8 b[4] = {0, 0, 0, 0};
  stream->Read(b, 4);
  return static_cast<u32>(b[0]) | (static_cast<u32>(b[1]) << 8) | (static_cast<u32>(b[2]) << 16) |
         (static_cast<u32>(b[3]) << 24);
}

// Walks chunks until one with the wanted id; its size goes to *size. Chunks
// of another kind are skipped by their sizes. The walk starts unless the
// last id read was already the wanted one.
bool FindChunk(CInputStream* stream, u32 lastId, u32 wanted, u32* size) {
  u32 id = lastId;
  while (!stream->GetFail() && id != wanted) {
    id = ReadId(stream);
    *size = stream->ReadUInt32();
    if (id != wanted) stream->Skip(*size);
  }
  return id == wanted && !stream->GetFail();
}

void PutU16(u8* p, u32 v) {
  p[0] = static_cast<u8>(v & 0xFF);
  p[1] = static_cast<u8>((v >> 8) & 0xFF);
}

void PutU32(u8* p, u32 v) {
  PutU16(p, v & 0xFFFF);
  PutU16(p + 2, v >> 16);
}

}  // namespace

CMedia::CMedia() : CBinary(ClassId_CMedia) {}

CMedia::~CMedia() { StopSounds(); }

void CMedia::StopSounds() {
  // Never creates a player: at shutdown the player may already be gone.
  if (CMediaPlayer* player = dynamic_cast<CMediaPlayer*>(ICMediaPlayer::Find())) player->StopSoundsOfMedia(this);
}

bool CMedia::Load(CInputStream* stream, u32 mimeKey) {
  const u32 n = stream != nullptr ? stream->Available() : 0;
  // The old samples are freed: no channel may go on mixing them.
  StopSounds();
  Free();
  if (n == 0) return false;
  switch (mimeKey) {
    case MimeKey_Vorbis:
      return LoadVorbis(stream, n);
    case MimeKey_Adpcm:
      return LoadAdpcm(stream, n);
    case MimeKey_Wave:
      return LoadWave(stream);
    default:
      return CBinary::Load(stream, mimeKey);
  }
}

bool CMedia::LoadVorbis(CInputStream* stream, u32 n) {
  if (n > kMaxBytes) return false;
  u8* input = new (std::nothrow) u8[n];
  ASSERT_TEXT(input != nullptr, "data");
  if (input == nullptr) return false;
  stream->Read(input, n);
  bool ok = false;
  if (!stream->GetFail()) {
    u8* pcm = nullptr;
    u32 size = 0;
    ok = CVorbis::Decode(input, n, &pcm, &size, true);
    if (ok) Attach(pcm, size, MimeKey_Pcm);
  }
  delete[] input;
  return ok;
}

bool CMedia::LoadAdpcm(CInputStream* stream, u32 n) {
  CADPCMInputStream adpcm;
  bool ok = false;
  if (adpcm.Open(stream, n, 1)) ok = CBinary::Load(&adpcm, MimeKey_Pcm);
  adpcm.Close();
  return ok;
}

bool CMedia::LoadWave(CInputStream* stream) {
  CWaveFormat fmt;
  if (!ReadWave(stream, fmt)) return false;
  // The data chunk's own size, in whole samples; a chunk that claims more
  // than the stream holds gives what there is. Writers that stream their
  // output leave the size 0 or 0xFFFFFFFF: the sound is then everything
  // that follows.
  u32 n = stream->Available();
  const bool sizeUnknown = fmt.m_dataSize == 0 || fmt.m_dataSize == 0xFFFFFFFFu;
  if (!sizeUnknown && fmt.m_dataSize < n) n = fmt.m_dataSize;
  n &= ~1u;
  CInputStream window;
  if (!window.Open(stream, n)) return false;
  return CBinary::Load(&window, MimeKey_Pcm);
}

bool CMedia::ReadWave(CInputStream* stream, CWaveFormat& fmt) {
  fmt = CWaveFormat{};
  if (stream == nullptr) return false;
  // The fields of a WAVE file are little-endian whatever order the caller
  // reads its own data in; the caller's order is given back afterwards.
  const bool bigEndian = stream->GetByteSwap();
  stream->SetByteSwap(false);
  const bool ok = ReadWaveLittleEndian(stream, fmt);
  stream->SetByteSwap(bigEndian);
  return ok;
}

bool CMedia::ReadWaveLittleEndian(CInputStream* stream, CWaveFormat& fmt) {
  const u32 riff = ReadId(stream);
  stream->ReadUInt32();  // the RIFF size is not examined
  if (riff != kRiff) return false;
  if (ReadId(stream) != kWave) return false;

  u32 size = 0;
  if (!FindChunk(stream, kWave, kFmt, &size)) return false;
  if (size != 16) return false;
  fmt.m_audioFormat = stream->ReadUInt16();
  fmt.m_numChannels = stream->ReadUInt16();
  fmt.m_sampleRate = stream->ReadUInt32();
  fmt.m_byteRate = stream->ReadUInt32();
  fmt.m_blockAlign = stream->ReadUInt16();
  fmt.m_bitRate = stream->ReadUInt16();
  if (stream->GetFail()) return false;
  ASSERT(1 == fmt.m_audioFormat);
  ASSERT(kMediaChannels == fmt.m_numChannels);
  ASSERT(kMediaFrequency == fmt.m_sampleRate);
  ASSERT(kMediaBitRate == fmt.m_bitRate);
  if (fmt.m_audioFormat != 1 || fmt.m_numChannels != kMediaChannels || fmt.m_sampleRate != kMediaFrequency ||
      fmt.m_bitRate != kMediaBitRate) {
    return false;
  }

  if (!FindChunk(stream, kFmt, kData, &size)) return false;
  fmt.m_dataSize = size;
  return true;
}

void CMedia::WriteWaveHeader(COutputStream* out, u32 channels, u32 bits, u32 rate, u32 dataSize) {
  if (out == nullptr) return;
  const u32 blockAlign = ((bits / 8) * channels) & 0xFFFF;
  u8 h[kWaveHeaderBytes];
  std::memcpy(h + 0, "RIFF", 4);
  PutU32(h + 4, dataSize + 36);
  std::memcpy(h + 8, "WAVE", 4);
  std::memcpy(h + 12, "fmt ", 4);
  PutU32(h + 16, 16);
  PutU16(h + 20, 1);
  PutU16(h + 22, channels);
  PutU32(h + 24, rate);
  PutU32(h + 28, rate * blockAlign);
  PutU16(h + 32, blockAlign);
  PutU16(h + 34, bits);
  std::memcpy(h + 36, "data", 4);
  PutU32(h + 40, dataSize);
  out->Write(h, kWaveHeaderBytes);
}

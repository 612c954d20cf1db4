/*
 * Decodes an Ogg Vorbis sound held in memory into a new PCM block, optionally preceded by a wave
 * header. The four static callbacks let the Tremor decoder read the memory block as if it were a
 * seekable file, keeping the read position in a MemorySource. Decode opens the stream through
 * them, sizes the output from the total play time, writes the header through an array output
 * stream, then fills the rest with ov_read. The caller receives a block allocated with new[].
 */
#include "CVorbis.h"

#include <tremor/ivorbisfile.h>

#include <cstring>
#include <new>

#include "CArrayOutputStream.h"
#include "CMedia.h"
#include "Debug.h"

size_t CVorbis::MemRead(void* ptr, size_t size, size_t count, void* source) {
  MemorySource* src = static_cast<MemorySource*>(source);
  if (src == nullptr || ptr == nullptr || size == 0 || count == 0) return 0;
  // A seek may leave position beyond length, because MemSeek does not clamp; nothing is then left
  // to read.
  const u64 left = src->position < src->length ? src->length - src->position : 0;
  u64 n = static_cast<u64>(size) * count;
  if (n / size != count || n > left) n = left;  // an overflowing request takes what is left
  if (n == 0) return 0;
  std::memcpy(ptr, src->data + src->position, static_cast<size_t>(n));
  src->position += n;
  return static_cast<size_t>(n);
}

int CVorbis::MemSeek(void* source, i64 offset, int whence) {
  MemorySource* src = static_cast<MemorySource*>(source);
  if (src == nullptr) return -1;
  i64 base = 0;
  switch (whence) {
    case 0:  // SEEK_SET
      base = 0;
      break;
    case 1:  // SEEK_CUR
      base = static_cast<i64>(src->position);
      break;
    case 2:  // SEEK_END
      base = static_cast<i64>(src->length);
      break;
    default:
      ASSERT_NOT_REACHED();
      return -1;
  }
  // Only seeks before the start are refused; a seek past the end is accepted and later reads
  // return 0.
  if (offset < -base) return -1;
  src->position = static_cast<u64>(base + offset);
  return 0;
}

int CVorbis::MemClose(void*) { return 0; }

long CVorbis::MemTell(void* source) {
  const MemorySource* src = static_cast<const MemorySource*>(source);
  if (src == nullptr) return -1;
  return static_cast<long>(static_cast<i32>(static_cast<u32>(src->position)));
}

bool CVorbis::Decode(const u8* data, u32 length, u8** outData, u32* outSize, bool raw) {
  if (outData != nullptr) *outData = nullptr;
  if (outSize != nullptr) *outSize = 0;
  if (data == nullptr || length == 0 || outData == nullptr || outSize == nullptr) return false;

  MemorySource source{data, length, 0};
  ov_callbacks callbacks;
  callbacks.read_func = &CVorbis::MemRead;
  // The lambda adapts the decoder's ogg_int64_t offset to MemSeek's i64 parameter.
  callbacks.seek_func = [](void* s, ogg_int64_t offset, int whence) { return CVorbis::MemSeek(s, offset, whence); };
  callbacks.close_func = &CVorbis::MemClose;
  callbacks.tell_func = &CVorbis::MemTell;

  OggVorbis_File file;
  std::memset(&file, 0, sizeof(file));
  if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) < 0) return false;

  vorbis_info* info = ov_info(&file, -1);
  if (info == nullptr || info->channels <= 0 || info->rate <= 0) {
    ov_clear(&file);
    return false;
  }
  ASSERT_TEXT(kMediaChannels == static_cast<u32>(info->channels), "kMediaChannels == info->channels");

  // The play time in milliseconds sizes the output. A negative time (the
  // decoder's error codes) or one that asks for more than the limit is
  // refused rather than trusted; a play time under a millisecond gives an
  // empty sound.
  const i64 ms = ov_time_total(&file, -1);
  const u64 channels = static_cast<u64>(info->channels);
  const u64 rate = static_cast<u64>(info->rate);
  const u64 frameBytes = 2 * channels;
  // Starts above the limit so that a negative or oversized play time reaches the refusal below.
  u64 pcmBytes = kMaxPcmBytes + u64(1);
  // The bound keeps the multiplication below from overflowing. The extra 1 allows for rounding,
  // and any excess is still caught by the limit check.
  if (ms >= 0 && static_cast<u64>(ms) <= static_cast<u64>(kMaxPcmBytes) * 500u / (channels * rate) + 1) {
    // ms / 1000 * rate * channels * 2 bytes. For example, 1000 ms at 44100 Hz stereo gives
    // 1000*2*44100/500 = 176400.
    pcmBytes = static_cast<u64>(ms) * channels * rate / 500u;
    // Trims to whole frames: 7 ms at 44100 Hz stereo gives 1234, minus 1234 % 4 = 2, which is
    // 1232.
    pcmBytes -= pcmBytes % frameBytes;
  }
  if (pcmBytes > kMaxPcmBytes) {
    ov_clear(&file);
    return false;
  }

  const u32 header = raw ? 0 : CMedia::kWaveHeaderBytes;
  const u32 size = static_cast<u32>(pcmBytes) + header;
  u8* block = new (std::nothrow) u8[size];
  if (block == nullptr) {
    ov_clear(&file);
    return false;
  }
  if (!raw) {
    CArrayOutputStream out;
    // The stream is limited to the header's size, so a header that overruns sets the fail flag.
    bool ok = out.Open(block, CMedia::kWaveHeaderBytes);
    if (ok) {
      CMedia::WriteWaveHeader(&out, kMediaChannels, kMediaBitRate, kMediaFrequency, static_cast<u32>(pcmBytes));
      ok = !out.GetFail();
    }
    if (!ok) {
      delete[] block;
      ov_clear(&file);
      return false;
    }
  }

  u8* write = block + header;
  u32 done = 0;
  const u32 total = static_cast<u32>(pcmBytes);
  while (done < total) {
    const long n = ov_read(&file, reinterpret_cast<char*>(write), static_cast<int>(total - done), nullptr);
    if (n <= 0) break;  // end of the stream or a decoder error
    // Caps what is counted so that done never passes total.
    const u32 got = static_cast<u32>(n) > total - done ? total - done : static_cast<u32>(n);
    write += got;
    done += got;
  }
  // What the decoder did not deliver is silence.
  if (done < total) std::memset(write, 0, total - done);

  *outData = block;
  *outSize = size;
  ov_clear(&file);
  return true;
}

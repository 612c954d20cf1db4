#pragma once
// Ogg Vorbis to PCM: decodes a whole Ogg Vorbis stream held in memory into
// one block of signed 16-bit little-endian PCM through the integer decoder
// (Tremor), reading the input in place through memory callbacks.
#include <cstddef>

#include "SvTypes.h"

class CVorbis {
 public:
  // The most PCM bytes one decode produces; a stream whose play time asks
  // for more is refused.
  static constexpr u32 kMaxPcmBytes = 64u * 1024u * 1024u;

  // The output is sized from the play time before decoding:
  // ms x channels x rate / 500 bytes (in whole samples), with a 44-byte WAVE
  // header in front unless raw. The header always describes 8000 Hz mono
  // 16-bit sound: content is authored at that format (the assertion
  // "kMediaChannels == info->channels" reports another channel count, which
  // is decoded interleaved all the same). When the decoder delivers less
  // than the play time promised (a damaged page ends the decode early), the
  // rest of the block is silence.
  //
  // On success *outData is a new block (delete[] by the caller) and
  // *outSize its size. False, with both 0, when the stream does not open,
  // has no info, reports no or a negative play time, needs more than
  // kMaxPcmBytes, or the memory cannot be had.
  static bool Decode(const u8* data, u32 length, u8** outData, u32* outSize, bool raw);

  // The memory source and the callbacks handed to the decoder.
  struct MemorySource {
    const u8* data;
    u64 length;
    u64 position;
  };
  // Copies min(size x count, what is left) bytes; returns the bytes copied.
  static size_t MemRead(void* ptr, size_t size, size_t count, void* source);
  // whence 0 from the start, 1 from the position, 2 from the end: 0. Any
  // other whence (the assertion "FALSE") or a target before the start: -1,
  // and the position stays.
  static int MemSeek(void* source, i64 offset, int whence);
  static int MemClose(void* source);
  // The position (as a 32-bit value).
  static long MemTell(void* source);
};

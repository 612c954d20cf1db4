#pragma once
// Utility routines of the network library: the checksum key, the hash and
// the message checksum, the URL split, and small stream readers and writers.
#include "CStrChar.h"
#include "SvTypes.h"
#include "WNetTypes.h"

class CInputStream;
class COutputStream;

class CWUtil {
 public:
  // The 8-byte checksum key, built from the ids and the application key.
  static void MakeKey(u8* dst, i32 id4, i32 id5, i32 id1, i32 id2, i32 id0, i32 id3, const char* appKey);
  // The one-at-a-time hash over the key's bytes then the data's (either may
  // be NULL), bytes taken signed and the state shifted arithmetically, folded
  // to size 2, 4 or 8.
  static u32 Hash(u32 init, const u8* key, i32 keyLength, const u8* data, i32 dataLength, i32 size);
  // The 16-bit checksum over up to three segments (NULL segments skipped),
  // the key hashed again in front of each.
  static u32 Checksum(const u8* key, i32 keyLength, const u8* a, i32 aLength, const u8* b, i32 bLength,
                      const u8* c, i32 cLength);
  // Splits "[scheme://]host[:port][/path]"; port 80 when absent. 1 for NULL.
  static i32 SplitUrl(const char* url, CStrChar* host, u16* port, CStrChar* path);
  // A u16 byte count, then that many bytes of UTF-8 into a new wide text
  // (delete[] by the caller). *out NULL for a count of 0. 2 out of memory,
  // 5 when the stream failed.
  static i32 ReadWideString(char16_t** out, CInputStream* stream);
  // A u16 length, then ReadBlob of that many bytes.
  static i32 ReadBlob16(WNetBlob* blob, CInputStream* stream);
  // n bytes into a new blob: 0, 2 out of memory, 5 when the stream does not
  // hold them (nothing is allocated for a length the stream cannot hold).
  static i32 ReadBlob(WNetBlob* blob, CInputStream* stream, u32 n);
  static void FreeBlob(WNetBlob* blob);
  // The 8-byte device description: 2, 8, u16 width, u16 height of the
  // graphics target, 16, the default bar thickness.
  static void WriteDeviceInfo(COutputStream* stream);
  static u32 GetDeviceInfoSize() { return 8; }
  // Lengths (a byte each), then b and a mixed with each other, big-endian.
  static i32 PairStrings(WNetBlob* out, const char16_t* a, const char16_t* b);
};

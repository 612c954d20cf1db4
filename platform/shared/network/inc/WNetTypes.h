#pragma once
// Types shared by the network library and its transports: the configuration
// block, the result codes, the byte block readers fill, and the layout of a
// request's and a reply's header.
#include "SvTypes.h"

// The configuration block, copied whole by CWNet::SetConfig. Twelve words;
// word 8 is a pointer, so it is pointer-sized here.
struct WNetConfig {
  i32 id0;                // header offset 10 (low 16 bits) and the key text
  i32 id1;                // header offset 4 (low 8 bits) and the key text
  i32 id2;                // header offset 5 (low 8 bits) and the key text
  i32 id3;                // header offset 6 (low 8 bits) and the key text
  i32 id4;                // header offset 8 (low 16 bits) and the key text
  i32 id5;                // header offset 7 and the key text (low 8 bits)
  u32 ioTimeoutMs;        // every socket send and receive
  u32 connectTimeoutMs;   // the socket connect
  const char* appKey;     // NUL-terminated; seeds the checksum key
  i32 flagWord9;          // low byte non-zero: header flag 0x04
  i32 flagBits;           // bits 0x18 go into the header flags
  i32 flagWord11;         // low byte non-zero: header flag 0x20
};

// Results of the library, its transports and the socket below them.
enum : i32 {
  WNET_BUSY = -1,
  WNET_OK = 0,
  WNET_BAD_ARGUMENT = 1,
  WNET_OUT_OF_MEMORY = 2,
  WNET_HTTP_STATUS = 4,      // an HTTP status other than 200
  WNET_BAD_DATA = 5,         // malformed or unexpected data
  WNET_ERROR_REPLY = 7,      // the server answered with a reply type >= 240
  WNET_TIMEOUT = 243,        // the socket's time-out (never repeated)
};

// Progress phases of GetProgress.
enum : i32 {
  WNetPhase_Idle = 0,
  WNetPhase_Starting = 1,
  WNetPhase_Connecting = 2,
  WNetPhase_Sending = 3,
  WNetPhase_Receiving = 4,
  WNetPhase_Finishing = 5,
  WNetPhase_Done = 6,
};

// The request header (18 bytes, big-endian).
constexpr u32 kWNetHeaderSize = 18;
constexpr u8 kWNetVersion = 1;
constexpr u32 kWNetChecksumOffset = 14;
constexpr u8 WNetFlag_KeepConnection = 0x01;
constexpr u8 WNetFlag_Word9 = 0x04;
constexpr u8 WNetFlag_Bits = 0x18;
constexpr u8 WNetFlag_Word11 = 0x20;

// Every reply begins with a 6-byte header whose byte 4 is the reply type;
// types from 240 up are error replies of the server.
constexpr u32 kWNetReplyHeaderSize = 6;
constexpr u32 kWNetReplyTypeOffset = 4;
constexpr u32 kWNetErrorReplyType = 240;

// The most a reply body may announce (a Content-Length, or the sum of the
// chunk sizes). Replies come from the network, so what they announce is
// checked before anything is allocated for it.
constexpr u32 kWNetMaxReplyBytes = 16u * 1024u * 1024u;

// A byte block allocated by the reader that fills it; freed by
// CWUtil::FreeBlob, which also sets the length to 0.
struct WNetBlob {
  u32 length;
  u8* data;
};

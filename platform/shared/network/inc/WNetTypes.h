#pragma once
// Types shared by the network library and its transports: the configuration
// block, the result codes, the byte block readers fill, and the layout of a
// request's and a reply's header.
#include <cstddef>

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

// The request header, fields in wire order (18 bytes). Multi-byte fields
// are big-endian on the wire: the header is written field by field through a
// byte-swapping stream, never copied as a block.
struct WNetHeader {
  u8 version;      // kWNetVersion
  u8 headerWords;  // (header + extra header) / 2, low 8 bits
  u16 bodyLength;  // low 16 bits
  u8 id1;          // the configuration's id words
  u8 id2;
  u8 id3;
  u8 id5;
  u16 id4;
  u16 id0;
  u16 reserved;    // 0
  u16 checksum;    // the keyed checksum, 0 while it is computed
  u8 messageType;
  u8 flags;        // WNetFlag_*
};
static_assert(sizeof(WNetHeader) == 18);
static_assert(offsetof(WNetHeader, id4) == 8);
static_assert(offsetof(WNetHeader, checksum) == 14);
static_assert(offsetof(WNetHeader, messageType) == 16);

constexpr u32 kWNetHeaderSize = sizeof(WNetHeader);
constexpr u8 kWNetVersion = 1;
constexpr u32 kWNetChecksumOffset = offsetof(WNetHeader, checksum);
constexpr u8 WNetFlag_KeepConnection = 0x01;
constexpr u8 WNetFlag_Word9 = 0x04;
constexpr u8 WNetFlag_Bits = 0x18;
constexpr u8 WNetFlag_Word11 = 0x20;

// Every reply begins with a 6-byte header; bytes 0 to 3 are laid out as in
// the request header, byte 4 is the reply type (types from 240 up are error
// replies of the server) and byte 5 is not read.
struct WNetReplyHeader {
  u8 version;
  u8 headerWords;
  u16 bodyLength;  // big-endian on the wire
  u8 replyType;
  u8 reserved;
};
static_assert(sizeof(WNetReplyHeader) == 6);
static_assert(offsetof(WNetReplyHeader, headerWords) == 1);
static_assert(offsetof(WNetReplyHeader, bodyLength) == 2);
static_assert(offsetof(WNetReplyHeader, replyType) == 4);

constexpr u32 kWNetReplyHeaderSize = sizeof(WNetReplyHeader);
constexpr u32 kWNetReplyTypeOffset = offsetof(WNetReplyHeader, replyType);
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

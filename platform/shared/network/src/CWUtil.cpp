/*
 * Helpers of the network library: the keyed hash behind the request checksum and its key, URL
 * splitting, reads of length-prefixed text and byte blocks from an input stream, a device-info
 * writer and a two-text mixer. Hash mixes each byte of an optional key and then of the data into a
 * state that starts from a given value, so calls can be chained. It finishes by folding the state
 * to 32, 16 or 8 bits, and MakeKey and Checksum are both built on it. The readers allocate what
 * they return and free it again on any failure.
 */
#include "CWUtil.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "CArrayInputStream.h"
#include "CCore.h"
#include "COutputStream.h"
#include "CRenderSurface.h"
#include "Debug.h"
#include "ICGraphics.h"
#include "ICStdUtil.h"
#include "Utf8.h"

namespace {

// One step of the hash over one byte, taken as a signed 8-bit value; the
// state is signed and its right shift arithmetic.
inline i32 HashByte(i32 h, u8 byte) {
  // The byte is sign-extended, so 0xFF adds -1 (0xFFFFFFFF). The unsigned arithmetic keeps the
  // adds and shifts defined when they wrap.
  u32 x = static_cast<u32>(h) + static_cast<u32>(static_cast<i32>(static_cast<i8>(byte)));
  x += x << 10;
  h = static_cast<i32>(x);
  return h ^ (h >> 6);
}

}  // namespace

void CWUtil::MakeKey(u8* dst, i32 id4, i32 id5, i32 id1, i32 id2, i32 id0, i32 id3, const char* appKey) {
  ASSERT_TEXT(dst != nullptr, "pDst != NULL");
  if (dst == nullptr) return;
  char text[96];
  // Example: id4 7, id5 0x1203, id1 1, id2 2, id0 9 and id3 3 give "7_3_1_2_9_3"; only id5 is cut
  // to its low byte. Six numbers of at most 11 characters and five underscores come to 71
  // characters, which fit.
  std::snprintf(text, sizeof(text), "%d_%d_%d_%d_%d_%d", static_cast<int>(id4), static_cast<int>(id5 & 0xFF),
                static_cast<int>(id1), static_cast<int>(id2), static_cast<int>(id0), static_cast<int>(id3));
  const i32 keyLength = appKey != nullptr ? static_cast<i32>(std::strlen(appKey)) : 0;
  // The application key is hashed first, and its 32-bit result seeds the hash of the text. A null
  // key adds nothing.
  u32 h = Hash(0, nullptr, 0, reinterpret_cast<const u8*>(appKey), keyLength, 4);
  h = Hash(h, nullptr, 0, reinterpret_cast<const u8*>(text), static_cast<i32>(std::strlen(text)), 4);
  // The bytes of h from the top, written twice: 0x11223344 gives 11 22 33 44 11 22 33 44.
  for (u32 i = 0; i < 8; ++i) dst[i] = static_cast<u8>(h >> (24 - 8 * (i & 3)));
}

u32 CWUtil::Hash(u32 init, const u8* key, i32 keyLength, const u8* data, i32 dataLength, i32 size) {
  ASSERT_TEXT((size == 2) || (size == 4) || (size == 8), "( size==2 )||( size==4 )||( size==8 )");
  i32 h = static_cast<i32>(init);
  // Key bytes and then data bytes go into one state, so the result equals hashing the two run
  // together.
  if (key != nullptr)
    for (i32 i = 0; i < keyLength; ++i) h = HashByte(h, key[i]);
  if (data != nullptr)
    for (i32 i = 0; i < dataLength; ++i) h = HashByte(h, data[i]);
  u32 x = static_cast<u32>(h);
  x += x << 3;
  h = static_cast<i32>(x);
  h ^= h >> 11;
  x = static_cast<u32>(h);
  x += x << 15;
  if (size == 4) return x;
  // Example: x = 0x12345678 folds to 0x1234 ^ 0x5678 = 0x444C for size 2. For size 8 it folds
  // further, to 0x44 ^ 0x4C = 0x08, so size 8 yields 8 bits.
  const u32 folded = (x >> 16) ^ (x & 0xFFFF);
  if (size == 2) return folded;
  if (size == 8) return (folded >> 8) ^ (folded & 0xFF);
  // Any size other than 2, 4 or 8 fails the assertion and returns 0.
  return 0;
}

u32 CWUtil::Checksum(const u8* key, i32 keyLength, const u8* a, i32 aLength, const u8* b, i32 bLength,
                     const u8* c, i32 cLength) {
  u32 sum = 0;
  // Each present part is hashed with the key in front, seeded with the previous part's 16-bit
  // result. A null part is skipped and leaves the sum unchanged.
  if (a != nullptr) sum = Hash(sum, key, keyLength, a, aLength, 2);
  if (b != nullptr) sum = Hash(sum, key, keyLength, b, bLength, 2);
  if (c != nullptr) sum = Hash(sum, key, keyLength, c, cLength, 2);
  return sum;
}

i32 CWUtil::SplitUrl(const char* url, CStrChar* host, u16* port, CStrChar* path) {
  if (host != nullptr) host->Clear();
  if (path != nullptr) path->Clear();
  // The outputs are cleared and the port set to 80 before the URL is checked, so a null URL leaves
  // an empty host and path.
  if (port != nullptr) *port = 80;
  if (url == nullptr) return WNET_BAD_ARGUMENT;
  const char* name = url;
  if (const char* scheme = std::strstr(url, "://")) name = scheme + 3;
  const char* slash = std::strchr(name, '/');
  const char* colon = std::strchr(name, ':');
  // A colon inside the path is not a port separator.
  if (colon != nullptr && slash != nullptr && colon > slash) colon = nullptr;
  const char* hostEnd = colon != nullptr ? colon : (slash != nullptr ? slash : name + std::strlen(name));
  if (host != nullptr) {
    CStrChar h;
    CStrChar whole(name);
    // An empty host name, as in ":80/x", leaves the host empty.
    if (hostEnd > name) h.SubString(whole, 0, static_cast<i32>(hostEnd - name));
    *host = h;
  }
  if (colon != nullptr && port != nullptr) {
    // Digits from behind the colon up to the path (atoi stops at the '/').
    *port = static_cast<u16>(ICStdUtil::Atoi(colon + 1));
  }
  if (slash != nullptr && path != nullptr) *path = slash;
  return WNET_OK;
}

i32 CWUtil::ReadWideString(char16_t** out, CInputStream* stream) {
  if (out == nullptr || stream == nullptr) return WNET_BAD_ARGUMENT;
  *out = nullptr;
  // n counts encoded bytes. n + 1 characters always suffice, because UTF-8 never yields more
  // UTF-16 units than it has bytes.
  const u32 n = stream->ReadUInt16();
  if (stream->GetFail()) return WNET_BAD_DATA;
  // A zero length returns WNET_OK with *out still null.
  if (n < 1) return WNET_OK;
  char16_t* text = new (std::nothrow) char16_t[n + 1];
  if (text == nullptr) return WNET_OUT_OF_MEMORY;
  text[0] = 0;
  // The bytes are decoded from the stream's memory when it has any; any
  // other stream is read into a buffer first.
  if (CArrayInputStream* array = dynamic_cast<CArrayInputStream*>(stream)) {
    array->ReadUTFBytes(n, text, static_cast<i32>(n + 1));
  } else if (n > stream->Available()) {
    stream->Skip(n);  // sets the fail flag
  } else {
    u8* bytes = new (std::nothrow) u8[n];
    if (bytes == nullptr) {
      delete[] text;
      return WNET_OUT_OF_MEMORY;
    }
    stream->Read(bytes, n);
    if (!stream->GetFail()) WideFromUtf8(bytes, n, text, n + 1);
    delete[] bytes;
  }
  // Any stream failure discards the text, so *out stays null.
  if (stream->GetFail()) {
    delete[] text;
    return WNET_BAD_DATA;
  }
  *out = text;
  return WNET_OK;
}

i32 CWUtil::ReadBlob16(WNetBlob* blob, CInputStream* stream) {
  if (blob == nullptr || stream == nullptr) return WNET_BAD_ARGUMENT;
  const u32 n = stream->ReadUInt16();
  // The block is preceded by its 16-bit length.
  if (stream->GetFail()) return WNET_BAD_DATA;
  return ReadBlob(blob, stream, n);
}

i32 CWUtil::ReadBlob(WNetBlob* blob, CInputStream* stream, u32 n) {
  if (blob == nullptr || stream == nullptr) return WNET_BAD_ARGUMENT;
  // Cleared first, so after any error the blob holds no block. A length of 0 gives an empty blob
  // and WNET_OK.
  blob->length = 0;
  blob->data = nullptr;
  if (n == 0) return WNET_OK;
  // A length the stream cannot hold is refused before anything is allocated.
  if (n > stream->Available()) {
    stream->Skip(n);  // sets the fail flag
    return WNET_BAD_DATA;
  }
  u8* data = new (std::nothrow) u8[n];
  if (data == nullptr) return WNET_OUT_OF_MEMORY;
  stream->Read(data, n);
  if (stream->GetFail()) {
    delete[] data;
    return WNET_BAD_DATA;
  }
  blob->data = data;
  blob->length = n;
  return WNET_OK;
}

void CWUtil::FreeBlob(WNetBlob* blob) {
  if (blob == nullptr) return;
  delete[] blob->data;
  blob->data = nullptr;
  // With data null and length 0, a second free deletes null, which does nothing.
  blob->length = 0;
}

void CWUtil::WriteDeviceInfo(COutputStream* stream) {
  if (stream == nullptr) return;
  u32 width = 0;
  u32 height = 0;
  // The graphics object is looked up, never created here.
  CSingleton* found = CSingleton::Find(ClassId_ICGraphics);
  ICGraphics* graphics = found != nullptr ? static_cast<ICGraphics*>(found) : nullptr;
  CRenderSurface* target = graphics != nullptr ? graphics->GetTargetSurface() : nullptr;
  ASSERT_TEXT(target != nullptr, "ICGraphics::GetInstance()->GetTargetSurface()");
  // Width and height stay 0 without a surface, and are set to 0 when its size cannot be read.
  if (target != nullptr && !target->GetSize(&width, &height)) {
    width = 0;
    height = 0;
  }
  CCore* core = CCore::GetInstance();
  const u32 bar = core != nullptr ? core->GetDefaultBarSize() : 0;
  const bool wasBig = stream->GetByteSwap();
  // The record is written big-endian, and the stream's earlier swap setting is restored
  // afterwards.
  stream->SetByteSwap(true);
  // Eight bytes in all: two single bytes, the width and the height as 16 bits each, a byte of 16,
  // and the low 8 bits of the bar size.
  stream->WriteUInt8(2);
  stream->WriteUInt8(8);
  stream->WriteUInt16(static_cast<u16>(width));
  stream->WriteUInt16(static_cast<u16>(height));
  stream->WriteUInt8(16);
  stream->WriteUInt8(static_cast<u8>(bar));
  stream->SetByteSwap(wasBig);
}

i32 CWUtil::PairStrings(WNetBlob* out, const char16_t* a, const char16_t* b) {
  if (out == nullptr) return WNET_BAD_ARGUMENT;
  out->length = 0;
  out->data = nullptr;
  // Either text null gives an empty blob and WNET_OK. Either text empty, or longer than 255, gives
  // WNET_BAD_ARGUMENT.
  if (a == nullptr || b == nullptr) return WNET_OK;
  u32 la = 0;
  while (a[la] != 0) ++la;
  u32 lb = 0;
  while (b[lb] != 0) ++lb;
  // Each length travels in one byte: longer texts cannot be paired.
  if (la == 0 || lb == 0 || la > 255 || lb > 255) return WNET_BAD_ARGUMENT;
  // Example: la 2 and lb 3 give 2 + 2 * 5 = 12 bytes: the two lengths, three mixed values of b,
  // then two of a, each 16 bits big-endian.
  const u32 size = 2 + 2 * (la + lb);
  u8* data = new (std::nothrow) u8[size];
  if (data == nullptr) return WNET_OUT_OF_MEMORY;
  data[0] = static_cast<u8>(la);
  data[1] = static_cast<u8>(lb);
  u16 aMixed[255];
  // The array holds 255 entries, the most la may be. Each character of a is combined with the next
  // character of b, wrapping at the end.
  for (u32 i = 0; i < la; ++i) aMixed[i] = static_cast<u16>(a[i] ^ b[(i + 1) % lb]);
  u8* p = data + 2;
  for (u32 j = 0; j < lb; ++j) {
    // Each character of b is combined with the mixed a values, which repeat every la positions.
    const u16 v = static_cast<u16>(b[j] ^ aMixed[j % la]);
    *p++ = static_cast<u8>(v >> 8);
    *p++ = static_cast<u8>(v);
  }
  for (u32 i = 0; i < la; ++i) {
    *p++ = static_cast<u8>(aMixed[i] >> 8);
    *p++ = static_cast<u8>(aMixed[i]);
  }
  out->data = data;
  out->length = size;
  return WNET_OK;
}

// CStrWChar::ReadFromStream and CStrChar::ReadFromStream: strings that take
// the whole rest of a stream as their text (no length prefix).
#include <cstring>
#include <new>

#include "CInputStream.h"
#include "CStrChar.h"
#include "CStrWChar.h"
#include "ICStdUtil.h"
#include "Utf8.h"

namespace {

// The most bytes a string takes from a stream; a stream claiming more (a
// damaged archive entry, say) is refused rather than allocated.
constexpr u32 kMaxStringBytes = 64u * 1024u * 1024u;

}  // namespace

bool CStrWChar::ReadFromStream(CInputStream* stream, u32 typeId) {
  Clear();
  if (stream == nullptr) return false;
  if (typeId != ClassId_CStrWChar && typeId != MimeKey_Text) return false;
  const u32 n = stream->Available();
  if (n == 0 || n > kMaxStringBytes) return false;

  if (typeId == ClassId_CStrWChar) {
    const u32 length = n / 2;
    char16_t* buffer = new (std::nothrow) char16_t[static_cast<std::size_t>(length) + 1];
    if (buffer == nullptr) return false;
    // length + 1 characters hold the n bytes (n is at most 2 * length + 1).
    stream->Read(buffer, n);
    if (stream->GetFail()) {
      delete[] buffer;
      return false;
    }
    buffer[length] = 0;
    Adopt(buffer, static_cast<i32>(length));
    return true;
  }

  u8* bytes = new (std::nothrow) u8[n];
  char16_t* wide = new (std::nothrow) char16_t[static_cast<std::size_t>(n) + 1];
  if (bytes == nullptr || wide == nullptr) {
    delete[] bytes;
    delete[] wide;
    return false;
  }
  stream->Read(bytes, n);
  if (stream->GetFail()) {
    delete[] bytes;
    delete[] wide;
    return false;
  }
  WideFromUtf8(bytes, n, wide, n + 1);
  delete[] bytes;
  // The buffer is kept at exactly length + 1 characters.
  const i32 length = ICStdUtil::WcsLen(wide);
  char16_t* exact = new (std::nothrow) char16_t[static_cast<std::size_t>(length) + 1];
  if (exact == nullptr) {
    delete[] wide;
    return false;
  }
  std::memcpy(exact, wide, (static_cast<std::size_t>(length) + 1) * sizeof(char16_t));
  delete[] wide;
  Adopt(exact, length);
  return true;
}

bool CStrChar::ReadFromStream(CInputStream* stream, u32 typeId) {
  Clear();
  if (stream == nullptr || typeId != ClassId_CStrChar) return false;
  const u32 n = stream->Available();
  if (n == 0 || n > kMaxStringBytes) return false;
  char* buffer = new (std::nothrow) char[static_cast<std::size_t>(n) + 1];
  if (buffer == nullptr) return false;
  stream->Read(buffer, n);
  if (stream->GetFail()) {
    delete[] buffer;
    return false;
  }
  buffer[n] = 0;
  Adopt(buffer, static_cast<i32>(n));
  return true;
}

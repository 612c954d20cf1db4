/*
 * Owns one heap byte block with its size and a caller tag. Load copies all remaining stream bytes
 * into a new block; Attach takes over a block the caller made with new[]. Both free the previous
 * block first, so a failure leaves the object empty.
 */
#include "CBinary.h"

#include <new>

#include "CInputStream.h"

CBinary::CBinary() : CClass(ClassId_CBinary), m_pData(nullptr), m_size(0), m_tag(0) {}

CBinary::CBinary(u32 classId) : CClass(classId), m_pData(nullptr), m_size(0), m_tag(0) {}

CBinary::~CBinary() { Free(); }

void CBinary::Free() {
  delete[] m_pData;
  m_pData = nullptr;
  m_size = 0;
  m_tag = 0;
}

void CBinary::Attach(u8* data, u32 size, u32 tag) {
  Free();
  if (data == nullptr) return;
  m_pData = data;
  m_size = size;
  m_tag = tag;
}

bool CBinary::Load(CInputStream* stream, u32 tag) {
  Free();
  if (stream == nullptr) return false;
  const u32 n = stream->Available();
  // An empty stream or one over kMaxBytes is refused before anything is allocated.
  if (n == 0 || n > kMaxBytes) return false;
  u8* data = new (std::nothrow) u8[n];
  if (data == nullptr) return false;
  stream->Read(data, n);
  if (stream->GetFail()) {
    delete[] data;
    return false;
  }
  m_pData = data;
  m_size = n;
  m_tag = tag;
  return true;
}

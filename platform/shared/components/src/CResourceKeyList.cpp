/*
 * Loads a list of 32-bit keys from a stream: a 16-bit count followed by that many keys. The old
 * list is dropped first, and the new one is kept only if every read succeeds.
 */
#include "CResourceKeyList.h"

#include <new>

#include "CInputStream.h"

CResourceKeyList::CResourceKeyList() : m_count(0), m_pKeys(nullptr) {}

CResourceKeyList::~CResourceKeyList() { Free(); }

void CResourceKeyList::Free() {
  delete[] m_pKeys;
  m_pKeys = nullptr;
  m_count = 0;
}

bool CResourceKeyList::Load(CInputStream* stream) {
  Free();
  if (stream == nullptr) return false;
  // The count ranges from 0 to 65535.
  const u32 count = stream->ReadUInt16();
  if (stream->GetFail()) return false;
  if (count == 0) return true;
  u32* keys = new (std::nothrow) u32[count];
  if (keys == nullptr) return false;
  for (u32 i = 0; i < count; ++i) keys[i] = stream->ReadUInt32();
  if (stream->GetFail()) {
    delete[] keys;
    return false;
  }
  m_pKeys = keys;
  m_count = count;
  return true;
}

// An index past the end, or an empty list, gives 0.
u32 CResourceKeyList::GetAt(u32 i) const { return (i < m_count && m_pKeys != nullptr) ? m_pKeys[i] : 0; }

#pragma once
// A list of 32-bit keys loaded from a stream: a u16 count, then count u32
// keys, in the stream's byte order.
#include "SvTypes.h"

class CInputStream;

class CResourceKeyList {
 public:
  CResourceKeyList();
  virtual ~CResourceKeyList();

  CResourceKeyList(const CResourceKeyList&) = delete;
  CResourceKeyList& operator=(const CResourceKeyList&) = delete;

  // Replaces the list. A count of 0 gives true with no keys. False for a
  // NULL stream, a failed allocation or a stream that fails while reading
  // (the list is then empty).
  bool Load(CInputStream* stream);
  u32 GetCount() const { return m_count; }
  // Key i; 0 when i >= count.
  u32 GetAt(u32 i) const;
  const u32* GetKeys() const { return m_pKeys; }
  void Free();

 private:
  u32 m_count;
  u32* m_pKeys;
};

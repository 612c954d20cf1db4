#pragma once
// The CRC-32 singleton, the checksum of the save files: polynomial
// 0x04C11DB7 processed most significant bit first, initial value 0xFFFFFFFF,
// final value complemented, no reflection (the check value of "123456789" is
// 0xFC891918). The table is built on first use.
#include "CClass.h"
#include "CSingleton.h"
#include "SvTypes.h"

class CCrc32 : public CSingleton {
 public:
  CCrc32();
  ~CCrc32() override;

  // The checksum in the singleton table, created on first use. NULL when
  // there is no singleton table or the object could not be made.
  static CCrc32* GetInstance();

  // The CRC of n bytes; an empty block gives 0. A block may be checked in
  // steps by passing the result of the earlier steps as previous:
  // Compute(b, nb, Compute(a, na)) equals the CRC of a followed by b.
  u32 Compute(const u8* data, u32 n, u32 previous = 0);

 private:
  void BuildTable();

  u32 m_table[256];
};

#pragma once
// Hands out the handles of registry elements, listeners and posted messages:
// (counter & 0x3FFFFFFF) | 0x40000000 after incrementing the counter.
#include "CSingleton.h"

class CHandleGenerator : public CSingleton {
 public:
  static constexpr u32 kKey = 0x1A0A5073;

  CHandleGenerator();
  // Clears the application's cached pointer.
  ~CHandleGenerator() override;

  // Cached in the application object, created on first use; NULL without an
  // application object or singleton table.
  static CHandleGenerator* GetInstance();

  u32 NextHandle();
  u32 GetCounter() const { return m_counter; }

 private:
  u32 m_counter = 0;
};

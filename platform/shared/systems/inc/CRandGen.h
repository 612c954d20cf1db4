#pragma once
// The random-number singleton: the MT19937 Mersenne Twister. A new generator
// seeds itself from the clock (seconds since 1970), so every run starts from
// a different sequence.
#include "CClass.h"
#include "CSingleton.h"
#include "SvTypes.h"

class CRandGen : public CSingleton {
 public:
  static constexpr u32 kStateWords = 624;

  CRandGen();
  ~CRandGen() override;

  // The generator in the singleton table, created on first use. NULL when
  // there is no singleton table or the object could not be made.
  static CRandGen* GetInstance();

  void Seed(u32 seed);

  // The next word modulo n (plain remainder). n must not be 0 (assertion
  // "n != 0", result 0, no word taken).
  u32 Rand(u32 n);

  // lo + (next word modulo (hi + 1 - lo)), both ends included. The full
  // range 0 .. 0xFFFFFFFF gives the word itself. Ends given the wrong way
  // round are an assertion and are swapped.
  u32 RandRange(u32 lo, u32 hi);

 private:
  u32 NextWord();
  void Regenerate();

  u32 m_index;  // kStateWords after seeding, kStateWords + 1 = never seeded
  u32 m_mag01[2];
  u32 m_state[kStateWords];
};

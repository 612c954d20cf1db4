/*
 * Produces pseudo-random 32-bit words from a table of kStateWords state words. Seed fills the
 * table from one word, and Regenerate rewrites the whole table in place. NextWord hands out one
 * tempered word per call and regenerates whenever the table is used up. Rand and RandRange reduce
 * those words to ranges, and one instance lives in the application's singleton table.
 */
#include "CRandGen.h"

#include "CApp.h"
#include "Debug.h"

namespace {
constexpr u32 kMiddle = 397;
constexpr u32 kUpperMask = 0x80000000u;
constexpr u32 kLowerMask = 0x7FFFFFFFu;
}  // namespace

// An index above kStateWords means unseeded, and NextWord would then reseed from the clock; Seed
// here lowers it to kStateWords, so the first NextWord regenerates the table.
CRandGen::CRandGen() : CSingleton(ClassId_CRandGen), m_index(kStateWords + 1), m_mag01{0, 0x9908B0DFu}, m_state{} {
  Seed(GetUnixTime());
}

CRandGen::~CRandGen() {}

CRandGen* CRandGen::GetInstance() {
  if (CApp::GetSingletonTable() == nullptr) return nullptr;
  CRandGen* gen = GetOrCreateSingleton<CRandGen>(ClassId_CRandGen);
  // A generator that could not enter the table would be made again on every
  // call; give it up instead.
  if (gen != nullptr && CSingleton::Find(ClassId_CRandGen) != gen) {
    delete gen;
    return nullptr;
  }
  return gen;
}

void CRandGen::Seed(u32 seed) {
  m_state[0] = seed;
  for (u32 i = 1; i < kStateWords; ++i) {
    m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + i;
  }
  m_index = kStateWords;
}

void CRandGen::Regenerate() {
  for (u32 i = 0; i < kStateWords; ++i) {
    const u32 next = (i + 1 < kStateWords) ? i + 1 : 0;
    const u32 y = (m_state[i] & kUpperMask) | (m_state[next] & kLowerMask);
    m_state[i] = m_state[(i + kMiddle) % kStateWords] ^ (y >> 1) ^ m_mag01[y & 1];
  }
  m_index = 0;
}

u32 CRandGen::NextWord() {
  if (m_index > kStateWords) Seed(GetUnixTime());
  if (m_index >= kStateWords) Regenerate();
  u32 y = m_state[m_index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x9D2C5680u;
  y ^= (y << 15) & 0xEFC60000u;
  y ^= y >> 18;
  return y;
}

u32 CRandGen::Rand(u32 n) {
  ASSERT_TEXT(n != 0, "n != 0");
  if (n == 0) return 0;
  return NextWord() % n;
}

u32 CRandGen::RandRange(u32 lo, u32 hi) {
  ASSERT_TEXT(lo <= hi, "lo <= hi");
  if (lo > hi) {
    const u32 t = lo;
    lo = hi;
    hi = t;
  }
  // A span of 0 is the whole 32-bit range (hi + 1 - lo wrapped round).
  const u32 span = hi + 1 - lo;
  const u32 word = NextWord();
  // Example: lo 3 and hi 7 give a span of 5, so the result is 3 plus the word mod 5, from 3 to 7.
  return span == 0 ? word : lo + word % span;
}

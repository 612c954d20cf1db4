/*
 * Keeps a table of song records as key/value pairs, plus achievement and appearance fields, in a
 * game singleton; the table is allocated on first use. SetRecord stores a value by key, taking the
 * first empty slot for a new key, and GetKeyAt and GetValueAt read records back by slot index.
 * ClearRecords zeroes the fields and every slot but keeps the table allocated.
 */
#include "CPlayerStats.h"

#include <new>

#include "GameSingleton.h"
#include "SG_Presenter.h"

CPlayerStats::CPlayerStats() : CSingleton(ClassId_CPlayerStats) {}

CPlayerStats::~CPlayerStats() {
  delete[] m_pSongRecords;
  m_pSongRecords = nullptr;
  for (SG_Presenter*& presenter : m_pScreenPresenter) {
    delete presenter;
    presenter = nullptr;
  }
}

CPlayerStats* CPlayerStats::GetInstance() { return GetGameSingleton<CPlayerStats>(ClassId_CPlayerStats); }

bool CPlayerStats::AllocateRecords() {
  if (m_pSongRecords == nullptr) m_pSongRecords = new (std::nothrow) CKeyValue[kSongRecordCount]();
  return m_pSongRecords != nullptr;
}

u32 CPlayerStats::FindKeyIndex(u32 key) {
  // The last slot is a catch-all. It is returned when memory fails and when every other slot holds
  // a different key, so any further new key overwrites whatever is stored there. A key of 0 marks
  // an empty slot.
  if (!AllocateRecords()) return kSongRecordCount - 1;
  for (u32 i = 0; i < kSongRecordCount - 1; ++i) {
    if (m_pSongRecords[i].key == key || m_pSongRecords[i].key == 0) return i;
  }
  return kSongRecordCount - 1;
}

void CPlayerStats::SetRecord(u32 key, u32 value) {
  const u32 i = FindKeyIndex(key);
  // FindKeyIndex has already allocated the table, unless memory failed.
  if (m_pSongRecords == nullptr) return;
  m_pSongRecords[i].key = key;
  m_pSongRecords[i].value = value;
}

u32 CPlayerStats::GetKeyAt(u32 i) const {
  return m_pSongRecords != nullptr && i < kSongRecordCount ? m_pSongRecords[i].key : 0;
}

u32 CPlayerStats::GetValueAt(u32 i) const {
  return m_pSongRecords != nullptr && i < kSongRecordCount ? m_pSongRecords[i].value : 0;
}

void CPlayerStats::ClearRecords() {
  m_achievements = 0;
  m_appearanceSeen0 = 0;
  m_appearanceSeen1 = 0;
  if (m_pSongRecords == nullptr) return;
  for (u32 i = 0; i < kSongRecordCount; ++i) m_pSongRecords[i] = CKeyValue{0, 0};
}

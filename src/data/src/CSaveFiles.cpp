/*
 * Persists three fixed-size blocks (high scores, options and a saved game), each in its own file
 * as a 4-byte checksum, low byte first, followed by the block bytes. Load reads the file and
 * checks it. When the file is missing, short or fails the checksum, the block gets its defaults
 * and is written back at once. In every case the subclass's AfterLoad then repairs or copies out
 * loaded values. Save recomputes the checksum over the current block before writing, so changing
 * m_data and calling Save is the whole update.
 */
#include "CSaveFiles.h"

#include "CApp.h"
#include "CCore.h"
#include "CPlayerStats.h"
#include "CResourceManager.h"
#include "CStrChar.h"
#include "CheckedDataFile.h"
#include "FileUtil.h"
#include "GameSingleton.h"
#include "ICStdUtil.h"

namespace {

// The largest data block of the three files.
constexpr u32 kMaxBlock = sizeof(CHighScoreTable::Data);

// Copies at most units - 1 characters of src (NULL: none) and terminates.
void CopyName(char16_t* dst, const char16_t* src, i32 units) {
  ICStdUtil::WcsNCpy(dst, src != nullptr ? src : u"", units);
}

}  // namespace

// ---- The common file ---------------------------------------------------------

CSaveFile::CSaveFile(u32 key, const char16_t* fileName, void* block, u32 size)
    : CSingleton(key), m_fileName(fileName), m_block(static_cast<u8*>(block)), m_size(size) {}

CSaveFile::~CSaveFile() {}

void CSaveFile::Load() {
  m_loadFailed = 0;
  u8 file[4 + kMaxBlock];
  // A block larger than the stack buffer is never read. It is handled like a failed read and
  // replaced by defaults.
  const bool read = m_size <= kMaxBlock && ReadWritableFile(m_fileName, file, 4 + m_size);
  if (read) {
    m_checksum = static_cast<u32>(file[0]) | static_cast<u32>(file[1]) << 8 | static_cast<u32>(file[2]) << 16 |
                 static_cast<u32>(file[3]) << 24;
    ICStdUtil::MemCpy(m_block, file + 4, m_size);
    m_loadFailed = DataFileChecksum(m_block, m_size) != m_checksum ? 1 : 0;
  }
  if (!read || m_loadFailed != 0) {
    SetDefaults();
    // The defaults are written with a fresh checksum, so the next Load accepts them.
    CSaveFile::Save();
  }
  AfterLoad();
}

bool CSaveFile::Save() {
  if (m_size > kMaxBlock) return false;
  m_checksum = DataFileChecksum(m_block, m_size);
  u8 file[4 + kMaxBlock];
  for (u32 i = 0; i < 4; ++i) file[i] = static_cast<u8>(m_checksum >> (8 * i));
  ICStdUtil::MemCpy(file + 4, m_block, m_size);
  return SafeWriteWritableFile(m_fileName, file, 4 + m_size);
}

// ---- hs.dat ------------------------------------------------------------------

CHighScoreTable::CHighScoreTable() : CSaveFile(ClassId_CHighScoreTable, u"hs.dat", &m_data, sizeof m_data) {}

CHighScoreTable* CHighScoreTable::GetInstance() { return GetGameSingleton<CHighScoreTable>(ClassId_CHighScoreTable); }

void CHighScoreTable::Reset() {
  m_checksum = 0;
  ICStdUtil::MemSet(&m_data, 0, sizeof m_data);
}

void CHighScoreTable::AfterLoad() {
  // A file can pass its checksum and still hold names without a terminator. The last unit is
  // forced to 0 so each name ends as a string.
  m_data.lastName[kNameUnits - 1] = 0;
  for (auto& name : m_data.names) name[kNameUnits - 1] = 0;
}

bool CHighScoreTable::SetLastName(const char16_t* name) {
  CopyName(m_data.lastName, name, kNameUnits);
  return Save();
}

const char16_t* CHighScoreTable::GetName(i32 table, i32 i) const {
  return table == 0 && i >= 0 && i < kEntries ? m_data.names[i] : nullptr;
}

i32 CHighScoreTable::GetScore(i32 table, i32 i) const {
  return table == 0 && i >= 0 && i < kEntries ? m_data.scores[i] : 0;
}

bool CHighScoreTable::IsHighScore(i32 table, i32 score) const {
  // A score equal to the last entry also qualifies; Insert places it above that entry.
  return table == 0 && score >= m_data.scores[kEntries - 1];
}

bool CHighScoreTable::Insert(const char16_t* name, i32 table, i32 score) {
  SetLastName(name);
  if (table != 0) return false;
  // The last name is saved first, whatever the table or score. The position is the first entry the
  // score is not below, so a tie goes above the older equal score. For example, with scores 500,
  // 300, 100 a new 300 gets position 1, the old 300 moves to slot 2 and 100 drops off.
  i32 position = 0;
  while (position < kEntries && score < m_data.scores[position]) ++position;
  // When the score is below every entry, the table is unchanged; only the name saved by
  // SetLastName was written.
  if (position == kEntries) return true;
  for (i32 i = kEntries - 1; i > position; --i) {
    m_data.scores[i] = m_data.scores[i - 1];
    ICStdUtil::MemCpy(m_data.names[i], m_data.names[i - 1], sizeof m_data.names[i]);
  }
  m_data.scores[position] = score;
  // A null or empty name is stored as "xxx".
  CopyName(m_data.names[position], name != nullptr && name[0] != 0 ? name : u"xxx", kNameUnits);
  return Save();
}

// ---- prefs.dat ---------------------------------------------------------------

COptionsMgr::COptionsMgr() : CSaveFile(ClassId_COptionsMgr, u"prefs.dat", &m_data, sizeof m_data) {}

COptionsMgr* COptionsMgr::GetInstance() { return GetGameSingleton<COptionsMgr>(ClassId_COptionsMgr); }

void COptionsMgr::ResetToDefaults() {
  CCore* core = CCore::GetInstance();
  m_data.reserved = 0;
  m_data.m_introAccepted = 0;
  m_data.m_soundOn = 0;
  // Vibration starts on only where the core reports support for it.
  m_data.m_vibrationOn = core != nullptr && core->IsVibrationSupported() ? 1 : 0;
  m_data.m_volume = kDefaultVolume;
  m_data.m_localeIndex = 0;
  CStrChar language;
  CResourceManager* resources = CApp::GetResourceManager();
  // The locale is the first one whose name matches the device language, ignoring case. Index 0 is
  // kept when there is no match or no language.
  if (core != nullptr && resources != nullptr && core->GetLanguage(language)) {
    for (u32 i = 0; i < resources->GetLocaleCount(); ++i) {
      if (ICStdUtil::StrICmp(resources->GetLocaleName(i), language.GetBuffer()) == 0) {
        m_data.m_localeIndex = static_cast<i32>(i);
        break;
      }
    }
  }
  m_data.m_orientation = kDeviceOrientation;
}

void COptionsMgr::AfterLoad() {
  // Sound is off after every load, whatever was saved.
  m_data.m_soundOn = 0;
  if (m_data.m_volume > kMaxVolume) m_data.m_volume = kMaxVolume;
  if (m_data.m_orientation > kDeviceOrientation) m_data.m_orientation = kDeviceOrientation;
}

// ---- savegame.dat ------------------------------------------------------------

CSaveGameMgr::CSaveGameMgr() : CSaveFile(ClassId_CSaveGameMgr, u"savegame.dat", &m_data, sizeof m_data) {}

CSaveGameMgr* CSaveGameMgr::GetInstance() { return GetGameSingleton<CSaveGameMgr>(ClassId_CSaveGameMgr); }

void CSaveGameMgr::Reset() {
  m_checksum = 0;
  ICStdUtil::MemSet(&m_data, 0, sizeof m_data);
}

bool CSaveGameMgr::Save() {
  if (CPlayerStats* stats = CPlayerStats::GetInstance()) {
    // Each appearance value is narrowed to one byte before the checksum is taken, so only its low
    // 8 bits survive a save and load.
    m_data.appearance[0] = static_cast<u8>(stats->m_appearance0);
    m_data.appearance[1] = static_cast<u8>(stats->m_appearance1);
    m_data.appearance[2] = static_cast<u8>(stats->m_appearance2);
  }
  return CSaveFile::Save();
}

void CSaveGameMgr::AfterLoad() {
  if (CPlayerStats* stats = CPlayerStats::GetInstance()) {
    stats->m_appearance0 = m_data.appearance[0];
    stats->m_appearance1 = m_data.appearance[1];
    stats->m_appearance2 = m_data.appearance[2];
  }
}
